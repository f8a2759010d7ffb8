// The title scene: its two layers, the kept scene of the launch, and the way from the title into a stage.
#include "GameStartScene.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "GameCoverLayer.h"
#include "GameMoreMoneyLayer.h"
#include "GamePlayScene.h"
#include "GameShopScene.h"
#include "GameStageLayer.h"
#include "GameTestSupport.h"
#include "ember/loop/Director.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/TransitionFade.h"

namespace {

using ember::Vec2;
using ember::test::GameTest;

class GameStartSceneTest : public GameTest {
protected:
    void TearDown() override {
        GameStartScene::purgeSharedScene();
        GameTest::TearDown();
    }
};

TEST_F(GameStartSceneTest, TheTitleLiesUnderTheChooserWhichWaitsOffScreen) {
    GameStartScene* scene = GameStartScene::create();
    ASSERT_NE(scene, nullptr);
    // The title first (drawn under the chooser), then the chooser; both children of the scene.
    const auto& children = scene->getChildren();
    ASSERT_EQ(scene->_coverLayer->getParent(), scene);
    ASSERT_EQ(scene->_stageLayer->getParent(), scene);
    EXPECT_LT(children.getIndex(scene->_coverLayer), children.getIndex(scene->_stageLayer));
    EXPECT_LT(scene->_coverLayer->getOrderOfArrival(), scene->_stageLayer->getOrderOfArrival());
    EXPECT_EQ(scene->_coverLayer->getLocalZOrder(), 0);
    EXPECT_EQ(scene->_stageLayer->getLocalZOrder(), 0);
    EXPECT_EQ(scene->_stageLayer->getPosition(), Vec2(800, 0));
    EXPECT_EQ(scene->_coverLayer->getStartScene(), scene);
    EXPECT_EQ(scene->_stageLayer->getStartScene(), scene);
    director->runWithScene(scene);
    frame();
    // A kept scene let go before it ever ran leaves nothing behind (the leak check sees it).
    ASSERT_NE(GameStartScene::getSharedScene(), nullptr);
    GameStartScene::purgeSharedScene();
}

TEST_F(GameStartSceneTest, TheKeptSceneOutlivesTheReplaceAndIsBuiltAnewAfterIt) {
    GameStartScene* kept = GameStartScene::getSharedScene();
    ASSERT_NE(kept, nullptr);
    kept->retain();  // the test's own, to look at it after it has been let go
    EXPECT_EQ(GameStartScene::getSharedScene(), kept);
    director->runWithScene(kept);
    frames(2);
    EXPECT_EQ(GameStartScene::getSharedScene(), kept);

    // A stage replaces the title and the pool drains: the kept pointer still holds its reference.
    director->replaceScene(ember::Scene::create());
    frames(3);
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    EXPECT_EQ(kept->_stageLayer->getTag(), 159);
    GameStartScene* next = GameStartScene::getSharedScene();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, kept);
    EXPECT_EQ(kept->getReferenceCount(), 1u);  // only the test's
    kept->release();
    director->replaceScene(next);
    frames(2);
    EXPECT_EQ(next->_stageLayer->getPosition(), Vec2(800, 0));
    EXPECT_EQ(GameStartScene::getSharedScene(), next);
}

// Title, chooser with the day's gift, the shop with its coin panel, and the start of a stage, by taps
// as a player would go; each screen is written as a picture (half size, to stay cheap) for a look.
class GameScreensTest : public ember::test::HeadlessDirectorTest {
protected:
    GameScreensTest() : HeadlessDirectorTest(400, 240) {}
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view->setDesignResolutionSize(800, 480, ember::GLView::ResolutionPolicy::STRETCH);
        director->setAnimationInterval(1.0f / 60);
        ember::test::useGameResources();
        prefs->setBoolForKey("isSoundOn", false);
        prefs->setBoolForKey("isGuide", false);
        folder = std::string(EMBER_BINARY_DIR) + "/test-output";
        mkdir(folder.c_str(), 0755);
    }
    void TearDown() override {
        GameStartScene::purgeSharedScene();
        HeadlessDirectorTest::TearDown();
        ember::FileUtils::destroyInstance();
    }
    // A tap at a design point (y up).
    void tap(float x, float y) {
        view->touchBegan(++touch, x / 2, (480 - y) / 2);
        view->touchEnded(touch, x / 2, (480 - y) / 2);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    void shot(const char* name) { EXPECT_TRUE(view->writePNG(folder + "/" + name + ".png")) << name; }
    int coins() { return prefs->getIntegerForKey("moneyCount", 500); }

    ember::test::ScopedPreferences prefs;
    std::string folder;
    intptr_t touch = 0;
};

TEST_F(GameScreensTest, FromTheTitleThroughTheChooserAndTheShopIntoAStage) {
    prefs->setIntegerForKey("moneyCount", 30000);
    prefs->setIntegerForKey("preDay", (GameStageLayer::dayOfYear() + 1) % 366);
    GameStartScene* title = GameStartScene::getSharedScene();
    ASSERT_NE(title, nullptr);
    director->runWithScene(title);
    frames(2);
    shot("title");

    tap(120, 140);  // start
    frames(35);
    EXPECT_EQ(title->_stageLayer->getPosition(), Vec2(0, 0));
    shot("chooser-gift");
    tap(400, 150);  // take the gift
    EXPECT_EQ(coins(), 110000);
    frames(15);
    shot("chooser");

    tap(510, 60);  // the shop
    frame();
    auto* shop = dynamic_cast<GameShopScene*>(director->getRunningScene()->getChildByTag(1001));
    ASSERT_NE(shop, nullptr);
    frame();
    shot("shop");
    tap(675, 240);  // the bolus's buy button, then the detail's
    frames(15);
    tap(400, 150);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 7);
    EXPECT_EQ(coins(), 100000);
    frames(15);     // the detail's close button lies over the coin button until it has gone
    tap(670, 402);  // coin packs
    frames(15);
    shot("coin-panel");
    tap(400, 145);
    EXPECT_EQ(coins(), 160000);
    tap(641, 410);
    frames(15);
    tap(20, 460);  // back to the chooser
    frame();
    EXPECT_EQ(director->getRunningScene(), title);

    tap(686, 60);  // stage 24, after the fade
    frame();
    EXPECT_NE(dynamic_cast<ember::TransitionFade*>(director->getRunningScene()), nullptr);
    for (int i = 0; i < 60 && dynamic_cast<ember::TransitionFade*>(director->getRunningScene()); ++i) frame();
    frame();
    auto* play =
        dynamic_cast<GamePlayScene*>(director->getRunningScene()->getChildByTag(GamePlayScene::kTag));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->_stage, 23);
}

}  // namespace
