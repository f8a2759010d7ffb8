// The stage chooser: its buttons, the daily gift, the exit toast, the shop and entering a stage.
#include "GameStageLayer.h"

#include <gtest/gtest.h>

#include "GameCoverLayer.h"
#include "GamePlayScene.h"
#include "GameShopScene.h"
#include "GameStartScene.h"
#include "GameTestSupport.h"
#include "ember/core/AffineTransform.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXTiledMap.h"
#include "ember/scene/TransitionFade.h"

namespace {

using ember::EventKeyboard;
using ember::Vec2;
using ember::test::GameTest;

class GameStageLayerTest : public GameTest {
protected:
    // The title scene running, the chooser opened with or without the day's gift.
    GameStageLayer* openChooser(bool giftDue) {
        const int today = GameStageLayer::dayOfYear();
        prefs->setIntegerForKey("preDay", giftDue ? (today + 1) % 366 : today);
        scene = GameStartScene::create();
        if (!scene) return nullptr;
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
        chooser = scene->_stageLayer;
        scene->_coverLayer->_startButton->activate();
        frames(40);
        return chooser;
    }
    int count(const char* key, int defaultValue = 0) { return prefs->getIntegerForKey(key, defaultValue); }
    bool taskShows(int stage) {
        std::string picture = "task" + std::to_string(stage) + ".png";
        return chooser->_taskPicture && chooser->_taskPicture->getParent() == chooser->_taskBoard &&
               chooser->_taskPicture->getTexture() == director->getTextureCache()->addImage(picture);
    }
    // Frames until the fade has handed over to the scene it brought.
    ember::Scene* untilFadeDone() {
        for (int i = 0; i < 60 && dynamic_cast<ember::TransitionFade*>(director->getRunningScene()); ++i)
            frame();
        frame();
        return director->getRunningScene();
    }

    // The item of a panel's menu, by the order in which it was added.
    static ember::Node* panelItem(ember::Node* panel, int index) {
        for (ember::Node* child : panel->getChildren())
            if (auto* menu = dynamic_cast<ember::Menu*>(child))
                return menu->getChildren().at(static_cast<size_t>(index));
        return nullptr;
    }
    // Whether a view point (y down) lies on a node's picture.
    static bool lies(const ember::Node* node, float x, float y) {
        const ember::Rect box = ember::applyAffineTransformToRect(ember::Rect(Vec2::ZERO, node->getContentSize()),
                                                                  node->getNodeToWorldAffineTransform());
        return box.containsPoint(Vec2(x, 480 - y));
    }

