// The coin panel: its packs, in the shop and under any other parent.
#include "GameMoreMoneyLayer.h"

#include <gtest/gtest.h>

#include <climits>

#include "GameArt.h"
#include "GameShopScene.h"
#include "GameTestSupport.h"
#include "ember/loop/Director.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Layer.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Scene.h"

namespace {

using ember::Vec2;
using ember::test::GameTest;

class GameMoreMoneyLayerTest : public GameTest {
protected:
    // A shop running as the only scene.
    GameShopScene* runShop() {
        GameArt::addSheet("highlight.plist");
        ember::Scene* scene = GameShopScene::createScene();
        if (!scene) return nullptr;
        director->runWithScene(scene);
        frame();
        return static_cast<GameShopScene*>(scene->getChildByTag(GameShopScene::kTag));
    }
    int coins() { return prefs->getIntegerForKey("moneyCount", 500); }
};

TEST_F(GameMoreMoneyLayerTest, InTheShopAPackAddsItsCoinsAndTheCountersFollowAtOnce) {
    GameShopScene* shop = runShop();
    ASSERT_NE(shop, nullptr);
    GameMoreMoneyLayer* panel = shop->_coinPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPosition(), Vec2(800, 0));
    EXPECT_EQ(panel->_closeButton->getPosition(), Vec2(641, 410));
    const Vec2 packs[] = {{245, 145}, {400, 145}, {555, 145}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(panel->_packButtons[i], nullptr);
        EXPECT_EQ(panel->_packButtons[i]->getPosition(), packs[i]);
        EXPECT_EQ(panel->_packButtons[i]->getParent(), panel->_menu);
    }
    EXPECT_EQ(panel->getParent(), shop);
    EXPECT_EQ(panel->getLocalZOrder(), 99);
    EXPECT_EQ(panel->getShop(), shop);

    // The coin button slides it in and disables the shop menu.
    shop->_moreMoneyButton->activate();
    EXPECT_FALSE(shop->_shopMenu->isEnabled());
    frames(20);
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0));

    // A fresh store: 500 + 25000 after the first pack, chosen by a tap (view y runs down).
    tap(245, 480 - 145);
    EXPECT_EQ(coins(), 25500);
    EXPECT_EQ(shop->_coinLabel->getString(), "25500");
    // The 100000 pack twice.
    panel->_packButtons[2]->activate();
    panel->_packButtons[2]->activate();
    EXPECT_EQ(coins(), 225500);
    panel->_packButtons[1]->activate();
    EXPECT_EQ(coins(), 285500);
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0));  // it stays open

    // Closing slides it out and gives the shop its menu back.
    panel->_closeButton->activate();
    EXPECT_TRUE(shop->_shopMenu->isEnabled());
    frames(20);
    EXPECT_EQ(panel->getPosition(), Vec2(800, 0));
}

// Closed, the panel still slides away over the shop: a pack tapped in the same frame as the close,
// or where it is a few frames later, adds nothing; opened again, the packs add again.
TEST_F(GameMoreMoneyLayerTest, OnceClosedItsPacksAddNothing) {
    GameShopScene* shop = runShop();
    ASSERT_NE(shop, nullptr);
    GameMoreMoneyLayer* panel = shop->_coinPanel;
    tap(670, 480 - 402);  // the shop's coin button
    frames(20);
    ASSERT_EQ(panel->getPosition(), Vec2(0, 0));
    tap(641, 480 - 410);  // close
    tap(245, 480 - 145);  // a pack, in the same frame
    EXPECT_EQ(coins(), 500);
    frames(4);
    const float x = panel->getPositionX();
    ASSERT_LT(x, 600) << "the pack is still on the screen";
    tap(245 + x, 480 - 145);
    EXPECT_EQ(coins(), 500);
    frames(20);
    EXPECT_TRUE(shop->_shopMenu->isEnabled());
    tap(670, 480 - 402);
    frames(20);
    tap(245, 480 - 145);
    EXPECT_EQ(coins(), 25500);
}

TEST_F(GameMoreMoneyLayerTest, ClosedWhileSlidingInItEndsOutsideTheScreen) {
    GameShopScene* shop = runShop();
    ASSERT_NE(shop, nullptr);
    GameMoreMoneyLayer* panel = shop->_coinPanel;
    panel->showPanel();
    frames(6);
    const float halfway = panel->getPositionX();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 800);
    panel->_closeButton->activate();
    frames(20);
    EXPECT_EQ(panel->getPosition(), Vec2(800, 0));
    // And opened again while sliding out, it ends on the screen.
    panel->showPanel();
    frames(6);
    panel->_closeButton->activate();
    frames(3);
    panel->showPanel();
    frames(20);
    EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
}

TEST_F(GameMoreMoneyLayerTest, CoinsAreHeldAtTheLargestIntAndAParentThatIsNoShopIsLeftAlone) {
    prefs->setIntegerForKey("moneyCount", INT_MAX - 1000);
    GameMoreMoneyLayer* panel = GameMoreMoneyLayer::create();
    ASSERT_NE(panel, nullptr);
    panel->grantCoinPack(2);
    EXPECT_EQ(coins(), INT_MAX);
    panel->grantCoinPack(0);
    EXPECT_EQ(coins(), INT_MAX);
    panel->grantCoinPack(3);  // no such pack
    panel->grantCoinPack(-1);
    EXPECT_EQ(coins(), INT_MAX);

    // Neither the play menu layer's tag nor a shop: the panel must not take it for one.
    ember::Scene* scene = ember::Scene::create();
    director->runWithScene(scene);
    frame();
    for (int tag : {4, 1001, 7}) {
        ember::Layer* parent = ember::Layer::create();
        ASSERT_NE(parent, nullptr);
        parent->setTag(tag);
        scene->addChild(parent);
        GameMoreMoneyLayer* panel = GameMoreMoneyLayer::create();
        ASSERT_NE(panel, nullptr);
        parent->addChild(panel, 1001);
        EXPECT_EQ(panel->getShop(), nullptr);
        prefs->setIntegerForKey("moneyCount", 1000);
        panel->showPanel();
        panel->_packButtons[0]->activate();
        EXPECT_EQ(coins(), 26000);
        panel->_closeButton->activate();
        frames(15);
        EXPECT_EQ(panel->getPosition(), Vec2(800, 0));
    }
}

}  // namespace
