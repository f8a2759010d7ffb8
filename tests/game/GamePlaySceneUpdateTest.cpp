// The play layer's frame: speed and distance, gravity against the tiles, jewels, the task and the
// stage clear, growth, hearts and the energy bar.
#include <gtest/gtest.h>

#include "GamePreferences.h"
#include "PlayTestSupport.h"
#include "ember/loop/Director.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXLayer.h"

namespace {

using ember::test::PlayTest;
using ember::test::TestChunks;

class GamePlaySceneUpdateTest : public PlayTest {};

TEST_F(GamePlaySceneUpdateTest, TheFirstFrameRaisesTheSpeedFromSevenToEight) {
    ASSERT_NE(start(0), nullptr);
    EXPECT_FLOAT_EQ(play->_speed, 7);
    frame();
    EXPECT_FLOAT_EQ(play->_speed, 8);
    EXPECT_FLOAT_EQ(chunkAtIndex(0)->getPositionX(), -8);
    frames(10);
    EXPECT_FLOAT_EQ(play->_speed, 8);
}

TEST_F(GamePlaySceneUpdateTest, TheFallLandsOnTheSurfaceAndAJumpPeaksAt105After14FramesAndLasts28) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    // Snapped onto the surface of the running row: rootY 31 in row 12.
    EXPECT_EQ(hero->getPositionY(), 95);
    tap(700, 240);
    EXPECT_EQ(hero->_jumpCount, 1);
    float peak = 0;
    int peakFrame = 0;
    for (int f = 1; f <= 28; ++f) {
        frame();
        ASSERT_GT(hero->getPositionY(), 95) << "down early, frame " << f;
        if (hero->getPositionY() > peak) {
            peak = hero->getPositionY();
            peakFrame = f;
        }
    }
    EXPECT_EQ(peak - 95, 105);
    EXPECT_EQ(peakFrame, 14);
    // The 29th frame brings the hero down to the surface, the next one stands it there.
    frame();
    EXPECT_EQ(hero->getPositionY(), 95);
    frame();
    EXPECT_EQ(hero->_jumpCount, 0);
    EXPECT_EQ(hero->getPositionY(), 95);
    EXPECT_EQ(hero->_verticalSpeed, 0);
    // Back from a single jump: straight into the run loop.
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kRunTag), nullptr);
}

TEST_F(GamePlaySceneUpdateTest, WithThreeChunksAliveTheDistanceGrowsThreeTimesAFrame) {
    ASSERT_NE(start(0), nullptr);
    frame();
    ASSERT_EQ(play->_chunks->count(), 2);
    int before = hero->_distance;
    frame();
    EXPECT_EQ(hero->_distance - before, 2);
    ASSERT_TRUE(runUntil([this] { return play->_chunks->count() == 3; }, 200));
    before = hero->_distance;
    frame();
    ASSERT_EQ(play->_chunks->count(), 3);
    EXPECT_EQ(hero->_distance - before, 3);
}

TEST_F(GamePlaySceneUpdateTest, PitsOfFiveTilesAreLethalWithoutATapAndFourAreNot) {
    for (int width : {4, 5}) {
        ASSERT_NE(start(0), nullptr);
        followWith(chunks.write("pit.tmx", TestChunks::pit(10, width)));
        bool died = runUntil([this] { return play->_revivePanelShown; }, 200);
        if (width == 4) {
            EXPECT_FALSE(died);
            // Over a four-tile pit the hero sinks, and runs on inside the ground's lowest row.
            EXPECT_EQ(hero->getPositionY(), 31);
            continue;
        }
        ASSERT_TRUE(died);
        EXPECT_LT(hero->getPositionY(), -500);
        // The fall ended the run as a loss: a fall takes no heart.
        EXPECT_EQ(hero->_lives, 3);
        // Closing the revive panel ends the run.
        frames(2);
        play->onCloseRevivePanel(nullptr);
        EXPECT_TRUE(play->_runOver);
        EXPECT_FALSE(prefs->getBoolForKey("isTask0Done", false));
        // Nothing happens twice after the end.
        const int money = prefs->getIntegerForKey("moneyCount", 500);
        frames(30);
        EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), money);
    }
}

