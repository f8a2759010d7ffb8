// Deaths in a run: the pet's free revive, the paid revive panel, the revive for a power-up, and the
// end of a run that was not saved.
#include <gtest/gtest.h>

#include "GameMoreMoneyLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GameShopScene.h"
#include "LocalizedStrings.h"
#include "PlayTestSupport.h"
#include "PlayerSprite.h"
#include "ember/loop/Director.h"
#include "ember/scene/Label.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemFont.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Sprite.h"

namespace {

using ember::Node;
using ember::Vec2;
using ember::test::PlayTest;

class GamePlaySceneDeathTest : public PlayTest {
protected:
    // Takes up the stage that a fade has brought in.
    bool enterRunningStage() {
        ember::Scene* running = director->getRunningScene();
        if (running == scene) return false;
        scene = running;
        play = dynamic_cast<GamePlayScene*>(scene->getChildByTag(GamePlayScene::kTag));
        hero = play ? play->_player : nullptr;
        return hero != nullptr;
    }
    // A fall off the map: the next frame's update finds the hero below y -500.
    void fall() {
        hero->setPositionY(-501);
        frame();
    }
    // The panel's buy and close buttons, in the order they were added.
    ember::MenuItemImage* panelButton(int index) const {
        for (Node* child : play->_revivePanel->getChildren())
            if (auto* menu = dynamic_cast<ember::Menu*>(child))
                return static_cast<ember::MenuItemImage*>(menu->getChildren().at(static_cast<size_t>(index)));
        return nullptr;
    }
    ember::MenuItem* toastButton(int index) const {
        for (Node* child : menuLayer()->_moneyToast->getChildren())
            if (auto* menu = dynamic_cast<ember::Menu*>(child))
                return static_cast<ember::MenuItem*>(menu->getChildren().at(static_cast<size_t>(index)));
        return nullptr;
    }
    int revivePanels() const {
        int panels = 0;
        for (Node* child : menuLayer()->getChildren())
            panels += child->getLocalZOrder() == 1000 && child != menuLayer()->_exitToast;
        return panels;
    }
    // Frames until the revive's animation has given the hero back; -1 when it never does.
    int framesUntilRevived(int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (!play->_autoRun) return i;
            frame();
        }
        return -1;
    }
    bool heroFrozen(int count) {
        const int before = play->_frameCount;
        frames(count);
        return play->_frameCount == before;
    }
    bool gameButtonsEnabled() const {
        GamePlayMenuLayer* m = menuLayer();
        return m->_pauseButton->isEnabled() && m->_shopButton->isEnabled() &&
               m->_powerUpButton->isEnabled() && m->_shieldButton->isEnabled();
    }
    bool gameButtonsDisabled() const {
        GamePlayMenuLayer* m = menuLayer();
        return !m->_pauseButton->isEnabled() && !m->_shopButton->isEnabled() &&
               !m->_powerUpButton->isEnabled() && !m->_shieldButton->isEnabled();
    }
};

