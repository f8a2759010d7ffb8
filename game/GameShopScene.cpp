/*
 * Builds the shop's panels once and then runs each purchase as a chain: a buy button opens an item
 * detail, the detail's own buy button calls buyItem, and that gives the item and takes the price,
 * or slides in the toast when coins are short. A box adds a second stage, in which the prize is
 * stored at once but shown after the opening animation. The preferences store is the only record
 * of what is owned, and the counters are read from it again in every update. Panels accept a press
 * through their GameAnswer, which showing the panel opens and the first answer takes.
 */
#include "GameShopScene.h"

#include <cstdlib>
#include <iterator>
#include <new>

#include "GameArt.h"
#include "GameBuild.h"
#include "GameMoreMoneyLayer.h"
#include "GamePreferences.h"
#include "GameRandom.h"
#include "GameSlide.h"
#include "GameSound.h"
#include "LocalizedStrings.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemFont.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateBy.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"

using namespace ember;

namespace {

// One row of the shop: the picture of its detail panel and the smaller picture laid over that one.
struct ShopItem {
    const char* picture;
    const char* detail;
};
// In the order of kBoxItem, kBolusItem, kDefenseItem and kPetItem, the same index that picks the
// price in kPrices and the button in _buyButtons.
const ShopItem kItems[GameShopScene::kItemCount] = {
    {"Chest.png", "Chest__a.png"},
    {"PaBody.png", "PaBody__a.png"},
    {"Aegis.png", "Aegis__a.png"},
    {"housepet.png", "housepet__a.png"},
};
// What a box of each outcome gives: a power-up, a shield or coins.
struct BoxPrize {
    int bolus = 0;
    int defense = 0;
    int coins = 0;
};
// Indexed by outcome. The prize panel's picture number is the outcome plus one, so a change of
// order here must be matched in the boxTool pictures and in boxOutcomeForDraw.
const BoxPrize kBoxPrizes[GameShopScene::kBoxOutcomeCount] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 12000}, {0, 0, 10000}, {0, 0, 8000},
};

// No box opening (-1) gives nothing.
BoxPrize boxPrizeOf(int outcome) {
    return outcome >= 0 && outcome < GameShopScene::kBoxOutcomeCount ? kBoxPrizes[outcome] : BoxPrize{};
}
// The first box gives outcome 3, 10000 coins, which is exactly the price of a box.
constexpr int kFirstBoxOutcome = 3;
// The height at which toasts and panels wait out of view; they slide between this and 0.
constexpr float kAbove = 500;

// Returns null when the digit picture is missing. The shop still opens then, as refreshCounters
// skips a null label.
LabelAtlas* addCounter(Node* parent, const char* charMap, int width, int height, float x, float y) {
    LabelAtlas* label = LabelAtlas::create("0", charMap, width, height, '0');
    if (!label) {
        log("GameShopScene: no picture %s", charMap);
        return nullptr;
    }
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(x, y);
    parent->addChild(label);
    return label;
}

}  // namespace

Scene* GameShopScene::createScene() {
    Scene* scene = Scene::create();
    GameShopScene* shop = create();
    // The caller gets null instead of a scene without a shop, and pushes nothing in that case.
    if (!scene || !shop) {
        log("GameShopScene::createScene: the shop cannot be built");
        return nullptr;
    }
    scene->addChild(shop);
    return scene;
}

GameShopScene* GameShopScene::create() {
    return GameBuild::create(new (std::nothrow) GameShopScene(), &GameShopScene::init);
}

bool GameShopScene::init() {
    if (!Layer::init()) return false;
    scheduleUpdate();
    // Must be set before buildMenu, which ends in updatePetItem and reads the store through this
    // pointer.
    _userDefault = UserDefault::getInstance();
    GameArt::addPicture(this, "shopBackground.jpg", 400, 240);
    setTag(kTag);

    _highlight = Sprite::create();
    if (!_highlight) return false;
    _highlight->setPosition(670, 402);
    addChild(_highlight, 20);
    std::vector<std::string> names;
    // The numbering of the pictures has a gap: 4 and 5 are left out.
    for (int n : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13})
        names.push_back(StringUtils::format("highlight (%d).png", n));
    Animation* shine = GameArt::animation(names, 0.1f);
    // Without its frames the shine would loop a zero-length action.
    if (shine && !shine->getFrames().empty())
        _highlight->runAction(RepeatForever::create(Animate::create(shine)));

    if (!buildMenu() || !buildBoxAndResult()) return false;
    // From here on the shop's buttons are let through; onReturn takes this answer and so ends
    // them.
    _shopAnswer.open(this);
    setTag(kTag);
    setKeypadEnabled(true);
    return buildMoneyToast();
}