TEST_F(GamePlaySceneUpdateTest, JewelsCountByTheirKindAndDisappear) {
    std::vector<std::string> rows = TestChunks::flat();
    rows[11] = "....r.....b.....g........";
    rows[9] = ".......................g.";  // out of reach of a running hero
    ASSERT_NE(start(0), nullptr);
    followWith(chunks.write("jewels.tmx", rows));
    ember::TMXTiledMap* chunk = play->_lastChunk;
    ember::TMXLayer* jewels = chunk->getLayer("jewel");
    ASSERT_NE(jewels, nullptr);
    std::vector<int> counts;
    int last = 0;
    for (int f = 0; f < 160; ++f) {
        frame();
        if (hero->_jewels != last) counts.push_back(hero->_jewels - last);
        last = hero->_jewels;
    }
    EXPECT_EQ(counts, (std::vector<int>{5, 1, 3}));
    for (float column : {4.0f, 10.0f, 16.0f}) {
        ember::Sprite* tile = jewels->getTileAt(ember::Vec2(column, 11));
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(tile->isVisible()) << column;
    }
    EXPECT_TRUE(jewels->getTileAt(ember::Vec2(23, 9))->isVisible());
    EXPECT_EQ(play->_jewelLabel->getString(), "0");
}

TEST_F(GamePlaySceneUpdateTest, TheTaskIsMetOnlyOnTheGroundAndNotAttackingAndOnce) {
    ASSERT_NE(start(0), nullptr);
    followWith(chunks.write("flat2.tmx", TestChunks::flat()));
    ASSERT_TRUE(untilGrounded());
    tap(700, 240);
    hero->_jewels = 1600;
    frames(5);
    EXPECT_FALSE(play->_taskMet) << "in the air";
    // The done mark shows as soon as the counter is there.
    EXPECT_NE(play->_taskDoneIcon, nullptr);
    ASSERT_TRUE(untilGrounded());
    tap(100, 240);
    frame();
    EXPECT_TRUE(play->_attacking);
    EXPECT_FALSE(play->_taskMet) << "attacking";
    ASSERT_TRUE(runUntil([this] { return play->_taskMet; }, 60));
    EXPECT_FALSE(play->_attacking);
    EXPECT_TRUE(play->_autoRun);
    EXPECT_EQ(play->_powerBar->getPercentage(), 0);
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 2);
    // The clear run: the hero runs off to the right, then the run ends as a win, once.
    const float x = hero->getPositionX();
    ASSERT_TRUE(runUntil([this] { return play->_runOver; }, 120));
    EXPECT_EQ(play->_clearStep, 2);
    EXPECT_GT(hero->getPositionX(), x);
    EXPECT_TRUE(prefs->getBoolForKey("isTask0Done", false));
    // 500 at first, the bonus for three hearts and half the jewel counter.
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 500 + 2000 + 800);
    // The world slows down to a stop; the counter may grow, the task stays as it was.
    frames(400);
    EXPECT_EQ(play->_clearStep, 2);
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 3300);
    EXPECT_FLOAT_EQ(play->_speed, 0);
    EXPECT_EQ(play->_taskMarker->getPositionX() > 150, true);
}

TEST_F(GamePlaySceneUpdateTest, TheSpeedClimbsTo21DuringTheClearRunAndFallsToZeroAfterIt) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    hero->_jewels = 1600;
    frame();
    ASSERT_TRUE(play->_autoRun);
    float top = 0;
    for (int f = 0; f < 40 && !play->_runOver; ++f) {
        frame();
        top = std::max(top, play->_speed);
    }
    EXPECT_GT(top, 8);
    EXPECT_LE(top, 21.2f);
    ASSERT_TRUE(runUntil([this] { return play->_runOver; }, 60));
    const float speed = play->_speed;
    frame();
    EXPECT_NEAR(play->_speed, speed - 0.05f, 1e-4);
}