TEST_F(GamePlaySceneDeathTest, ThePetRevivesOncePerStageEntryThenThePaidPanelRevivesForExactly30000Coins) {
    prefs->setBoolForKey("isPetHava", true);
    prefs->setIntegerForKey("moneyCount", 30000);
    ASSERT_NE(start(0), nullptr);
    ASSERT_NE(hero->_pet, nullptr);
    ASSERT_TRUE(untilGrounded());

    fall();
    EXPECT_FALSE(prefs->getBoolForKey("relive", true));
    EXPECT_TRUE(play->_autoRun);
    EXPECT_EQ(hero->_lives, 3);
    EXPECT_EQ(hero->getPositionY(), 190);
    EXPECT_EQ(hero->_jumpCount, 0);
    EXPECT_FALSE(hero->isVisible());
    EXPECT_FALSE(play->_revivePanelShown) << "the pet's revive needs no panel";
    ASSERT_NE(play->_reviveSprite, nullptr);
    // 1.3 s of waiting and 15 frames of 0.1 s: about 2.8 s at 60 frames a second.
    const int reviveFrames = framesUntilRevived();
    EXPECT_GE(reviveFrames, 160);
    EXPECT_LE(reviveFrames, 175);
    EXPECT_TRUE(hero->isVisible());
    EXPECT_EQ(play->_reviveSprite, nullptr);
    EXPECT_EQ(hero->_pet, nullptr) << "the pet leaves after its revive";
    EXPECT_FALSE(play->_runOver);

    fall();
    EXPECT_TRUE(play->_revivePanelShown);
    ASSERT_NE(play->_revivePanel, nullptr);
    EXPECT_EQ(play->_revivePanel->getParent(), menuLayer());
    EXPECT_TRUE(gameButtonsDisabled());
    frames(2);
    EXPECT_EQ(play->_revivePanel->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(heroFrozen(5)) << "the game stands still behind the panel";
    // Another death while the panel is up builds nothing.
    Node* panel = play->_revivePanel;
    play->playerDied();
    frames(2);
    EXPECT_EQ(play->_revivePanel, panel);
    EXPECT_EQ(revivePanels(), 1);

    tapNode(panelButton(0));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 0);
    EXPECT_EQ(hero->_lives, 3);
    EXPECT_TRUE(play->_autoRun);
    EXPECT_FALSE(play->_revivePanelShown);
    EXPECT_TRUE(gameButtonsEnabled());
    frames(2);
    EXPECT_EQ(play->_revivePanel->getPositionY(), 500);
    EXPECT_FALSE(heroFrozen(1));
    EXPECT_NE(play->_reviveSprite, nullptr);
    EXPECT_FALSE(hero->isVisible());
    EXPECT_FALSE(play->_runOver);

    // Entering the stage again brings the pet's revive back.
    menuLayer()->onRestart(nullptr);
    EXPECT_TRUE(prefs->getBoolForKey("relive", false));
    frames(40);
    ASSERT_TRUE(enterRunningStage());
    ASSERT_NE(hero->_pet, nullptr);
    ASSERT_TRUE(untilGrounded());
    fall();
    EXPECT_FALSE(play->_revivePanelShown);
    EXPECT_TRUE(play->_autoRun);
    EXPECT_FALSE(prefs->getBoolForKey("relive", true));
}

