// The menu layer's part in a run: the tutorial pictures of the guided run and the result.
#include "GamePlayMenuLayer.h"

#include <gtest/gtest.h>

#include <set>

#include "GameMoreMoneyLayer.h"
#include "GameShopScene.h"
#include "GameStageLayer.h"
#include "GameStartScene.h"
#include "PlayTestSupport.h"
#include "ember/core/EventKeyboard.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/TransitionScene.h"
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
    // The item of a board's menu, by the order in which it was added.
    static ember::MenuItemImage* boardItem(ember::Node* board, int index) {
        for (ember::Node* child : board->getChildren())
            if (auto* items = dynamic_cast<ember::Menu*>(child))
                return static_cast<ember::MenuItemImage*>(
                    items->getChildren().at(static_cast<size_t>(index)));
        return nullptr;
    }
    void releaseKey(ember::EventKeyboard::KeyCode code) {
        ember::EventKeyboard event(code, false);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    // The guided run played as a player would, frame by frame: each lesson's picture gets the touches
    // it asks for (a jump, an attack, three jumps that take off). Stops when the condition holds.
    template <typename Condition>
    bool playGuidedUntil(Condition done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (menu()->isTutorialPictureShown(1)) {
                tap(700, 240);
            } else if (menu()->isTutorialPictureShown(2)) {
                tap(100, 240);
            } else if (menu()->isTutorialPictureShown(3)) {
                for (int jump = 0; jump < 3 && menu()->isTutorialPictureShown(3); ++jump) tap(700, 240);
            }
            frame();
        }
        return done();
    }
    // Frames until the result board has come to rest; false when it never does or a lesson pauses
    // the game on the way.
    bool untilResultAtRest(int limit) {
        for (int i = 0; i < limit && !menu()->isResultAtRest(); ++i) {
            frame();
            if (director->isPaused() || menu()->isTutorialPictureShown(4)) return false;
        }
        return menu()->isResultAtRest();
    }
    // The scene that a result board's button has faded in, once the fade is over.
    ember::Scene* sceneAfterFade() {
        frames(40);
        ember::Scene* running = director->getRunningScene();
        return running == scene ? nullptr : running;
    }
    // A jump to above y 100, where the power-up may start.
    void jumpHigh() {
        ASSERT_TRUE(untilGrounded());
        tap(700, 240);
        ASSERT_TRUE(runUntil([this] { return hero->getPositionY() > 130; }, 30));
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
    prefs->setIntegerForKey("bolus", 1);
    // Attacks wait for their lesson.
    ASSERT_TRUE(untilGrounded());
    tap(100, 240);
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
    // The guided run keeps the pause and the shop shut; no shield comes without one in stock.
    tapNode(menu()->_pauseButton);
    EXPECT_FALSE(director->isPaused());
    tapNode(menu()->_shieldButton);
    EXPECT_EQ(hero->_shield, nullptr);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 0);
    EXPECT_EQ(director->getRunningScene(), scene);
    // The power-up waits for its lesson.
    tapNode(menu()->_powerUpButton);
    EXPECT_EQ(hero->_powerUpTimer, 0);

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
    // The power-up lesson ends the guide; the power-up itself starts only above y 100.
    const bool high = hero->getPositionY() > 100;
    tapNode(menu()->_powerUpButton);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(play->_guide);
    EXPECT_FALSE(menu()->isTutorialPictureShown(4));
    if (!high) {
        EXPECT_EQ(hero->_powerUpTimer, 0);
        EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
        jumpHigh();
        tapNode(menu()->_powerUpButton);
    }
    EXPECT_EQ(hero->_powerUpTimer, PlayerSprite::kPowerUpFrames);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 0);
    frames(30);
    EXPECT_GT(hero->getScale(), 1.0f);
    EXPECT_FALSE(play->_runOver);
}

