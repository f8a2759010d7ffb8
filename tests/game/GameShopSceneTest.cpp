// The shop: buying for coins, the not-enough-coins toast, the treasure box and the pet.
#include "GameShopScene.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "GameArt.h"
#include "GameMoreMoneyLayer.h"
#include "GameRandom.h"
#include "GameTestSupport.h"
#include "ember/core/AffineTransform.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"

namespace {

using ember::Vec2;
using ember::test::GameTest;

class GameShopSceneTest : public GameTest {
protected:
    // The shop pushed over a plain scene, as the stage chooser pushes it.
    GameShopScene* pushShop() {
        GameArt::addSheet("highlight.plist");
        base = ember::Scene::create();
        if (director->getRunningScene())
            director->replaceScene(base);
        else
            director->runWithScene(base);
        frame();
        ember::Scene* scene = GameShopScene::createScene();
        if (!scene) return nullptr;
        director->pushScene(scene);
        frame();
        shop = static_cast<GameShopScene*>(scene->getChildByTag(GameShopScene::kTag));
        return shop;
    }
    // Opens the item's detail with its buy button and buys from there.
    void buy(int index) {
        shop->_buyButtons[index]->activate();
        shop->buyItem(index);
    }
    int count(const char* key, int defaultValue = 0) { return prefs->getIntegerForKey(key, defaultValue); }
    int coins() { return count("moneyCount", 500); }
    bool buttonsEnabled() {
        bool all = shop->_returnButton->isEnabled() && shop->_moreMoneyButton->isEnabled();
        for (auto* b : shop->_buyButtons) all = all && b->isEnabled();
        return all;
    }

    // The centre of a node, in view points (y down).
    static Vec2 viewCentre(const ember::Node* node) {
        const ember::Size size = node->getContentSize();
        const Vec2 centre = ember::applyAffineTransformToPoint(Vec2(size.width / 2, size.height / 2),
                                                               node->getNodeToWorldAffineTransform());
        return Vec2(centre.x, 480 - centre.y);
    }
    // The detail's buy button, the second item of its menu.
    ember::Node* detailBuyButton() const {
        for (ember::Node* child : shop->_itemDetail->getChildren())
            if (auto* menu = dynamic_cast<ember::Menu*>(child)) return menu->getChildren().at(1);
        return nullptr;
    }

    ember::Scene* base = nullptr;
    GameShopScene* shop = nullptr;
};

TEST_F(GameShopSceneTest, TheShopShowsItsButtonsAndCountersAndReturnPopsIt) {
    prefs->setIntegerForKey("moneyCount", 30000);
    prefs->setIntegerForKey("bolus", 4);
    prefs->setIntegerForKey("defense", 7);
    ASSERT_NE(pushShop(), nullptr);
    EXPECT_EQ(shop->getTag(), 1001);
    EXPECT_EQ(shop->_returnButton->getPosition(), Vec2(0, 480));
    EXPECT_EQ(shop->_returnButton->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(shop->_moreMoneyButton->getPosition(), Vec2(670, 402));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shop->_buyButtons[i]->getPosition(), Vec2(675, 328 - 88 * i));
        EXPECT_EQ(shop->_buyButtons[i]->getParent(), shop->_shopMenu);
    }
    EXPECT_EQ(shop->_ownedMark->getParent(), shop->_buyButtons[3]);
    EXPECT_FALSE(shop->_ownedMark->isVisible());
    EXPECT_EQ(shop->_bolusLabel->getString(), "4");
    EXPECT_EQ(shop->_defenseLabel->getString(), "7");
    EXPECT_EQ(shop->_coinLabel->getString(), "30000");
    EXPECT_FALSE(shop->_boxNode->isVisible());
    EXPECT_FALSE(shop->_resultPanel->isVisible());
    EXPECT_EQ(shop->_moneyToast->getPosition(), Vec2(0, 500));
    EXPECT_EQ(shop->_coinPanel->getPosition(), Vec2(800, 0));