bool GameShopScene::buildMenu() {
    _returnButton =
        MenuItemImage::create("shopReturn.png", "shopReturnLock.png", [this](Ref* s) { onReturn(s); });
    _moreMoneyButton =
        MenuItemImage::create("moreJewel.png", "moerJewelLock.png", [this](Ref* s) { onMoreMoney(s); });
    _shopMenu = Menu::create(_returnButton, _moreMoneyButton);
    _ownedMark = GameArt::spriteFromFile("shopBuyDisable2.png");
    if (!_returnButton || !_moreMoneyButton || !_shopMenu || !_ownedMark) return false;
    _returnButton->setAnchorPoint(Vec2(0, 1));
    _returnButton->setPosition(0, 480);
    _moreMoneyButton->setPosition(670, 402);
    _ownedMark->setAnchorPoint(Vec2::ZERO);
    _ownedMark->setPosition(Vec2::ZERO);

    _bolusLabel = addCounter(this, "shopNum1.png", 9, 14, 140, 217);
    _defenseLabel = addCounter(this, "shopNum1.png", 9, 14, 140, 130);
    for (int i = 0; i < kItemCount; ++i) {
        MenuItemImage* buy = MenuItemImage::create("shopBuy.png", "shopBuyLock.png", "shopBuy.png",
                                                   [this](Ref* s) { onItemSelected(s); });
        if (!buy) return false;
        // The rows are 88 apart from the top down: y is 328, 240, 152 and 64.
        buy->setPosition(675, 328 - 88 * i);
        _shopMenu->addChild(buy);
        _buyButtons[i] = buy;
    }
    // A child of the pet's button, so it sits on that button and moves with it; updatePetItem
    // shows or hides it.
    _buyButtons[kPetItem]->addChild(_ownedMark);
    _coinLabel = addCounter(this, "shopNum2.png", 8, 15, 511, 393);

    _coinPanel = GameMoreMoneyLayer::create();
    if (!_coinPanel) return false;
    addChild(_coinPanel, kCoinPanelZ);
    _shopMenu->setAnchorPoint(Vec2::ZERO);
    _shopMenu->setPosition(Vec2::ZERO);
    addChild(_shopMenu);
    // Comes last because it uses the buy buttons, the owned mark and the labels made above.
    updatePetItem();
    return true;
}

bool GameShopScene::buildBoxAndResult() {
    _boxNode = GameArt::addPanel(this);
    _resultPanel = GameArt::addPanel(this);
    if (!_boxNode || !_resultPanel) return false;
    // Visibility is more than looks for these two panels: isBlocked reads it to decide whether the
    // shop's buttons answer. Both therefore have to start hidden.
    _boxNode->setVisible(false);
    _resultBoard = GameArt::addPicture(_resultPanel, "boxBoard.png", 400, 240);
    _resultMenu = GameArt::addMenu(_resultPanel);
    if (!_resultMenu) return false;
    _resultSureButton = GameArt::addButton(_resultMenu, "boxSure.png", "boxSureLock.png", 400, 145,
                                  [this](Ref* s) { onCloseBoxResult(s); });
    _resultPanel->setVisible(false);
    return _resultSureButton != nullptr;
}