// The second stage's task (a distance of 5,000) is met before the power-up lesson's 5,200: the board
// slides in while the world runs on past 5,200, and no lesson stops the game over it; its buttons
// work although the guide never reached its last lesson. With a target of 5,150 the distance passes
// 5,200 while the hero runs off after the task, before the run is over: no lesson then either.
TEST_F(GamePlayMenuLayerTest, AGuidedRunWonBeforeItsLastLessonEndsOnAWorkingBoard) {
    for (int target : {5000, 5150}) {
        SCOPED_TRACE(target);
        prefs->setBoolForKey("isGuide", true);
        ASSERT_NE(start(1), nullptr);
        ASSERT_TRUE(play->_guide);
        play->_taskTarget = target;
        ASSERT_TRUE(playGuidedUntil([this] { return play->_runOver; }, 6000));
        EXPECT_TRUE(menu()->_win);
        EXPECT_EQ(play->_guidePhase, 3);
        EXPECT_EQ(hero->_distance < 5200, target == 5000);
        ASSERT_TRUE(untilResultAtRest(600));
        EXPECT_GT(hero->_distance, 5200) << "the world ran on past the last lesson";
        EXPECT_EQ(play->_guidePhase, 3);
        EXPECT_FALSE(play->_guide) << "the guide ends with the run";
        tapNode(menu()->_nextButton);
        ember::Scene* next = sceneAfterFade();
        ASSERT_NE(next, nullptr);
        auto* nextPlay = dynamic_cast<GamePlayScene*>(next->getChildByTag(GamePlayScene::kTag));
        ASSERT_NE(nextPlay, nullptr);
        EXPECT_EQ(nextPlay->_stage, 2);
        EXPECT_FALSE(nextPlay->_guide) << "only the first run is guided";
        scene = next;
    }
}

// A guided run that ends early by a death: the result board's restart and return work.
TEST_F(GamePlayMenuLayerTest, AGuidedRunEndedByADeathEndsOnAWorkingBoard) {
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "return");
        prefs->setBoolForKey("isGuide", true);
        ASSERT_NE(start(0), nullptr);
        ASSERT_TRUE(play->_guide);
        ASSERT_TRUE(playGuidedUntil([this] { return hero->_distance > 600; }, 600));
        hero->setPositionY(-501);  // a fall off the map
        frame();
        ASSERT_TRUE(play->_revivePanelShown);
        frames(2);
        tapNode(boardItem(play->_revivePanel, 1));  // the panel's close button
        ASSERT_TRUE(play->_runOver);
        EXPECT_FALSE(menu()->_win);
        ASSERT_TRUE(untilResultAtRest(600));
        tapNode(restart ? menu()->_restartButton : boardItem(menu()->_resultBoard, 1));
        ember::Scene* next = sceneAfterFade();
        ASSERT_NE(next, nullptr);
        if (restart) {
            auto* again = dynamic_cast<GamePlayScene*>(next->getChildByTag(GamePlayScene::kTag));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->_stage, 0);
            EXPECT_FALSE(again->_guide);
        } else {
            EXPECT_NE(dynamic_cast<GameStartScene*>(next), nullptr);
        }
        scene = next;
    }
}

// However a run ends, a lesson still shown goes with the guide and the director runs on.
TEST_F(GamePlayMenuLayerTest, TheEndOfARunTakesDownALessonStillShown) {
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilPaused(400));
    ASSERT_TRUE(menu()->isTutorialPictureShown(1));
    play->finishRun(false);
    EXPECT_FALSE(play->_guide);
    EXPECT_FALSE(menu()->isTutorialPictureShown(1));
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(menu()->_resultBoard->isVisible());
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

struct RewardCase {
    bool win;
    bool doneBefore;
    int hearts;
    int bonus;
};

// The reward of a run: a first-completion bonus by hearts left, unless the stage was won before, and
// half the jewel counter; the board shows the counter / 20.
TEST_F(GamePlayMenuLayerTest, TheRewardByResultHeartsAndEarlierWins) {
    const RewardCase cases[] = {
        {false, false, 0, 0}, {false, false, 1, 800}, {false, false, 2, 1500}, {false, false, 3, 2000},
        {false, true, 0, 0},  {false, true, 1, 0},    {false, true, 2, 0},     {false, true, 3, 0},
        {true, false, 0, 0},  {true, false, 1, 800},  {true, false, 2, 1500},  {true, false, 3, 2000},
        {true, true, 0, 0},   {true, true, 1, 0},     {true, true, 2, 0},      {true, true, 3, 0},
    };
    ASSERT_NE(start(3), nullptr);
    hero->_jewels = 101;
    frame();
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.win ? "win" : "loss") << ", done before " << c.doneBefore
                                        << ", " << c.hearts << " hearts");
        prefs->setIntegerForKey("moneyCount", 1000);
        prefs->setBoolForKey("isTask3Done", c.doneBefore);
        hero->_lives = c.hearts;
        menu()->showResult(c.win);
        EXPECT_EQ(menu()->_bonus, c.bonus);
        EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 1000 + c.bonus + 50);
        EXPECT_EQ(prefs->getBoolForKey("isTask3Done", false), c.doneBefore || c.win);
        EXPECT_EQ(menu()->_resultLabel->getString(), "5");
        EXPECT_EQ(menu()->_resultJewels, 5);
        EXPECT_EQ(menu()->_win, c.win);
        EXPECT_TRUE(menu()->_resultBoard->isVisible());
        if (!c.win) {
            EXPECT_FALSE(menu()->_nextButton->isEnabled());
        }
        EXPECT_EQ(menu()->_resultPicture->getParent(), menu()->_resultBoard);
    }
}