    tap(20, 20);  // the return button in the top-left corner
    frames(2);
    EXPECT_EQ(director->getRunningScene(), base);
}

// A quick double tap on return leaves the shop once: the scene under it stays.
TEST_F(GameShopSceneTest, AQuickDoubleTapOnReturnLeavesTheShopOnce) {
    GameArt::addSheet("highlight.plist");
    ember::Scene* under = ember::Scene::create();
    director->runWithScene(under);
    frame();
    base = ember::Scene::create();
    director->pushScene(base);
    frame();
    ember::Scene* scene = GameShopScene::createScene();
    ASSERT_NE(scene, nullptr);
    director->pushScene(scene);
    frame();
    tap(20, 20);
    tap(20, 20);
    frames(2);
    EXPECT_EQ(director->getRunningScene(), base);
}

TEST_F(GameShopSceneTest, BuyingABolusTakesItsPriceAndTheCounterFollows) {
    prefs->setIntegerForKey("moneyCount", 30000);
    prefs->setIntegerForKey("bolus", 1);
    ASSERT_NE(pushShop(), nullptr);
    shop->_buyButtons[1]->activate();
    ASSERT_NE(shop->_itemDetail, nullptr);
    EXPECT_FALSE(buttonsEnabled());
    frames(20);
    EXPECT_EQ(shop->_itemDetail->getPosition(), Vec2(0, 0));
    // The detail's buy button, by a tap (view y runs down).
    tap(400, 480 - 150);
    EXPECT_EQ(count("bolus"), 2);
    EXPECT_EQ(coins(), 20000);
    EXPECT_TRUE(buttonsEnabled());
    frame();
    EXPECT_EQ(shop->_bolusLabel->getString(), "2");
    EXPECT_EQ(shop->_coinLabel->getString(), "20000");
    frames(20);
    EXPECT_EQ(shop->_itemDetail->getPosition(), Vec2(0, 500));

    // Exactly the price goes through and leaves nothing.
    prefs->setIntegerForKey("moneyCount", 10000);
    buy(2);
    EXPECT_EQ(count("defense"), 1);
    EXPECT_EQ(coins(), 0);
}

TEST_F(GameShopSceneTest, TooFewCoinsShowTheToastWhoseSureOpensTheCoinPanel) {
    ASSERT_NE(pushShop(), nullptr);  // a store without coins holds 500
    buy(1);
    EXPECT_EQ(count("bolus"), 0);
    EXPECT_EQ(coins(), 500);
    EXPECT_FALSE(buttonsEnabled());
    frames(20);
    EXPECT_EQ(shop->_moneyToast->getPosition(), Vec2(0, 0));
    shop->onNotEnoughMoneyChoice(true);
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_FALSE(shop->_shopMenu->isEnabled());
    frames(20);
    EXPECT_EQ(shop->_moneyToast->getPosition(), Vec2(0, 500));
    EXPECT_EQ(shop->_coinPanel->getPosition(), Vec2(0, 0));
    shop->_coinPanel->_closeButton->activate();
    EXPECT_TRUE(shop->_shopMenu->isEnabled());
}

