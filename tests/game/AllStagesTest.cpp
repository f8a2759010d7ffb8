/*
 * Plays the game's stages from start to finish with a look-ahead bot and expects each one to be
 * won. Every pass starts a stage through the fixture, then alternates a bot move with one frame
 * until the run ends, a revive is offered or the frame limit is reached. Setting DRAW renders the
 * frames, and STAGE limits the test to one stage.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "LookAheadBot.h"
#include "PlayerSprite.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Scheduler.h"
#include "tests/game/PlayTestSupport.h"

namespace ember::test {
namespace {

class AllStagesTest : public PlayTest {
protected:
    // One frame of the game's rules without drawing it: what a frame does but the visit and the draw.
    void step() {
        // The clock moves before the scheduler runs, so callbacks reading it see the new frame's
        // time; the pool is emptied last, once they have finished.
        clock->advance(1.0 / 60);
        director->getScheduler()->update(1.0f / 60);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(AllStagesTest, TheBotWinsEveryStage) {
    const bool draw = std::getenv("DRAW") != nullptr;
    const int only = std::getenv("STAGE") ? std::atoi(std::getenv("STAGE")) : -1;
    for (int stage = 0; stage < GamePreferences::kStageCount; ++stage) {
        if (only >= 0 && stage != only) continue;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(start(stage));
        LookAheadBot bot(play);
        int frames = 0;
        // A death offers a paid revive: the bot has failed the stage.
        while (!play->_runOver && !play->_revivePanelShown && frames < 60 * 60 * 20) {
            bot.play(view);
            if (draw) frame(); else step();
            ++frames;
        }
        GamePlayMenuLayer* menu = play->findMenuLayer();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("stage %d: %d frames, task %s, %s, lives %d, %.0f ms\n", stage, frames,
                    play->_taskMet ? "met" : "not met", menu && menu->_win ? "won" : "lost", hero->_lives, ms);
        EXPECT_TRUE(play->_runOver) << stage;
        EXPECT_TRUE(menu && menu->_win) << stage;
    }
}

}  // namespace
}  // namespace ember::test