TEST_F(GamePlaySceneDeathTest, TooFewCoinsShowTheToastAndClosingThePanelEndsTheRunAsALoss) {
    loadStringTable(getStringTable(), "English");
    prefs->setIntegerForKey("moneyCount", 29999);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    fall();
    frames(2);
    ASSERT_TRUE(play->_revivePanelShown);

    tapNode(panelButton(0));
    frames(15);
    EXPECT_EQ(menuLayer()->_moneyToast->getPosition(), Vec2(0, 0));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 29999);
    EXPECT_TRUE(play->_revivePanelShown) << "the panel stays up";
    EXPECT_EQ(play->_revivePanel->getPosition(), Vec2(0, 0));
    // The toast's text is the string table's.
    std::string text;
    for (Node* child : menuLayer()->_moneyToast->getChildren())
        if (auto* menu = dynamic_cast<ember::Menu*>(child))
            for (Node* item : menu->getChildren())
                if (auto* font = dynamic_cast<ember::MenuItemFont*>(item))
                    text = static_cast<ember::Label*>(font->getLabel())->getString();
    EXPECT_EQ(text, "Not enough coins! Get more?");
    EXPECT_EQ(text, getLocalizedString("NOT_ENOUGH_GEM"));
    // Its sure button brings the coin panel, which knows it is not the shop's.
    GameMoreMoneyLayer* coins = menuLayer()->_coinPanel;
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getShop(), nullptr);
    EXPECT_EQ(coins->getPositionX(), 800);
    tapNode(toastButton(1));
    frames(15);
    EXPECT_EQ(coins->getPositionX(), 0);
    EXPECT_EQ(menuLayer()->_moneyToast->getPositionY(), 500);
    tapNode(coins->_closeButton);
    frames(15);
    EXPECT_EQ(coins->getPositionX(), 800);
    EXPECT_TRUE(play->_revivePanelShown);

    const int taskIndex = prefs->getIntegerForKey("taskIndex", 1);
    tapNode(panelButton(1));
    EXPECT_TRUE(play->_runOver);
    EXPECT_EQ(hero->_lives, 0);
    EXPECT_FALSE(hero->isVisible());
    EXPECT_FALSE(menuLayer()->_win);
    EXPECT_FALSE(menuLayer()->_nextButton->isEnabled());
    EXPECT_TRUE(menuLayer()->_resultBoard->isVisible());
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), taskIndex);
    EXPECT_TRUE(gameButtonsEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(play->getChildByTag(GamePlayScene::kFirstHeartTag + i)->isVisible());
    EXPECT_EQ(play->_hazardLayer->getChildrenCount(), 0u);
    // The fallen hero's picture is left where the hero was.
    int fallen = 0;
    for (Node* child : play->getChildren())
        if (auto* sprite = dynamic_cast<ember::Sprite*>(child))
            fallen += sprite->getAnchorPoint() == Vec2(0.5f, 0.2f) && sprite->getLocalZOrder() == 50;
    EXPECT_EQ(fallen, 1);
    frames(2);
    EXPECT_EQ(play->_revivePanel->getPositionY(), 500);
    EXPECT_FALSE(heroFrozen(1)) << "the world decelerates under the result board";
}

// The revive panel's buy and close tapped in one frame, in either order: one answer, the first.
// Bought: paid and the run goes on; declined: nothing paid and the run ends.
TEST_F(GamePlaySceneDeathTest, ThePanelsBuyAndCloseInOneFrameGiveOneAnswer) {
    const struct {
        const char* name;
        bool buyFirst;
    } cases[] = {{"buy, then close", true}, {"close, then buy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setIntegerForKey("moneyCount", 50000);
        ASSERT_NE(start(0), nullptr);
        ASSERT_TRUE(untilGrounded());
        fall();
        frames(2);
        ASSERT_TRUE(play->_revivePanelShown);
        const Vec2 buy(400, 330), close(647, 63);
        for (const Vec2& p : c.buyFirst ? std::vector<Vec2>{buy, close} : std::vector<Vec2>{close, buy})
            tap(p.x, p.y);
        frames(30);
        if (c.buyFirst) {
            EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 20000);
            EXPECT_FALSE(play->_runOver);
            EXPECT_FALSE(menuLayer()->_resultBoard->isVisible());
            EXPECT_NE(play->_reviveSprite, nullptr) << "the revive plays";
            EXPECT_GT(framesUntilRevived(), 0);
            EXPECT_TRUE(hero->isVisible());
            EXPECT_FALSE(play->_runOver);
        } else {
            // Nothing paid; the run's end pays its jewels' half (no hearts, no bonus).
            EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 50000 + hero->_jewels / 2);
            EXPECT_TRUE(play->_runOver);
            EXPECT_TRUE(menuLayer()->_resultBoard->isVisible());
            EXPECT_EQ(play->_reviveSprite, nullptr) << "no revive under the board";
            EXPECT_FALSE(hero->isVisible());
        }
        EXPECT_EQ(play->_revivePanel->getPositionY(), 500);
    }
}