// A won stage: the board slides in as the world decelerates and comes to rest; then the stars of the
// hearts left and, at most 20, fireworks; the number counts up to the reward. "next" from the first
// stage grants the second stage's gift once and stays; the next press enters the second stage.
TEST_F(GamePlayMenuLayerTest, AWonBoardComesToRestThenStarsAndFireworksAndNextGrantsTheGiftFirst) {
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    hero->_lives = 1;
    hero->_jewels = 1600;
    ASSERT_TRUE(runUntil([this] { return play->_runOver; }, 120));
    EXPECT_TRUE(menu()->_win);
    EXPECT_TRUE(menu()->_nextButton->isEnabled());
    // 10 x speed^2 to the right, less this frame's first step.
    const float speed = menu()->_slideSpeed + 0.05f;
    EXPECT_NEAR(menu()->_resultBoard->getPositionX(), 10 * speed * speed - menu()->_slideSpeed, 0.1);
    EXPECT_EQ(menu()->_resultLabel->getString(), "80");
    EXPECT_EQ(menu()->_bonus, 800);
    float lastX = menu()->_resultBoard->getPositionX();
    int slide = 0;
    for (; slide < 400 && !menu()->isResultAtRest(); ++slide) {
        for (ember::Sprite* star : menu()->_stars) ASSERT_FALSE(star->isVisible());
        ASSERT_EQ(menu()->_fireworkBatch->getChildrenCount(), 0);
        frame();
        ASSERT_LE(menu()->_resultBoard->getPositionX(), lastX);
        lastX = menu()->_resultBoard->getPositionX();
    }
    ASSERT_TRUE(menu()->isResultAtRest());
    EXPECT_NEAR(menu()->_resultBoard->getPositionX(), 0, 10);
    EXPECT_TRUE(menu()->_stars[0]->isVisible());
    EXPECT_FALSE(menu()->_stars[1]->isVisible());
    EXPECT_FALSE(menu()->_stars[2]->isVisible());
    // The number counts up by 3 a frame from the jewels' part; the fireworks start.
    for (int f = 1; f <= 30; ++f) {
        frame();
        ASSERT_EQ(menu()->_resultLabel->getString(), std::to_string(80 + 3 * f));
    }
    EXPECT_FLOAT_EQ(menu()->_stars[0]->getScale(), 1.0f);
    EXPECT_GT(menu()->_fireworkBatch->getChildrenCount(), 0);
    EXPECT_LT(menu()->_fireworksLeft, GamePlayMenuLayer::kFireworks);
    // However long the fireworks go on, there are 20 of them.
    const int launched = GamePlayMenuLayer::kFireworks - menu()->_fireworksLeft;
    const ssize_t burning = menu()->_fireworkBatch->getChildrenCount();
    for (int i = 0; i < 500; ++i) menu()->spawnFirework(0.1f);
    EXPECT_EQ(menu()->_fireworksLeft, 0);
    EXPECT_EQ(menu()->_fireworkBatch->getChildrenCount(), burning + GamePlayMenuLayer::kFireworks - launched);
    EXPECT_LE(menu()->_fireworkBatch->getChildrenCount(), GamePlayMenuLayer::kFireworks);
    EXPECT_FLOAT_EQ(menu()->_resultBoard->getPositionX(), lastX);

    const int coins = prefs->getIntegerForKey("moneyCount", 500);
    tapNode(menu()->_nextButton);
    EXPECT_TRUE(prefs->getBoolForKey("gameKey", false));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), coins + 1500);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 3);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 3);
    frames(40);
    EXPECT_EQ(director->getRunningScene(), scene) << "the gift keeps the board up";
    prefs->setBoolForKey("relive", false);
    tapNode(menu()->_nextButton);
    EXPECT_TRUE(prefs->getBoolForKey("relive", false));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), coins + 1500);
    frames(40);
    ember::Scene* running = director->getRunningScene();
    ASSERT_NE(running, scene);
    auto* next = dynamic_cast<GamePlayScene*>(running->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->_stage, 1);
}