    GameStartScene* scene = nullptr;
    GameStageLayer* chooser = nullptr;
};

TEST_F(GameStageLayerTest, TwentyFourButtonsAndTheLastStagePreselected) {
    ASSERT_NE(openChooser(false), nullptr);
    EXPECT_EQ(chooser->getTag(), 159);
    EXPECT_EQ(chooser->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(chooser->isKeypadEnabled());
    EXPECT_FALSE(scene->_coverLayer->_mainMenu->isEnabled());
    EXPECT_FALSE(scene->_coverLayer->isKeypadEnabled());
    for (int i = 0; i < 24; ++i) {
        ASSERT_NE(chooser->_stageButtons[i], nullptr) << i;
        EXPECT_EQ(chooser->_stageButtons[i]->getTag(), i + 1);
        EXPECT_EQ(chooser->_stageButtons[i]->getAnchorPoint(), Vec2(0.5f, 0.1f));
        EXPECT_EQ(chooser->_stageButtons[i]->getParent(), chooser->_stageMenu);
    }
    EXPECT_EQ(chooser->_stageMenu->getChildrenCount(), 27u);  // return, start, shop and the stages
    EXPECT_EQ(chooser->_selectedStage, 24);
    EXPECT_TRUE(taskShows(24));
    EXPECT_EQ(chooser->_taskBoard->getPosition(), chooser->_stageButtons[23]->getPosition() + Vec2(0, 20));
    EXPECT_EQ(chooser->_giftPanel, nullptr);  // the gift was taken today
    EXPECT_TRUE(chooser->_returnButton->isVisible());

    // Selecting moves the board and swaps the task.
    chooser->_stageButtons[4]->activate();
    EXPECT_EQ(chooser->_selectedStage, 5);
    EXPECT_TRUE(taskShows(5));
    EXPECT_EQ(chooser->_taskBoard->getPosition(), chooser->_stageButtons[4]->getPosition() + Vec2(0, 20));

    // Opening again builds the buttons once more, not twice.
    chooser->showStageChooser();
    EXPECT_EQ(chooser->_stageMenu->getChildrenCount(), 27u);
    EXPECT_EQ(chooser->_selectedStage, 24);
}

TEST_F(GameStageLayerTest, TheDailyGiftOncePerDay) {
    prefs->setIntegerForKey("moneyCount", 30000);
    ASSERT_NE(openChooser(true), nullptr);
    ASSERT_NE(chooser->_giftPanel, nullptr);
    ASSERT_NE(chooser->_giftMask, nullptr);
    EXPECT_TRUE(chooser->_giftMask->isVisible());
    EXPECT_EQ(chooser->_giftPanel->getPosition(), Vec2(0, 0));
    EXPECT_FALSE(chooser->_returnButton->isVisible());
    EXPECT_FALSE(chooser->_startButton->isEnabled());
    EXPECT_FALSE(chooser->_shopButton->isEnabled());
    chooser->_stageButtons[2]->activate();  // the stages still react
    EXPECT_EQ(chooser->_selectedStage, 3);

    // Closed without taking: nothing granted, offered again at the next opening.
    chooser->onCloseDailyGift(nullptr);
    EXPECT_EQ(count("moneyCount", 500), 30000);
    EXPECT_TRUE(chooser->_startButton->isEnabled());
    EXPECT_FALSE(chooser->_giftMask->isVisible());
    ember::Node* closed = chooser->_giftPanel;
    chooser->showStageChooser();
    ASSERT_NE(chooser->_giftPanel, closed);

    // Taken by a tap on "sign.png" (view y runs down): a store without items holds 1 + 5 of each.
    frames(20);
    ember::host::RunLoop::main().endTurn();
    ember::host::UserDefaults& store = ember::host::UserDefaults::standardUserDefaults();
    const uint64_t writes = store.writeCount();
    tap(400, 480 - 150);
    // The gift reaches the disk whole, in one write at the end of the tap's turn.
    ember::host::RunLoop::main().endTurn();
    EXPECT_EQ(store.writeCount(), writes + 1);
    const auto onDisk = ember::host::propertyListFromFile(store.storePath());
    ASSERT_TRUE(onDisk);
    for (const auto& [key, value] : {std::pair<const char*, int64_t>{"moneyCount", 110000}, {"bolus", 6},
                                     {"defense", 6}, {"preDay", GameStageLayer::getToday()}})
        EXPECT_TRUE(onDisk->find(key) && onDisk->find(key)->integerValue() == value) << key;
    EXPECT_EQ(count("moneyCount", 500), 110000);
    EXPECT_EQ(count("bolus"), 6);
    EXPECT_EQ(count("defense"), 6);
    EXPECT_EQ(count("preDay"), GameStageLayer::getToday());
    EXPECT_TRUE(chooser->_returnButton->isVisible());
    EXPECT_TRUE(chooser->_returnButton->isEnabled());
    EXPECT_TRUE(chooser->_shopButton->isEnabled());
    frames(20);
    EXPECT_EQ(chooser->_giftPanel->getPosition(), Vec2(0, 500));

    // Not again the same day.
    ember::Node* taken = chooser->_giftPanel;
    chooser->showStageChooser();
    EXPECT_EQ(chooser->_giftPanel, taken);
    EXPECT_EQ(count("moneyCount", 500), 110000);
}

// The day's gift is paid once: a tap on its take button where it is while the panel slides away, or
// a second finger on it in the frame the first lifts, takes nothing more.
TEST_F(GameStageLayerTest, TheGiftTakenIsNotPaidAgainByALaterTapOnItsButton) {
    const struct {
        const char* name;
        int framesLater;
        float x, y;  // the second tap, y down
    } cases[] = {
        {"a tap where the button is 4 frames later", 4, 400, 205},
        {"a second finger in the same frame", 0, 400, 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setIntegerForKey("moneyCount", 30000);
        prefs->deleteValueForKey("bolus");
        prefs->deleteValueForKey("defense");
        ASSERT_NE(openChooser(true), nullptr);
        ASSERT_NE(chooser->_giftPanel, nullptr);
        ember::Node* take = panelItem(chooser->_giftPanel, 1);
        ASSERT_NE(take, nullptr);
        tap(400, 330);
        EXPECT_EQ(count("moneyCount", 500), 110000);
        frames(c.framesLater);
        ASSERT_TRUE(lies(take, c.x, c.y)) << "the take button is there, still drawn";
        tap(c.x, c.y);
        frames(20);
        EXPECT_EQ(count("moneyCount", 500), 110000);
        EXPECT_EQ(count("bolus"), 6);
        EXPECT_EQ(count("defense"), 6);
        EXPECT_EQ(count("preDay"), GameStageLayer::getToday());
        EXPECT_TRUE(chooser->_startButton->isEnabled());
    }
}

// Two of the chooser's buttons in one frame: its first answer wins. Return leaves no stage to
// enter; the shop pushed leaves the chooser under it, and a start after it enters nothing; a start
// leaves no shop to push over its fade.
TEST_F(GameStageLayerTest, TwoButtonsOfTheChooserInOneFrameGiveItsFirstAnswer) {
    enum class After { TITLE, SHOP, STAGE };
    const struct {
        const char* name;
        Vec2 first, second;  // y down
        After after;
    } cases[] = {
        {"return, then start", {50, 80}, {686, 420}, After::TITLE},
        {"the shop, then start", {510, 420}, {686, 420}, After::SHOP},
        {"start, then the shop", {686, 420}, {510, 420}, After::STAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openChooser(false), nullptr);
        tap(c.first.x, c.first.y);
        tap(c.second.x, c.second.y);
        frames(60);
        ember::Scene* running = director->getRunningScene();
        EXPECT_EQ(director->getScenesStack().size(), c.after == After::SHOP ? 2u : 1u);
        EXPECT_EQ(running == scene, c.after == After::TITLE);
        EXPECT_EQ(running->getChildByTag(GameShopScene::kTag) != nullptr, c.after == After::SHOP);
        EXPECT_EQ(dynamic_cast<GamePlayScene*>(running->getChildByTag(GamePlayScene::kTag)) != nullptr,
                  c.after == After::STAGE);
        if (c.after == After::TITLE) {
            EXPECT_EQ(chooser->getPositionX(), 800);
        }
        // Back to one scene for the next case.
        while (director->getScenesStack().size() > 1) {
            director->popScene();
            frame();
        }
    }
}

TEST_F(GameStageLayerTest, TheBackKeyShowsOneExitToast) {
    ASSERT_NE(openChooser(false), nullptr);
    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_ENTER, nullptr);
    EXPECT_EQ(chooser->_exitToast, nullptr);
    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    ASSERT_NE(chooser->_exitToast, nullptr);
    ember::Node* first = chooser->_exitToast;
    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    EXPECT_EQ(chooser->_exitToast, first);
    frames(20);
    EXPECT_EQ(first->getPosition(), Vec2(0, 0));
    tap(497, 480 - 197);  // cancel
    EXPECT_FALSE(chooser->_exitToastShown);
    frames(20);
    EXPECT_EQ(first->getPosition(), Vec2(0, 500));
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());

    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    EXPECT_NE(chooser->_exitToast, first);  // a new one
    frames(20);
    tap(293, 480 - 197);  // sure
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
}

// The back key closes the day's gift (nothing granted) rather than hide a question behind it; the
// question then drawn is above the gift's panel and mask, and while it is up nothing under it
// answers. Once answered its buttons are done, though it still slides away.
TEST_F(GameStageLayerTest, TheBackKeyClosesTheGiftAndTheQuestionOnTopIsModal) {
    prefs->setIntegerForKey("moneyCount", 30000);
    ASSERT_NE(openChooser(true), nullptr);
    ASSERT_TRUE(chooser->_giftMask && chooser->_giftMask->isVisible());
    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    EXPECT_EQ(chooser->_exitToast, nullptr);
    EXPECT_FALSE(chooser->_giftMask->isVisible());
    EXPECT_TRUE(chooser->_startButton->isEnabled());
    EXPECT_EQ(count("moneyCount", 500), 30000);

    chooser->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, nullptr);
    ASSERT_NE(chooser->_exitToast, nullptr);
    EXPECT_GT(chooser->_exitToast->getLocalZOrder(), chooser->_giftMask->getLocalZOrder());
    EXPECT_GT(chooser->_exitToast->getLocalZOrder(), chooser->_giftPanel->getLocalZOrder());
    frames(20);
    const Vec2 stage = chooser->_stageButtons[2]->getPosition();
    tap(stage.x, 480 - stage.y);
    EXPECT_EQ(chooser->_selectedStage, 24);
    tap(686, 480 - 60);  // start
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    tap(50, 480 - 400);  // return
    frames(40);
    EXPECT_EQ(chooser->getPosition(), Vec2(0, 0));