TEST_F(GamePlaySceneDeathTest, APanelClosedWhileItSlidesInGoesAwayAndLeavesTheWorldRunning) {
    prefs->setIntegerForKey("moneyCount", 0);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(untilGrounded());
    fall();
    ASSERT_TRUE(play->_revivePanelShown);
    ASSERT_GT(play->_revivePanel->getPositionY(), 0) << "still on its way in";
    play->onCloseRevivePanel(nullptr);
    frames(30);
    EXPECT_EQ(play->_revivePanel->getPositionY(), 500);
    EXPECT_TRUE(play->_runOver);
    EXPECT_FALSE(heroFrozen(1)) << "the slide's end must not pause the game after the close";
}

TEST_F(GamePlaySceneDeathTest, ClosingThePanelAfterTheTargetWasReachedIsAWinAndWritesTheTaskIndex) {
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    hero->_lives = 1;
    play->_hurtFlash = false;
    play->hurtPlayer(false);
    EXPECT_EQ(hero->_lives, 0);
    frames(2);
    ASSERT_TRUE(play->_revivePanelShown);
    // Kills counted before the death (the frozen game cannot meet the task by itself).
    hero->_killsKind52 = 5;
    tapNode(panelButton(1));
    EXPECT_TRUE(play->_runOver);
    EXPECT_TRUE(menuLayer()->_win);
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 5);
    EXPECT_TRUE(prefs->getBoolForKey("isTask3Done", false));
}

// "isFirstRelive" stored false with a power-up owned: a closed panel makes the menu layer offer a
// revive for one power-up, even when none was owned as the layer was built.
TEST_F(GamePlaySceneDeathTest, TheReviveOfferIsBuiltWhenNeededAndTakenOrRunsOut) {
    prefs->setBoolForKey("isFirstRelive", false);
    ASSERT_NE(start(0), nullptr);
    ASSERT_EQ(menuLayer()->_reviveOffer, nullptr);
    prefs->setIntegerForKey("bolus", 2);
    ASSERT_TRUE(untilGrounded());

    fall();
    frames(2);
    tapNode(panelButton(1));
    ASSERT_NE(menuLayer()->_reviveOffer, nullptr);
    EXPECT_TRUE(menuLayer()->_reviveOffer->isVisible());
    EXPECT_FALSE(play->_runOver) << "the offer comes before the result";
    EXPECT_FALSE(menuLayer()->_resultBoard->isVisible());
    EXPECT_TRUE(heroFrozen(3));
    EXPECT_FLOAT_EQ(menuLayer()->_reviveOfferTimer->getPercentage(), 98.5f) << "0.5 percent a frame";

    tapNode(menuLayer()->_reviveOffer);
    EXPECT_FALSE(menuLayer()->_reviveOffer->isVisible());
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
    EXPECT_EQ(hero->_lives, 3);
    EXPECT_TRUE(play->_autoRun);
    EXPECT_EQ(menuLayer()->_reviveOfferTimer->getPercentage(), 100);
    EXPECT_FALSE(heroFrozen(1));
    EXPECT_GT(framesUntilRevived(), 150);

    // A later death opens a new panel; closing it offers again, and the offer runs out.
    fall();
    frames(2);
    ASSERT_TRUE(play->_revivePanelShown);
    EXPECT_EQ(play->_revivePanel->getPosition(), Vec2(0, 0));
    tapNode(panelButton(1));
    ASSERT_TRUE(menuLayer()->_reviveOffer->isVisible());
    EXPECT_EQ(menuLayer()->_reviveOfferTimer->getPercentage(), 100);
    menuLayer()->_reviveOfferTimer->setPercentage(2);
    frames(3);
    EXPECT_TRUE(menuLayer()->_reviveOffer->isVisible());
    EXPECT_FALSE(play->_runOver);
    frames(2);
    EXPECT_FALSE(menuLayer()->_reviveOffer->isVisible());
    EXPECT_TRUE(play->_runOver);
    EXPECT_FALSE(menuLayer()->_win);
    EXPECT_TRUE(menuLayer()->_resultBoard->isVisible());
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
    EXPECT_FALSE(heroFrozen(1));
}