bool GameShopScene::buildMoneyToast() {
    _moneyToast = GameArt::addPanel(this);
    if (!_moneyToast) return false;
    GameArt::addPicture(_moneyToast, "toastBoard.png", 400, 280);
    Menu* menu = GameArt::addMenu(_moneyToast);
    if (!menu) return false;
    MenuItemImage* sure = MenuItemImage::create("toastSure.png", "toastSureLock.png", "toastSure.png",
                                                [this](Ref* s) { onNotEnoughMoneyChoice(true, s); });
    if (!sure) return false;
    sure->setPosition(293, 197);
    menu->addChild(sure);
    if (!GameArt::addButton(menu, "toastCancer.png", "toastCancerLock.png", 497, 197,
                   [this](Ref* s) { onNotEnoughMoneyChoice(false, s); }))
        return false;
    MenuItemFont::setFontSize(25);
    // The text is optional: without it the toast still has its board and both buttons.
    if (MenuItemFont* text = MenuItemFont::create(getLocalizedString("NOT_ENOUGH_GEM"))) {
        text->setPosition(395, 300);
        menu->addChild(text);
    }
    // The toast is parked above the screen instead of being hidden, so showing it is just a slide
    // down to 0.
    _moneyToast->setPositionY(kAbove);
    return true;
}

void GameShopScene::playSoundEffect(const char* file) {
    GameSound::playEffect(file);
}

bool GameShopScene::isBlocked(Ref* sender) const {
    return !_shopAnswer.lets(sender) || (_boxNode && _boxNode->isVisible()) ||
           (_resultPanel && _resultPanel->isVisible());
}

void GameShopScene::update(float /*delta*/) {
    // Reading the store per frame means that coins or items changed elsewhere, for example by the
    // coin panel, appear without any notice to the shop.
    updatePetItem();
}

void GameShopScene::updatePetItem() {
    if (_userDefault->getBoolForKey(GamePreferences::kIsPetHava, false)) {
        // The button is switched off here but not on again in the other branch; setButtonsEnabled
        // does that. As it enables the pet's button too, this has to run after it, which the next
        // update ensures.
        _buyButtons[kPetItem]->setEnabled(false);
        _ownedMark->setVisible(true);
    } else {
        _ownedMark->setVisible(false);
    }
    refreshCounters();
}

void GameShopScene::refreshCounters() {
    const struct {
        LabelAtlas* label;
        const char* key;
        int defaultValue;
    } counters[] = {
        {_bolusLabel, GamePreferences::kBolus, 0},
        {_defenseLabel, GamePreferences::kDefense, 0},
        {_coinLabel, GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault},
    };
    // The prize of a box that still opens is a surprise: the counters show it with the prize panel.
    const BoxPrize prize = boxPrizeOf(_prizeShownLater);
    // Same order as the counters above. With 15000 coins, a box that gives 12000 leaves 15000 +
    // 12000 - 10000 = 17000 in the store, while the label shows 5000 until the prize appears.
    const int heldBack[] = {prize.bolus, prize.defense, prize.coins};
    for (size_t i = 0; i < std::size(counters); ++i)
        if (counters[i].label)
            counters[i].label->setString(StringUtils::format(
                "%d", _userDefault->getIntegerForKey(counters[i].key, counters[i].defaultValue) - heldBack[i]));
}

void GameShopScene::onReturn(Ref* sender) {
    if (isBlocked(sender)) return;
    playSoundEffect("menu.mp3");
    // Pressed once, the shop is done: a second press (a quick double tap) would pop the scene
    // under it too, and with the last one the game.
    _shopAnswer.take(sender);
    Director::getInstance()->popScene();
}

void GameShopScene::onMoreMoney(Ref* sender) {
    if (isBlocked(sender)) return;
    playSoundEffect("menu.mp3");
    // Switches off the menu as a whole, apart from the state of its buttons, so a
    // setButtonsEnabled(true) that follows does not make the shop answer behind the coin panel.
    _shopMenu->setEnabled(false);
    _coinPanel->showPanel();
}

void GameShopScene::onItemSelected(Ref* sender) {
    if (isBlocked(sender)) return;
    playSoundEffect("menu.mp3");
    for (int i = 0; i < kItemCount; ++i) {
        // The button is recognised by its pointer; a sender that is none of the four opens
        // nothing.
        if (sender != _buyButtons[i]) continue;
        setButtonsEnabled(false);
        showItemDetail(i);
    }
    updatePetItem();
}

void GameShopScene::setButtonsEnabled(bool enabled) {
    _moreMoneyButton->setEnabled(enabled);
    _returnButton->setEnabled(enabled);
    // Enables the pet's button even when the pet is owned; updatePetItem corrects that by the next
    // frame, and buyItem checks ownership itself.
    for (MenuItemImage* buy : _buyButtons) buy->setEnabled(enabled);
}