    tap(497, 480 - 197);  // cancel
    tap(293, 480 - 197);  // the sure of the question on its way out
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    frames(20);
    tap(stage.x, 480 - stage.y);
    EXPECT_EQ(chooser->_selectedStage, 3);
}

// A quick double tap on start enters the stage once: the guided first run is not lost to a second
// build of the stage.
TEST_F(GameStageLayerTest, ADoubleTapOnStartEntersTheGuidedFirstRunOnce) {
    prefs->setBoolForKey("isGuide", true);
    ASSERT_NE(openChooser(false), nullptr);
    chooser->_stageButtons[0]->activate();
    tap(686, 480 - 60);
    tap(686, 480 - 60);
    frame();
    auto* play = dynamic_cast<GamePlayScene*>(untilFadeDone()->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->_stage, 0);
    EXPECT_TRUE(play->_guide);
}

TEST_F(GameStageLayerTest, TheShopIsPushedOverTheChooserAndReturnGivesTheTitleItsMenuBack) {
    ASSERT_NE(openChooser(false), nullptr);
    chooser->_shopButton->activate();
    frame();
    ember::Scene* shopScene = director->getRunningScene();
    ASSERT_NE(shopScene, scene);
    auto* shop = dynamic_cast<GameShopScene*>(shopScene->getChildByTag(1001));
    ASSERT_NE(shop, nullptr);
    shop->_returnButton->activate();
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(chooser->getPosition(), Vec2(0, 0));
    EXPECT_EQ(chooser->_selectedStage, 24);

    tap(50, 480 - 400);  // return
    frames(40);
    EXPECT_EQ(chooser->getPosition(), Vec2(800, 0));
    EXPECT_TRUE(scene->_coverLayer->_mainMenu->isEnabled());
    EXPECT_TRUE(scene->_coverLayer->isKeypadEnabled());
    EXPECT_FALSE(chooser->isKeypadEnabled());
}