TEST_F(GamePlayMenuLayerTest, NextOnTheLastStagePlaysItAgain) {
    ASSERT_NE(start(23), nullptr);
    play->finishRun(true);
    menu()->onRestart(menu()->_nextButton);
    frames(40);
    ember::Scene* running = director->getRunningScene();
    ASSERT_NE(running, scene);
    auto* again = dynamic_cast<GamePlayScene*>(running->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->_stage, 23);
}

TEST_F(GamePlayMenuLayerTest, PauseAndContinueToggleTheDirectorsPause) {
    ASSERT_NE(start(0), nullptr);
    ember::Node* board = menu()->getChildByTag(GamePlayMenuLayer::kPauseBoardTag);
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->isVisible());
    tapNode(menu()->_pauseButton);
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(board->isVisible());
    EXPECT_FALSE(menu()->_hudMenu->isVisible());
    const int frameCount = play->_frameCount;
    frames(3);
    EXPECT_EQ(play->_frameCount, frameCount);
    tapNode(boardItem(board, 1));  // continue
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(board->isVisible());
    EXPECT_TRUE(menu()->_hudMenu->isVisible());
    frame();
    EXPECT_EQ(play->_frameCount, frameCount + 1);
    // The pause board's return goes back to the title scene with its stage chooser.
    tapNode(menu()->_pauseButton);
    ASSERT_TRUE(director->isPaused());
    tapNode(boardItem(board, 0));
    EXPECT_FALSE(director->isPaused());
    frames(40);
    auto* title = dynamic_cast<GameStartScene*>(director->getRunningScene());
    ASSERT_NE(title, nullptr);
    frames(30);
    EXPECT_EQ(title->_stageLayer->getPositionX(), 0);
}

TEST_F(GamePlayMenuLayerTest, AfterTheRunThePauseButtonDoesNothing) {
    ASSERT_NE(start(0), nullptr);
    play->finishRun(false);
    tapNode(menu()->_pauseButton);
    EXPECT_FALSE(director->isPaused());
}

// Power-ups and shields: none in stock opens the shop and takes nothing, so a count never goes
// below 0, and a count stored below 0 shows as 0.
TEST_F(GamePlayMenuLayerTest, PowerUpAndShieldNeedOneInStock) {
    prefs->setIntegerForKey("bolus", 0);
    prefs->setIntegerForKey("defense", -2);
    ASSERT_NE(start(0), nullptr);
    ASSERT_EQ(menu()->_reviveOffer, nullptr) << "without a power-up the layer builds no revive offer";
    jumpHigh();
    for (ember::MenuItemImage* button : {menu()->_powerUpButton, menu()->_shieldButton}) {
        tapNode(button);
        frame();
        ember::Scene* shop = director->getRunningScene();
        ASSERT_NE(shop, scene);
        EXPECT_NE(shop->getChildByTag(GameShopScene::kTag), nullptr);
        director->popScene();
        frame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    EXPECT_EQ(hero->_powerUpTimer, 0);
    EXPECT_EQ(hero->_shield, nullptr);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 0);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), -2);
    EXPECT_EQ(menu()->_bolusLabel->getString(), "0");
    EXPECT_EQ(menu()->_defenseLabel->getString(), "0");

    prefs->setIntegerForKey("bolus", 1);
    prefs->setIntegerForKey("defense", 1);
    jumpHigh();
    tapNode(menu()->_powerUpButton);
    tapNode(menu()->_shieldButton);
    EXPECT_EQ(hero->_powerUpTimer, PlayerSprite::kPowerUpFrames);
    EXPECT_NE(hero->_shield, nullptr);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 0);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 0);
    // A second press with a shield on, or the power-up running, takes nothing.
    prefs->setIntegerForKey("bolus", 1);
    prefs->setIntegerForKey("defense", 1);
    tapNode(menu()->_powerUpButton);
    tapNode(menu()->_shieldButton);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 1);
    frame();
    EXPECT_EQ(menu()->_bolusLabel->getString(), "1");
}