TEST_F(GamePlaySceneUpdateTest, TheBigHeroNeverFallsBelow170AlsoOverAPit) {
    ASSERT_NE(start(0), nullptr);
    followWith(chunks.write("pit.tmx", TestChunks::pit(5, 15)));
    ASSERT_TRUE(untilGrounded());
    hero->startPowerUp();
    // 0.05 a frame, in floats: ten steps come just short of 1.5, the eleventh reaches it.
    frames(11);
    ASSERT_EQ(hero->getScale(), 1.5f);
    EXPECT_TRUE(play->isPlayerBig());
    float lowest = 1000, highest = 0;
    for (int f = 0; f < 200; ++f) {
        frame();
        lowest = std::min(lowest, hero->getPositionY());
        highest = std::max(highest, hero->getPositionY());
    }
    // Held at the floor: the frame's gravity may take it a point lower before the floor stands it up.
    EXPECT_GE(lowest, 169);
    EXPECT_EQ(highest, 170);
    EXPECT_FALSE(play->_runOver);
    // The big speed: +0.1 a frame up to 14.
    EXPECT_NEAR(play->_speed, 14, 0.11);
    // Growth ends with the timer and the hero shrinks back by 0.05 a frame.
    hero->_powerUpTimer = 0;
    frame();
    EXPECT_FLOAT_EQ(hero->getScale(), 1.45f);
}

TEST_F(GamePlaySceneUpdateTest, AHeroAbove450IsPulledDown) {
    ASSERT_NE(start(0), nullptr);
    hero->setPositionY(460);
    hero->_verticalSpeed = 10;
    frame();
    EXPECT_FLOAT_EQ(hero->_verticalSpeed, -0.5f);
}

TEST_F(GamePlaySceneUpdateTest, HeartsShowTheLivesAndTheLastOneBeats) {
    ASSERT_NE(start(0), nullptr);
    frame();
    EXPECT_NE(play->getChildByTag(102)->getActionByTag(1), nullptr);
    hero->_lives = 1;
    frame();
    EXPECT_TRUE(play->getChildByTag(100)->isVisible());
    EXPECT_FALSE(play->getChildByTag(101)->isVisible());
    EXPECT_FALSE(play->getChildByTag(102)->isVisible());
    EXPECT_NE(play->getChildByTag(100)->getActionByTag(1), nullptr);
    // With no heart left there is none to beat, and the frame goes on.
    hero->_lives = 0;
    frames(3);
    for (int tag : {100, 101, 102}) EXPECT_FALSE(play->getChildByTag(tag)->isVisible());
}

TEST_F(GamePlaySceneUpdateTest, TheHurtFlashLasts100FramesAsATriangleWave) {
    ASSERT_NE(start(0), nullptr);
    std::vector<int> opacity;
    for (int f = 0; f < 101; ++f) {
        frame();
        opacity.push_back(play->_hurtOverlay->getOpacity());
    }
    EXPECT_EQ(opacity[0], 10);
    EXPECT_EQ(opacity[24], 250);
    EXPECT_EQ(opacity[25], 255 - 5);  // 260: past the top, coming down
    EXPECT_EQ(opacity[98], 255 - (990 % 255));
    EXPECT_EQ(opacity[99], 0);
    EXPECT_FALSE(play->_hurtFlash);
}

TEST_F(GamePlaySceneUpdateTest, TheEnergyBarFollowsTheEnergyAndTheIndicatorShowsAbove97) {
    ASSERT_NE(start(0), nullptr);
    hero->_energy = 150;
    frame();
    EXPECT_EQ(hero->_energy, 100);
    EXPECT_FLOAT_EQ(play->_powerBar->getPercentage(), 5);
    EXPECT_TRUE(play->getChildByTag(25)->isVisible());
    hero->_energy = 97;
    frame();
    EXPECT_FALSE(play->getChildByTag(25)->isVisible());
}

TEST_F(GamePlaySceneUpdateTest, TheFlightDrainsTheBarAndEndsWithAPushUp) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    hero->_energy = 100;
    play->_powerBar->setPercentage(1);
    for (int i = 0; i < 3; ++i) tap(700, 240);
    ASSERT_NE(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);
    frame();
    EXPECT_TRUE(play->_flying);
    EXPECT_FLOAT_EQ(play->_speed, 21);
    EXPECT_NEAR(play->_powerBar->getPercentage(), 0.8, 1e-4);
    ASSERT_TRUE(runUntil([this] { return !hero->getActionByTag(PlayerSprite::kFlyTag); }, 6));
    EXPECT_EQ(play->_powerBar->getPercentage(), 0);
    EXPECT_EQ(hero->_energy, 0);
    EXPECT_FLOAT_EQ(hero->_verticalSpeed, 16 - 0.1f);
    frame();
    EXPECT_FALSE(play->_flying);
}

}  // namespace