TEST_F(GameShopSceneTest, TheFirstBoxPaysTenThousandAndBlocksTheShopWhileItOpens) {
    prefs->setIntegerForKey("moneyCount", 20000);
    ASSERT_NE(pushShop(), nullptr);
    buy(0);
    // The price and the prize are taken and given at once; the box shows the prize 2 s later.
    EXPECT_EQ(coins(), 20000);
    EXPECT_FALSE(prefs->getBoolForKey("isFirstBox", true));
    EXPECT_TRUE(shop->_boxNode->isVisible());
    // The return button does nothing while the box opens.
    shop->_returnButton->activate();
    shop->_buyButtons[1]->activate();
    frames(60);
    EXPECT_EQ(director->getRunningScene(), shop->getParent());
    EXPECT_EQ(count("bolus"), 0);
    // The counters keep the prize a surprise until the box shows it.
    EXPECT_EQ(shop->_coinLabel->getString(), "10000");
    frames(80);
    EXPECT_FALSE(shop->_boxNode->isVisible());
    ASSERT_TRUE(shop->_resultPanel->isVisible());
    EXPECT_EQ(coins(), 20000);
    EXPECT_EQ(shop->_coinLabel->getString(), "20000");
    ASSERT_NE(shop->_prizePicture, nullptr);
    EXPECT_EQ(shop->_prizePicture->getPosition(), Vec2(400, 215));
    shop->_resultSureButton->activate();
    frames(30);
    EXPECT_FALSE(shop->_resultPanel->isVisible());
    EXPECT_EQ(shop->_coinLabel->getString(), "20000");

    // From the second box on, the draw decides; the prize picture is replaced.
    GameRandom::seed(3);
    const int draw = GameRandom::next() % 100;
    GameRandom::seed(3);
    const int bolus = count("bolus"), defense = count("defense"), before = coins();
    buy(0);
    const int outcome = GameShopScene::boxOutcomeForDraw(draw);
    const int prizes[5] = {0, 0, 12000, 10000, 8000};
    EXPECT_EQ(count("bolus"), bolus + (outcome == 0));
    EXPECT_EQ(count("defense"), defense + (outcome == 1));
    EXPECT_EQ(coins(), before - 10000 + prizes[outcome]);
    frames(10);
    EXPECT_EQ(shop->_bolusLabel->getString(), std::to_string(bolus));
    EXPECT_EQ(shop->_defenseLabel->getString(), std::to_string(defense));
    EXPECT_EQ(shop->_coinLabel->getString(), std::to_string(before - 10000));
    frames(120);
    ASSERT_TRUE(shop->_resultPanel->isVisible());
    EXPECT_EQ(shop->_bolusLabel->getString(), std::to_string(count("bolus")));
    EXPECT_EQ(shop->_defenseLabel->getString(), std::to_string(count("defense")));
    EXPECT_EQ(shop->_coinLabel->getString(), std::to_string(coins()));
    EXPECT_EQ(shop->_prizePicture->getTexture(),
              director->getTextureCache()->addImage("boxTool" + std::to_string(outcome + 1) + ".png"));
    EXPECT_EQ(coins(), before - 10000 + prizes[outcome]) << "the prize shown is not given again";
    EXPECT_EQ(shop->_resultPanel->getChildrenCount(), 3u);  // board, menu, one prize
}