TEST_F(GamePlayMenuLayerTest, TheBackKeyOpensTheExitToastWhichPausesUntilClosed) {
    ASSERT_NE(start(0), nullptr);
    releaseKey(ember::EventKeyboard::KeyCode::KEY_ESCAPE);
    EXPECT_EQ(menu()->_exitToast, nullptr);
    releaseKey(ember::EventKeyboard::KeyCode::KEY_BACK);
    ember::Node* toast = menu()->_exitToast;
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(menu()->_exitToastShown);
    EXPECT_EQ(toast->getPositionY(), 500);
    frames(16);
    EXPECT_EQ(toast->getPosition(), ember::Vec2(0, 0));
    EXPECT_TRUE(director->isPaused());
    releaseKey(ember::EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_EQ(menu()->_exitToast, toast) << "one toast at a time";
    tapNode(boardItem(toast, 1));  // cancel
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(menu()->_exitToastShown);
    frames(16);
    EXPECT_EQ(toast->getPositionY(), 500);
    releaseKey(ember::EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_NE(menu()->_exitToast, toast);
}

// A player who flies at once after the attack lesson (three quick jumps, what the next lesson
// teaches) spends the bar, which then never fills past 95 percent by itself: the guide goes on all
// the same once the distance is past 1,200, and its flight lesson comes.
TEST_F(GamePlayMenuLayerTest, AFlightBeforeTheFlightLessonDoesNotStallTheGuide) {
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(playGuidedUntil([this] { return play->_guidePhase == 2 && !director->isPaused(); }, 1500));
    ASSERT_TRUE(untilGrounded());
    for (int jump = 0; jump < 3; ++jump) tap(700, 240);
    ASSERT_NE(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr) << "the hero flies before his lesson";
    ASSERT_TRUE(runUntil([this] { return !hero->getActionByTag(PlayerSprite::kFlyTag); }, 1500));
    EXPECT_EQ(hero->_energy, 0);
    EXPECT_EQ(play->_guidePhase, 2);
    ASSERT_TRUE(untilPaused(600)) << "the guide stalled at distance " << hero->_distance;
    EXPECT_EQ(play->_guidePhase, 3);
    EXPECT_TRUE(menu()->isTutorialPictureShown(3));
    EXPECT_GT(hero->_distance, 1200);
    EXPECT_FALSE(prefs->getBoolForKey("isFirstPlay", true));
    // The lesson is answered as taught, and the guide goes on to its last lesson.
    ASSERT_TRUE(untilGrounded());
    for (int jump = 0; jump < 3; ++jump) tap(700, 240);
    EXPECT_FALSE(director->isPaused());
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);
}

// Once restart, next or return is pressed, the run that was left plays no more while the scene
// fades out: the hero falling into a pit does not die then (which would spend the pet's free
// revive of the new run), and nothing of the old run moves or writes to the store.
TEST_F(GamePlayMenuLayerTest, OnceRestartNextOrReturnIsPressedTheOldRunStops) {
    const struct {
        const char* button;
        bool fromResult;
        int item;  // of the pause board's menu (return, continue, restart) or the result board's
    } cases[] = {
        {"the pause board's restart", false, 2}, {"the pause board's return", false, 0},
        {"the result board's restart", true, 0}, {"the result board's return", true, 1},
        {"the result board's next", true, 3},
    };
    prefs->setBoolForKey("isPetHava", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(start(3), nullptr);
        ASSERT_TRUE(untilGrounded());
        ember::Node* board = menu()->getChildByTag(GamePlayMenuLayer::kPauseBoardTag);
        if (c.fromResult) {
            play->finishRun(true);
            ASSERT_TRUE(untilResultAtRest(600));
            board = menu()->_resultBoard;
        } else {
            // Into a pit, a few frames above the depth at which he dies.
            hero->setPositionY(-400);
            hero->_verticalSpeed = -20;
            tapNode(menu()->_pauseButton);
            ASSERT_TRUE(director->isPaused());
        }
        // The free revive not taken yet.
        prefs->setBoolForKey("relive", true);
        const int frameCount = play->_frameCount;
        const int coins = prefs->getIntegerForKey("moneyCount", 500);
        tapNode(boardItem(board, c.item));
        bool updated = false;
        for (int i = 0; i < 40; ++i) {
            frame();
            if (dynamic_cast<ember::TransitionScene*>(director->getRunningScene()) == nullptr && i > 5) break;
            updated = updated || play->_frameCount != frameCount;
        }
        EXPECT_FALSE(updated) << "the old run updated during the fade";
        EXPECT_TRUE(prefs->getBoolForKey("relive", false)) << "the old run spent the free revive";
        EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), coins);
        frames(20);
        ember::Scene* next = director->getRunningScene();
        ASSERT_NE(next, scene);
        auto* nextPlay = dynamic_cast<GamePlayScene*>(next->getChildByTag(GamePlayScene::kTag));
        if (nextPlay) {
            // The new run's first death takes the pet's revive; no panel.
            scene = next;
            play = nextPlay;
            hero = play->_player;
            hero->setPositionY(-501);
            frame();
            EXPECT_FALSE(prefs->getBoolForKey("relive", true));
            EXPECT_FALSE(play->_revivePanelShown);
        }
        scene = next;
    }
}