// The revive offer is a board: the game's buttons wait for its answer (the shop under it stays
// shut), and a scene entered again (the shop pushed and popped) keeps the game held behind it.
TEST_F(GamePlaySceneDeathTest, TheGameStaysHeldBehindTheReviveOffer) {
    prefs->setBoolForKey("isFirstRelive", false);
    prefs->setIntegerForKey("bolus", 1);
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    fall();
    frames(2);
    tapNode(panelButton(1));
    ASSERT_TRUE(menuLayer()->_reviveOffer->isVisible());
    tapNode(menuLayer()->_shopButton);
    frame();
    EXPECT_EQ(director->getRunningScene(), scene) << "no shop under the offer";
    // However the scene is left and entered again, the world stays still behind the offer.
    ember::Scene* shop = GameShopScene::createScene();
    ASSERT_NE(shop, nullptr);
    director->pushScene(shop);
    frames(2);
    director->popScene();
    frame();
    ASSERT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(heroFrozen(5));
    EXPECT_TRUE(menuLayer()->_reviveOffer->isVisible());
    // The answer lets the game go on, with its buttons.
    tapNode(menuLayer()->_reviveOffer);
    EXPECT_FALSE(heroFrozen(1));
    EXPECT_TRUE(gameButtonsEnabled());
}

// A scene entered again while the revive panel is up keeps the game held behind the panel too.
TEST_F(GamePlaySceneDeathTest, TheGameStaysHeldBehindTheRevivePanelWhenTheSceneIsEnteredAgain) {
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(untilGrounded());
    fall();
    frames(2);
    ASSERT_TRUE(play->_revivePanelShown);
    ember::Scene* shop = GameShopScene::createScene();
    ASSERT_NE(shop, nullptr);
    director->pushScene(shop);
    frames(2);
    director->popScene();
    frame();
    EXPECT_TRUE(heroFrozen(5));
}

// A guided run's hero revived before his attack lesson: the lesson waits until he is back, and
// then his attack answers it; a lesson up while he is hidden still takes its tap.
TEST_F(GamePlaySceneDeathTest, TheAttackLessonWaitsForARevivedHeroAndTakesItsTap) {
    prefs->setBoolForKey("isGuide", true);
    prefs->setBoolForKey("isPetHava", true);
    ASSERT_NE(start(0), nullptr);
    ASSERT_TRUE(play->_guide);
    ASSERT_TRUE(runUntil([this] { return director->isPaused(); }, 400));
    ASSERT_TRUE(menuLayer()->isTutorialPictureShown(1));
    tap(700, 240);
    ASSERT_FALSE(director->isPaused());
    ASSERT_TRUE(untilGrounded());
    // Just short of the attack lesson, a fall the pet saves him from.
    hero->_distance = 890;
    fall();
    ASSERT_TRUE(play->_autoRun);
    ASSERT_FALSE(hero->isVisible());
    bool lessonOverHiddenHero = false;
    for (int i = 0; i < 400 && !hero->isVisible(); ++i) {
        lessonOverHiddenHero = lessonOverHiddenHero || menuLayer()->isTutorialPictureShown(2);
        if (director->isPaused()) break;
        frame();
    }
    EXPECT_FALSE(lessonOverHiddenHero) << "the lesson came while the revive hid the hero";
    ASSERT_TRUE(runUntil([this] { return director->isPaused(); }, 400));
    ASSERT_TRUE(menuLayer()->isTutorialPictureShown(2));
    tap(100, 240);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(menuLayer()->isTutorialPictureShown(2));

    // The lesson up and the hero hidden: the attack's tap still answers it.
    ASSERT_NE(start(0), nullptr);
    play->_guide = true;
    play->_guidePhase = 2;
    director->pause();
    menuLayer()->showTutorialPicture();
    hero->setVisible(false);
    tap(100, 240);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(menuLayer()->isTutorialPictureShown(2));
}

}  // namespace