void GameShopScene::showItemDetail(int index) {
    if (index < 0 || index >= kItemCount) return;
    Node* detail = GameArt::addPanel(this, kItemDetailZ);
    if (!detail) return;
    _itemDetail = detail;
    // The second picture is a child of the first, so 278, 50 counts from that picture and not from
    // the screen.
    if (Sprite* picture = GameArt::addPicture(detail, kItems[index].picture, 400, 260))
        GameArt::addPicture(picture, kItems[index].detail, 278, 50);
    if (Menu* menu = GameArt::addMenu(detail)) {
        GameArt::addButton(menu, "sign_close_1.png", "sign_close_1.png", 647, 414,
                  [this](Ref* s) { onCloseItemDetail(s); });
        GameArt::addButton(menu, "shopBuy.png", "shopBuyLock.png", 400, 150,
                  [this, index](Ref* s) { buyItem(index, s); });
    }
    detail->setPositionY(kAbove);
    GameSlide::moveTo(detail, 0.2f, Vec2::ZERO);
    // Buy and close share this one answer: whichever is pressed first takes it, and the other then
    // does nothing while the panel slides away.
    _detailAnswer.open(detail);
}

void GameShopScene::onCloseItemDetail(Ref* sender) {
    if (!_detailAnswer.take(sender)) return;
    if (_itemDetail) GameSlide::moveTo(_itemDetail, 0.2f, Vec2(0, kAbove));
    setButtonsEnabled(true);
}

void GameShopScene::buyItem(int index, Ref* sender) {
    if (index < 0 || index >= kItemCount) return;
    // Each purchase is paid once and given once: the detail that answered buys nothing more.
    if (!_detailAnswer.take(sender)) return;
    if (_itemDetail) GameSlide::moveTo(_itemDetail, 0.2f, Vec2(0, kAbove));
    // Enabled before the price is checked; when coins are short the toast switches them off again.
    setButtonsEnabled(true);
    const int coins =
        _userDefault->getIntegerForKey(GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault);
    // Having exactly the price is enough: 10000 coins buy a box, 9999 bring the toast.
    if (coins < kPrices[index]) {
        showNotEnoughMoneyToast();
        return;
    }
    switch (index) {
        case kBoxItem: {
            // The prize is drawn and stored with the price, in the same write: an app ended while
            // the box opens keeps both. The box shows it 2 s later.
            const int outcome = rollBoxReward();
            grantBoxReward(outcome);
            // Set before the counters are next drawn, otherwise they would give the prize away;
            // the reveal in openTreasureBox sets it back to -1.
            _prizeShownLater = outcome;
            openTreasureBox(outcome);
            break;
        }
        case kBolusItem:
            GamePreferences::addToCount(GamePreferences::kBolus, 0, 1);
            break;
        case kDefenseItem:
            GamePreferences::addToCount(GamePreferences::kDefense, 0, 1);
            break;
        // With the index checked above, this can only be kPetItem.
        default:
            // The pet is bought once: a second buy would take the coins for nothing.
            if (_userDefault->getBoolForKey(GamePreferences::kIsPetHava, false)) {
                updatePetItem();
                return;
            }
            _userDefault->setBoolForKey(GamePreferences::kIsPetHava, true);
            break;
    }
    // The one place where the price is taken. The early returns above, for too few coins or a pet
    // already owned, leave the balance untouched.
    GamePreferences::addCoins(-kPrices[index]);
}

void GameShopScene::showNotEnoughMoneyToast() {
    // Undoes the enabling that buyItem has just done, so the shop stays still under the toast.
    setButtonsEnabled(false);
    GameSlide::moveTo(_moneyToast, 0.2f, Vec2::ZERO);
    _moneyToastAnswer.open(_moneyToast);
}

void GameShopScene::onNotEnoughMoneyChoice(bool accept, Ref* sender) {
    if (!_moneyToastAnswer.take(sender)) return;
    // The null sender marks this as the game's own call, not a button press. It opens the coin
    // panel and disables the menu before the buttons are enabled below.
    if (accept) onMoreMoney(nullptr);
    GameSlide::moveTo(_moneyToast, 0.2f, Vec2(0, kAbove));
    setButtonsEnabled(true);
}