// Restart or return and, in the same frame, continue from a second finger: the first answer of the
// pause board wins and the game goes on to the scene it asked for; nothing freezes.
TEST_F(GamePlayMenuLayerTest, TheFirstAnswerOfThePauseBoardWinsOverAContinueInTheSameFrame) {
    const struct {
        const char* name;
        float x, y;  // the first answer, y down
        bool toTitle;
    } cases[] = {
        {"restart, then continue", 680, 250, false},
        {"return, then continue", 680, 395, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(start(0), nullptr);
        frames(30);
        tapNode(menu()->_pauseButton);
        ASSERT_TRUE(menu()->isPauseBoardShown());
        tap(c.x, c.y);
        tap(680, 104);  // continue
        ember::Scene* next = nullptr;
        for (int i = 0; i < 120 && !next; ++i) {
            frame();
            ember::Scene* running = director->getRunningScene();
            if (running != scene && !dynamic_cast<ember::TransitionScene*>(running)) next = running;
        }
        EXPECT_FALSE(director->isPaused());
        if (!next) {
            ADD_FAILURE() << "the fade never ended";
            director->resume();
            continue;
        }
        EXPECT_EQ(dynamic_cast<GameStartScene*>(next) != nullptr, c.toTitle);
        EXPECT_EQ(dynamic_cast<GamePlayScene*>(next->getChildByTag(GamePlayScene::kTag)) != nullptr, !c.toTitle);
        scene = next;
    }
}

// The shop and the pause buttons in one frame: the shop pushed, the pause that follows it is not
// taken, and the shop runs (its detail slides in) rather than standing paused over the run.
TEST_F(GamePlayMenuLayerTest, OnceTheShopButtonHasPushedTheShopThePauseButtonDoesNothing) {
    ASSERT_NE(start(0), nullptr);
    frames(30);
    tap(730, 480 - 440);  // the shop
    tap(620, 480 - 440);  // pause
    frames(2);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(menu()->isPauseBoardShown());
    ember::Scene* running = director->getRunningScene();
    auto* shop = dynamic_cast<GameShopScene*>(running->getChildByTag(GameShopScene::kTag));
    ASSERT_NE(shop, nullptr);
    shop->_buyButtons[1]->activate();
    frames(20);
    ASSERT_NE(shop->_itemDetail, nullptr);
    EXPECT_EQ(shop->_itemDetail->getPosition(), ember::Vec2(0, 0));
}

// With the result board at rest, the game's buttons under it do nothing: the shield's place spends
// no shield, the power-up's place (with none in stock) opens no shop, and the pause and shop
// buttons neither pause nor push.
TEST_F(GamePlayMenuLayerTest, UnderTheResultBoardTheGamesButtonsDoNothing) {
    prefs->setIntegerForKey("bolus", 0);
    prefs->setIntegerForKey("defense", 2);
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    hero->_lives = 0;
    play->endRun(play);
    ASSERT_TRUE(play->_runOver);
    ASSERT_TRUE(untilResultAtRest(600));
    for (ember::MenuItemImage* button :
         {menu()->_shieldButton, menu()->_powerUpButton, menu()->_shopButton, menu()->_pauseButton}) {
        tapNode(button);
        frame();
        EXPECT_EQ(director->getRunningScene(), scene);
        EXPECT_FALSE(director->isPaused());
    }
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 2);
    EXPECT_EQ(hero->_shield, nullptr);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 0);
    // The board's own buttons still answer.
    tapNode(menu()->_restartButton);
    EXPECT_NE(sceneAfterFade(), nullptr);
}