TEST_F(GameStageLayerTest, StartEntersTheStageAfterTheFadeAndTheSecondStageGivesItsGiftFirst) {
    prefs->setIntegerForKey("moneyCount", 30000);
    prefs->setBoolForKey("relive", false);
    ASSERT_NE(openChooser(false), nullptr);
    chooser->_stageButtons[1]->activate();
    chooser->_startButton->activate();
    EXPECT_TRUE(prefs->getBoolForKey("relive", false));
    EXPECT_EQ(count("moneyCount", 500), 31500);
    EXPECT_EQ(count("bolus"), 3);
    EXPECT_EQ(count("defense"), 3);
    EXPECT_TRUE(prefs->getBoolForKey("gameKey", false));
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);  // not entered yet

    prefs->setBoolForKey("relive", false);
    tap(686, 480 - 60);  // start again
    EXPECT_TRUE(prefs->getBoolForKey("relive", false));
    frame();
    EXPECT_NE(dynamic_cast<ember::TransitionFade*>(director->getRunningScene()), nullptr);
    ember::Scene* entered = untilFadeDone();
    auto* play = dynamic_cast<GamePlayScene*>(entered->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->_stage, 1);
    EXPECT_EQ(count("moneyCount", 500), 31500);
}

// A chooser whose map holds fewer stages than buttons: nothing is selected, so start waits.
TEST_F(GameStageLayerTest, StartWithNoStageSelectedIsIgnored) {
    ASSERT_NE(openChooser(false), nullptr);
    ember::TMXTiledMap* few = ember::TMXTiledMap::createWithXML(
        "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"25\" height=\"15\" "
        "tilewidth=\"32\" tileheight=\"32\">\n <objectgroup name=\"task\">\n"
        "  <object id=\"1\" x=\"100\" y=\"300\"/>\n  <object id=\"2\" x=\"200\" y=\"300\"/>\n"
        "  <object id=\"3\" x=\"300\" y=\"300\"/>\n </objectgroup>\n</map>\n",
        "");
    ASSERT_NE(few, nullptr);
    // A new chooser, as the title scene builds one, on the smaller map.
    auto* fresh = GameStageLayer::create();
    ASSERT_NE(fresh, nullptr);
    fresh->removeChild(fresh->_stageMap, true);
    fresh->_stageMap = few;
    fresh->addChild(few, -1);
    scene->addChild(fresh);
    fresh->showStageChooser();
    EXPECT_EQ(fresh->_stageMenu->getChildrenCount(), 6u);
    EXPECT_EQ(fresh->_selectedStage, 0);
    prefs->setBoolForKey("relive", false);
    fresh->_startButton->activate();
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_FALSE(prefs->getBoolForKey("relive", false));

    fresh->_stageButtons[2]->activate();
    EXPECT_EQ(fresh->_selectedStage, 3);
    fresh->_startButton->activate();
    frame();
    EXPECT_NE(dynamic_cast<ember::TransitionFade*>(director->getRunningScene()), nullptr);
    auto* play = dynamic_cast<GamePlayScene*>(untilFadeDone()->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->_stage, 2);
}

}  // namespace
