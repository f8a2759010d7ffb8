#include <gtest/gtest.h>

#include <cstdio>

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
        clock->advance(1.0 / 60);
        director->getScheduler()->update(1.0f / 60);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// The generated chunks of every stage's kind are passable: the bot meets each stage's task and wins.
TEST_F(AllStagesTest, TheBotWinsEveryStage) {
    // Far more than the longest win takes (about 30,000 frames).
    constexpr int kFrameLimit = 60 * 60 * 20;
    for (int stage = 0; stage < GamePreferences::kStageCount; ++stage) {
        ASSERT_TRUE(start(stage));
        LookAheadBot bot(play);
        int frames = 0;
        // A death offers a paid revive: the bot has failed the stage.
        while (!play->_runOver && !play->_revivePanelShown && frames < kFrameLimit) {
            bot.play(view);
            step();
            ++frames;
        }
        GamePlayMenuLayer* menu = play->findMenuLayer();
        const bool won = play->_runOver && menu && menu->_win;
        std::printf("stage %d: %d frames, %d jumps, %d attacks, %d hearts left, %s\n", stage + 1, frames, bot.getJumps(),
                    bot.getAttacks(), hero->_lives, won ? "won" : "not won");
        EXPECT_TRUE(won) << "stage " << stage + 1 << " after " << frames << " frames";
        EXPECT_TRUE(play->_taskMet) << "stage " << stage + 1;
        EXPECT_TRUE(prefs->getBoolForKey(GamePreferences::taskDoneKey(stage).c_str(), false)) << "stage " << stage + 1;
    }
}

}  // namespace
}  // namespace ember::test