// The back key's question in a run is on top of every board and panel of the layer, and while it
// is up nothing under it answers: neither the pause button (which would resume the run under it)
// nor the shop button (whose shop would run paused) nor the shield.
TEST_F(GamePlayMenuLayerTest, TheExitQuestionIsOnTopAndNothingUnderItAnswers) {
    prefs->setIntegerForKey("defense", 1);
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    releaseKey(ember::EventKeyboard::KeyCode::KEY_BACK);
    ember::Node* toast = menu()->_exitToast;
    ASSERT_NE(toast, nullptr);
    for (ember::Node* other :
         {static_cast<ember::Node*>(menu()->_coinPanel), menu()->_moneyToast, menu()->_resultBoard,
          menu()->getChildByTag(GamePlayMenuLayer::kPauseBoardTag)})
        EXPECT_GT(toast->getLocalZOrder(), other->getLocalZOrder());
    const int frameCount = play->_frameCount;
    frames(16);
    ASSERT_EQ(toast->getPosition(), ember::Vec2(0, 0));
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(play->_frameCount, frameCount) << "the run holds still while the question slides in";
    for (ember::MenuItemImage* button : {menu()->_pauseButton, menu()->_shopButton, menu()->_shieldButton}) {
        tapNode(button);
        frame();
        EXPECT_TRUE(director->isPaused());
        EXPECT_EQ(director->getRunningScene(), scene);
        EXPECT_TRUE(menu()->_exitToastShown);
    }
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 1);
    EXPECT_EQ(hero->_shield, nullptr);
    tapNode(boardItem(toast, 1));  // cancel
    EXPECT_FALSE(director->isPaused());
    frame();
    EXPECT_EQ(play->_frameCount, frameCount + 1);
    // Its buttons are done once it is answered, also while it slides away.
    tapNode(boardItem(toast, 0));
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
}

// The back key with another board up closes that board where it can be closed, or does nothing;
// it never stacks a question under or behind it.
TEST_F(GamePlayMenuLayerTest, TheBackKeyOnAnotherBoardClosesItOrDoesNothing) {
    const auto back = [this] { releaseKey(ember::EventKeyboard::KeyCode::KEY_BACK); };
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    // The pause board: the key continues the run.
    ember::Node* board = menu()->getChildByTag(GamePlayMenuLayer::kPauseBoardTag);
    tapNode(menu()->_pauseButton);
    ASSERT_TRUE(director->isPaused());
    back();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(board->isVisible());
    EXPECT_TRUE(menu()->_hudMenu->isVisible());
    EXPECT_EQ(menu()->_exitToast, nullptr);
    // The coin panel: the key closes it.
    menu()->_coinPanel->showPanel();
    frames(15);
    back();
    frames(15);
    EXPECT_EQ(menu()->_coinPanel->getPositionX(), GameMoreMoneyLayer::kHiddenX);
    EXPECT_EQ(menu()->_exitToast, nullptr);
    // The revive panel and the result board wait for their own buttons.
    hero->setPositionY(-501);
    frames(3);
    ASSERT_TRUE(play->_revivePanelShown);
    back();
    frames(15);
    EXPECT_EQ(menu()->_exitToast, nullptr);
    EXPECT_TRUE(play->_revivePanelShown);
    tapNode(boardItem(play->_revivePanel, 1));
    ASSERT_TRUE(untilResultAtRest(600));
    back();
    EXPECT_EQ(menu()->_exitToast, nullptr);

    // A lesson waits for its tap.
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilPaused(400));
    ASSERT_TRUE(menu()->isTutorialPictureShown(1));
    back();
    frames(15);
    EXPECT_EQ(menu()->_exitToast, nullptr);
    EXPECT_TRUE(menu()->isTutorialPictureShown(1));
    tap(700, 240);
    EXPECT_FALSE(director->isPaused());
}

}  // namespace