// Every purchase is paid once and given once: a second tap on the detail's buy, where the button is
// as the answered detail slides away or with a second finger in the same frame, buys nothing.
TEST_F(GameShopSceneTest, ASecondTapOnTheBuyOfAnAnsweredDetailBuysNothing) {
    const struct {
        const char* name;
        int item, framesLater;
        int coins, bolus;  // once the box has shown its prize
    } cases[] = {
        {"the box, 8 frames later", GameShopScene::kBoxItem, 8, 110000, 0},
        {"the box, 4 frames later", GameShopScene::kBoxItem, 4, 110000, 0},
        {"the box, a second finger in the same frame", GameShopScene::kBoxItem, 0, 110000, 0},
        {"a power-up, 4 frames later", GameShopScene::kBolusItem, 4, 100000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->setIntegerForKey("moneyCount", 110000);
        prefs->deleteValueForKey("bolus");
        prefs->deleteValueForKey("isFirstBox");
        ASSERT_NE(pushShop(), nullptr);
        tap(675, 480 - (328 - 88 * c.item));  // the item's row
        frames(20);
        ASSERT_NE(shop->_itemDetail, nullptr);
        ember::Node* buy = detailBuyButton();
        ASSERT_NE(buy, nullptr);
        tap(400, 330);
        frames(c.framesLater);
        const Vec2 where = viewCentre(buy);
        ASSERT_GT(where.y, 0) << "the button is still on the screen";
        tap(where.x, where.y);
        frames(150);
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(count("bolus"), c.bolus);
        if (c.item == GameShopScene::kBoxItem) {
            EXPECT_TRUE(shop->_resultPanel->isVisible()) << "the prize is shown";
            EXPECT_EQ(shop->_resultPanel->getChildrenCount(), 3u);  // board, menu, one prize
        }
    }
}

// The box's price and its prize reach the store in one write; the prize shows 2 s later. The app
// ended in the background while the box opens loses neither: the next launch has the prize.
TEST_F(GameShopSceneTest, TheBoxsPriceAndPrizeReachTheStoreTogetherAndOutliveTheAppsEnd) {
    prefs->setIntegerForKey("moneyCount", 110000);
    ASSERT_NE(pushShop(), nullptr);
    tap(675, 480 - 328);
    frames(20);
    ember::host::RunLoop::main().endTurn();
    ember::host::UserDefaults& store = ember::host::UserDefaults::standardUserDefaults();
    const uint64_t writes = store.writeCount();
    tap(400, 330);
    ember::host::RunLoop::main().endTurn();
    EXPECT_EQ(store.writeCount(), writes + 1);
    const auto onDisk = ember::host::propertyListFromFile(store.storePath());
    ASSERT_TRUE(onDisk);
    const ember::host::PlistObject* savedCoins = onDisk->find("moneyCount");
    const ember::host::PlistObject* savedFirstBox = onDisk->find("isFirstBox");
    EXPECT_TRUE(savedCoins && savedCoins->integerValue() == 110000) << "the price and the first box's 10000";
    EXPECT_TRUE(savedFirstBox && !savedFirstBox->boolValue());

    // The box opens for 2 s; halfway the system ends the app in the background.
    frames(60);
    EXPECT_TRUE(shop->_boxNode->isVisible());
    EXPECT_FALSE(shop->_resultPanel->isVisible());
    endInBackgroundAndRelaunch();
    EXPECT_EQ(coins(), 110000);
    EXPECT_FALSE(prefs->getBoolForKey("isFirstBox", true));
    GameArt::addSheet("highlight.plist");
    ember::Scene* again = GameShopScene::createScene();
    ASSERT_NE(again, nullptr);
    director->runWithScene(again);
    frame();
    auto* relaunched = static_cast<GameShopScene*>(again->getChildByTag(GameShopScene::kTag));
    EXPECT_EQ(relaunched->_coinLabel->getString(), "110000");
}

TEST(GameShopScene, TheDrawFollowsTheChanceTable) {
    const struct {
        int draw, outcome;
    } cases[] = {{0, 0}, {39, 0}, {40, 1}, {79, 1}, {80, 4}, {84, 4}, {85, 3}, {89, 3}, {90, 2}, {99, 2}};
    for (const auto& c : cases) EXPECT_EQ(GameShopScene::boxOutcomeForDraw(c.draw), c.outcome) << c.draw;
}

TEST_F(GameShopSceneTest, ThePetIsBoughtOnce) {
    prefs->setIntegerForKey("moneyCount", 450000);
    ASSERT_NE(pushShop(), nullptr);
    buy(3);
    EXPECT_TRUE(prefs->getBoolForKey("isPetHava", false));
    EXPECT_EQ(coins(), 250000);
    frame();
    EXPECT_FALSE(shop->_buyButtons[3]->isEnabled());
    EXPECT_TRUE(shop->_ownedMark->isVisible());
    // Enabled again by another panel, the next frame disables it; a second buy takes nothing.
    shop->setButtonsEnabled(true);
    shop->buyItem(3);
    EXPECT_EQ(coins(), 250000);
    frame();
    EXPECT_FALSE(shop->_buyButtons[3]->isEnabled());
}

}  // namespace
