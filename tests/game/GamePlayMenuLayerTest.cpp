// The menu layer's part in a run: the tutorial pictures of the guided run and the result.
#include "GamePlayMenuLayer.h"

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "ember/core/Director.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "tests/support/LogCapture.h"

namespace {

using ember::test::PlayTest;
using ember::test::TestChunks;

class GamePlayMenuLayerTest : public PlayTest {
protected:
    GamePlayMenuLayer* menu() const {
        return static_cast<GamePlayMenuLayer*>(scene->getChildByTag(GamePlayMenuLayer::kTag));
    }
    // Frames until the director pauses for a tutorial picture.
    bool untilPaused(int limit) {
        return runUntil([this] { return director->isPaused(); }, limit);
    }
};

TEST_F(GamePlayMenuLayerTest, TutorialPicturesAreHiddenMenuItemsOfTheHudMenu) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(play->findMenuLayer(), menu());
    EXPECT_EQ(menu()->getPlayLayer(), play);
    ASSERT_NE(menu()->_hudMenu, nullptr);
    EXPECT_EQ(menu()->_hudMenu->getTag(), 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(menu()->_tutorialPictures[i], nullptr);
        EXPECT_FALSE(menu()->_tutorialPictures[i]->isVisible());
        EXPECT_EQ(menu()->_tutorialPictures[i]->getParent(), menu()->_hudMenu);
        EXPECT_EQ(menu()->_tutorialPictures[i]->getPosition(), ember::Vec2(400, 250));
    }
    play->_guidePhase = 3;
    menu()->showTutorialPicture();
    EXPECT_TRUE(menu()->isTutorialPictureShown(3));
    EXPECT_FALSE(menu()->isTutorialPictureShown(2));
    menu()->hideTutorialPicture(3);
    EXPECT_FALSE(menu()->isTutorialPictureShown(3));
}

TEST_F(GamePlayMenuLayerTest, TheGuidedRunPausesAt400And900And1200And5200) {
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(play->_guide);
    // Attacks wait for their lesson.
    ASSERT_TRUE(untilGrounded());
    tap(100, 240);
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);

    ASSERT_TRUE(untilPaused(400));
    EXPECT_EQ(play->_guidePhase, 1);
    EXPECT_GT(hero->_distance, 400);
    EXPECT_TRUE(menu()->isTutorialPictureShown(1));
    frames(5);
    EXPECT_TRUE(director->isPaused());
    tap(700, 240);  // the jump lesson
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(menu()->isTutorialPictureShown(1));

    ASSERT_TRUE(untilPaused(400));
    EXPECT_EQ(play->_guidePhase, 2);
    EXPECT_GT(hero->_distance, 900);
    EXPECT_EQ(hero->_energy, 100);
    EXPECT_TRUE(menu()->isTutorialPictureShown(2));
    tap(100, 240);  // the attack lesson
    EXPECT_FALSE(director->isPaused());
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);

    // The flight lesson waits for the bar to fill past 95 percent.
    ASSERT_TRUE(untilPaused(600));
    EXPECT_EQ(play->_guidePhase, 3);
    EXPECT_GT(hero->_distance, 1200);
    EXPECT_FALSE(prefs->getBoolForKey("isFirstPlay", true));
    ASSERT_TRUE(untilGrounded());
    tap(700, 240);
    tap(700, 240);
    EXPECT_TRUE(director->isPaused()) << "three jumps make the lesson";
    tap(700, 240);
    EXPECT_FALSE(director->isPaused());
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);

    ASSERT_TRUE(untilPaused(3000));
    EXPECT_EQ(play->_guidePhase, 4);
    EXPECT_GT(hero->_distance, 5200);
    EXPECT_TRUE(menu()->isTutorialPictureShown(4));
    const int jumps = hero->_jumpCount;
    tap(700, 240);
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(hero->_jumpCount, jumps + 1);
    EXPECT_FALSE(play->_runOver);
}

TEST_F(GamePlayMenuLayerTest, TheResultIsShownOncePerRunWithTheReward) {
    ASSERT_NE(start(3), nullptr);
    ember::test::LogCapture log;
    hero->_jewels = 101;
    play->finishRun(false);
    play->finishRun(true);
    EXPECT_FALSE(menu()->_win);
    EXPECT_EQ(menu()->_resultJewels, 5);
    EXPECT_EQ(menu()->_bonus, 2000);
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 500 + 2000 + 50);
    EXPECT_FALSE(prefs->getBoolForKey("isTask3Done", false));
    int results = 0;
    for (const std::string& line : log.all()) results += line == "res - win or lose";
    EXPECT_EQ(results, 1);
}

}  // namespace