void GameShopScene::openTreasureBox(int outcome) {
    playSoundEffect("openBox.mp3");
    // Clears the sprites of the previous box; the two pointers to them are set anew just below.
    _boxNode->removeAllChildren();
    // While this node is visible isBlocked holds the shop's buttons, so no second box can be
    // picked during the 2 s.
    _boxNode->setVisible(true);
    _boxSprite = GameArt::addPicture(_boxNode, "box.png", 400, 240);
    _boxLight = GameArt::addPicture(_boxNode, "boxLight.png", 365, 245);
    if (_boxSprite) {
        Vector<SpriteFrame*> frames;
        for (const char* picture : {"box.png", "boxOpen.png"})
            if (SpriteFrame* frame = SpriteFrame::create(picture, Rect(0, 0, 274, 231)))
                frames.pushBack(frame);
        _boxSprite->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 2.0f)));
    }
    // The prize shows at the end of the light's turn; without the light it still shows after 2 s.
    CallFunc* reveal = CallFunc::create([this, outcome] {
        _boxNode->setVisible(false);
        // Releases the held-back prize, so the counters take it in at their next refresh, together
        // with the panel.
        _prizeShownLater = -1;
        showBoxReward(outcome);
    });
    if (_boxLight) {
        _boxLight->setScale(0);
        // Runs beside the turn as an action of its own; both last 2 s, and the reveal hangs on the
        // turn.
        _boxLight->runAction(ScaleTo::create(2.0f, 5.0f));
        _boxLight->runAction(Sequence::create(RotateBy::create(2.0f, 360.0f), reveal));
    } else {
        _boxNode->runAction(Sequence::create(DelayTime::create(2.0f), reveal));
    }
}

// Of 100 draws, 0 to 39 give a power-up, 40 to 79 a shield, 80 to 84 give 8000 coins, 85 to 89
// give 10000 and 90 to 99 give 12000: chances of 40, 40, 5, 5 and 10 percent.
int GameShopScene::boxOutcomeForDraw(int draw) {
    if (draw < 40) return 0;
    if (draw < 80) return 1;
    if (draw < 85) return 4;
    if (draw < 90) return 3;
    return 2;
}

int GameShopScene::rollBoxReward() {
    // Drawn even for the first box, which ignores it, so a box moves the game's random sequence on
    // by one number either way.
    const int r = GameRandom::next();
    if (!_userDefault->getBoolForKey(GamePreferences::kIsFirstBox, true)) return boxOutcomeForDraw(r % 100);
    _userDefault->setBoolForKey(GamePreferences::kIsFirstBox, false);
    return kFirstBoxOutcome;
}

void GameShopScene::grantBoxReward(int outcome) {
    // Only what the box gives is written: a count it leaves alone stays unset if it was.
    const BoxPrize prize = boxPrizeOf(outcome);
    if (prize.bolus) GamePreferences::addToCount(GamePreferences::kBolus, 0, prize.bolus);
    if (prize.defense) GamePreferences::addToCount(GamePreferences::kDefense, 0, prize.defense);
    if (prize.coins) GamePreferences::addCoins(prize.coins);
}

void GameShopScene::showBoxReward(int outcome) {
    if (outcome < 0 || outcome >= kBoxOutcomeCount) return;
    _resultPanel->setVisible(true);
    _resultPanel->setPositionY(kAbove);
    GameSlide::moveTo(_resultPanel, 0.3f, Vec2::ZERO);
    // The result panel is reused from box to box, so the last prize has to go before the new one
    // is added.
    if (_prizePicture) {
        _prizePicture->removeFromParentAndCleanup(true);
        _prizePicture = nullptr;
    }
    _prizePicture =
        GameArt::addPicture(_resultPanel, StringUtils::format("boxTool%d.png", outcome + 1).c_str(), 400, 215);
    _prizeAnswer.open(_resultPanel);
}

void GameShopScene::onCloseBoxResult(Ref* sender) {
    if (!_prizeAnswer.take(sender)) return;
    // Hidden at the end of the slide, not at its start: the panel counts as visible for those 0.3
    // s, and isBlocked keeps the shop's buttons idle until it is gone.
    GameSlide::run(_resultPanel, Sequence::create(MoveTo::create(0.3f, Vec2(0, kAbove)), Hide::create()));
    updatePetItem();
}
