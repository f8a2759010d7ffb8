/*
 * Runs the coin pack panel, which waits off to the right and slides over its parent. showPanel
 * brings it in and opens its answer; the close button takes that answer and slides it out, while
 * pack buttons only ask whether it is still open. Coins go straight to the stored preferences, and
 * a shop as parent also gets its display refreshed and, on closing, its menu enabled.
 */
#include "GameMoreMoneyLayer.h"

#include <new>

#include "GameBuild.h"
#include "GamePreferences.h"
#include "GameShopScene.h"
#include "GameSlide.h"
#include "GameSound.h"
#include "ember/core/Log.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/Sprite.h"

using namespace ember;

namespace {

const Vec2 kPackPositions[GameMoreMoneyLayer::kPackCount] = {{245, 145}, {400, 145}, {555, 145}};

}  // namespace

GameMoreMoneyLayer* GameMoreMoneyLayer::create() {
    return GameBuild::create(new (std::nothrow) GameMoreMoneyLayer(), &GameMoreMoneyLayer::init);
}

bool GameMoreMoneyLayer::init() {
    if (!Layer::init()) return false;
    // Parked by its own x: a pack button at 245 lies at 1045 until showPanel moves the layer to
    // zero.
    setPositionX(kHiddenX);
    if (Sprite* background = Sprite::create("moreJewelBackground.png")) {
        background->setPosition(400, 250);
        addChild(background);
    } else {
        // A missing background is only logged, since the panel works without it; a missing button
        // fails the layer.
        log("GameMoreMoneyLayer::init: no picture moreJewelBackground.png");
    }
    _menu = Menu::create();
    if (!_menu) return false;
    _menu->setAnchorPoint(Vec2::ZERO);
    _menu->setPosition(Vec2::ZERO);
    _closeButton =
        MenuItemImage::create("moreClose.png", "moreCloseLock.png", [this](Ref* sender) { onClose(sender); });
    if (!_closeButton) return false;
    _closeButton->setPosition(641, 410);
    _menu->addChild(_closeButton);
    for (int i = 0; i < kPackCount; ++i) {
        MenuItemImage* pack = MenuItemImage::create("moreBuy.png", "moreBuyLock.png",
                                                    [this](Ref* sender) { onPackChosen(sender); });
        if (!pack) return false;
        pack->setPosition(kPackPositions[i]);
        _menu->addChild(pack);
        // The index ties the button to its place and its amount: onPackChosen finds i by comparing
        // pointers, and grantCoinPack pays kPackCoins[i].
        _packButtons[i] = pack;
    }
    addChild(_menu);
    return true;
}

void GameMoreMoneyLayer::playClickSound() {
    GameSound::playEffect("menu.mp3");
}

GameShopScene* GameMoreMoneyLayer::getShop() const {
    // Tags alone can meet a stranger: only a real shop gets its menu and counters touched.
    return dynamic_cast<GameShopScene*>(const_cast<GameMoreMoneyLayer*>(this)->getParent());
}

void GameMoreMoneyLayer::showPanel() {
    GameSlide::moveTo(this, 0.2f, Vec2::ZERO);
    _answer.open(this);
}

void GameMoreMoneyLayer::onClose(Ref* sender) {
    // Taken before the click and the slide, so a second tap on a closing panel does nothing.
    if (!_answer.take(sender)) return;
    playClickSound();
    GameSlide::moveTo(this, 0.2f, Vec2(kHiddenX, 0));
    // The play menu layer's own buttons are left as they are; the shop disabled its menu on opening.
    if (GameShopScene* shop = getShop())
        if (shop->_shopMenu) shop->_shopMenu->setEnabled(true);
}

void GameMoreMoneyLayer::onPackChosen(Ref* sender) {
    // Closed, the panel still slides away: its packs are done.
    if (!_answer.lets(sender)) return;
    playClickSound();
    for (int i = 0; i < kPackCount; ++i)
        if (sender && sender == _packButtons[i]) grantCoinPack(i);
}

void GameMoreMoneyLayer::grantCoinPack(int index) {
    // The method is public, so the index is checked before it reaches the array: 0 adds 25000 and
    // 2 adds 100000, while 3 is logged and adds nothing.
    if (index < 0 || index >= kPackCount) {
        log("GameMoreMoneyLayer::grantCoinPack: no pack %d", index);
        return;
    }
    GamePreferences::addCoins(kPackCoins[index]);
    if (GameShopScene* shop = getShop()) shop->updatePetItem();
}
