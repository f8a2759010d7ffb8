// The menu layer's construction: the in-game buttons, the revive offer, the tutorial pictures, the
// pause and result boards, the coin panel and the not-enough-money toast.
#include "GamePlayMenuLayer.h"

#include <new>
#include <string>

#include "GameArt.h"
#include "GameBuild.h"
#include "GameModal.h"
#include "GameMoreMoneyLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameSound.h"
#include "LocalizedStrings.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemFont.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Repeat.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateTo.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"

using namespace ember;

namespace {

// The pictures of the in-game counts and of the result number.
constexpr const char* kCountDigits = "toolNum.png";
constexpr const char* kResultDigits = "doneNum.png";

// With the menu at zero, the positions given to its items are those of the node that holds it.
Menu* menuAtOrigin() {
    Menu* menu = Menu::create();
    if (menu) menu->setPosition(Vec2::ZERO);
    return menu;
}

// Null when the picture can't be loaded; the builders gather such results and test them together.
Sprite* placedSprite(const char* picture, const Vec2& anchor, const Vec2& position) {
    Sprite* sprite = GameArt::spriteFromFile(picture);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    return sprite;
}

}  // namespace

GamePlayMenuLayer* GamePlayMenuLayer::create() {
    return GameBuild::create(new (std::nothrow) GamePlayMenuLayer(), &GamePlayMenuLayer::init);
}

// Runs the builders in a fixed order and stops at the first failure. The order matters: the revive
// offer and the tutorial pictures go into the menu that buildHudButtons creates, and the result
// board takes in the picture made here.
bool GamePlayMenuLayer::init() {
    _fireworkBatch = SpriteBatchNode::create("firework.png", 29);
    if (!_fireworkBatch) {
        log("GamePlayMenuLayer::init: no picture firework.png");
        return false;
    }
    addChild(_fireworkBatch);
    _fireworksLeft = kFireworks;
    if (!Layer::init()) return false;
    setTag(kTag);
    _slideSpeed = 7.0f;
    _userDefault = UserDefault::getInstance();
    scheduleUpdate();
    if (!buildCoinPanel()) return false;

    // Made here but attached only in buildResultBoard.
    _resultPicture = placedSprite("lose.png", Vec2(0.5f, 0.5f), Vec2(400, 400));
    if (!_resultPicture) return false;
    _exitToastShown = false;
    setKeyboardEnabled(true);

    if (!buildHudButtons()) return false;
    // With no bolus in store the offer is left out and the layer still builds; with one or more,
    // an offer that fails to load fails the layer. The count is read once, so a bolus gained later
    // doesn't add the offer.
    if (_userDefault->getIntegerForKey(GamePreferences::kBolus, 0) >= 1 && !buildReviveOffer()) return false;
    if (!buildTutorialPictures()) return false;
    // z 50 sets the in-game buttons over the pause board at 1 and under the result board at 500,
    // the coin panel at 1001 and the money toast at 1002.
    addChild(_hudMenu, 50);
    _hudAnswer.open(_hudMenu);
    if (!buildPauseBoard() || !buildResultBoard()) return false;
    setKeyboardEnabled(true);
    return buildMoneyToast();
}

bool GamePlayMenuLayer::buildCoinPanel() {
    _coinPanel = GameMoreMoneyLayer::create();
    if (!_coinPanel) {
        log("GamePlayMenuLayer::init: the coin panel failed to load");
        return false;
    }
    // Over the result board, yet one below the money toast, so that the toast covers the panel if
    // both are in view.
    addChild(_coinPanel, 1001);
    return true;
}

bool GamePlayMenuLayer::buildHudButtons() {
    _powerUpButton = GameArt::menuItem("bigMenu.png", "bigMenuLock.png", [this](Ref* s) { onUsePowerUp(s); });
    _shopButton = GameArt::menuItem("shopMenu.png", "shopMenuLock.png", [this](Ref* s) { openShop(s); });
    _pauseButton = GameArt::menuItem("pause.png", "pauseLock.png", [this](Ref* s) { onPause(s); });
    _shieldButton =
        GameArt::menuItem("protectMenu.png", "protectMenuLock.png", [this](Ref* s) { onUseShield(s); });
    // The labels start at 0 and get their stored counts from showCount below, once all the loading
    // has been checked.
    _bolusLabel = LabelAtlas::create("0", kCountDigits, 9, 14, '0');
    _defenseLabel = LabelAtlas::create("0", kCountDigits, 9, 14, '0');
    if (!_powerUpButton || !_shopButton || !_pauseButton || !_shieldButton || !_bolusLabel ||
        !_defenseLabel) {
        log("GamePlayMenuLayer::init: the in-game buttons failed to load");
        return false;
    }
    _powerUpButton->setPosition(610, 50);
    showCount(_bolusLabel, GamePreferences::kBolus);
    _bolusLabel->setPosition(55, 11);
    // As a child of its button, the count moves, shows and hides with it; its position is measured
    // from the button's corner.
    _powerUpButton->addChild(_bolusLabel);
    _shopButton->setPosition(730, 440);
    // The shop button rocks now and then to be noticed.
    auto* rock = Repeat::create(Sequence::create(RotateTo::create(0.05f, -5), RotateTo::create(0.05f, 5)), 5);
    // One round is a second of rest, then five rocks of 0.1 second each, 1.5 seconds in all. A
    // rock ends tilted at 5 degrees, so the closing zero-length turn sets the button straight
    // before the next rest.
    _shopButton->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(1.0f), rock, RotateTo::create(0, 0))));
    _pauseButton->setPosition(620, 440);
    _hudMenu = menuAtOrigin();
    if (!_hudMenu) return false;
    _hudMenu->addChild(_powerUpButton);
    _hudMenu->addChild(_pauseButton);
    _hudMenu->addChild(_shopButton);

    _shieldButton->setPosition(610, 130);
    showCount(_defenseLabel, GamePreferences::kDefense);
    _defenseLabel->setPosition(55, 11);
    _shieldButton->addChild(_defenseLabel);
    _hudMenu->addChild(_shieldButton);
    return true;
}

// Must follow buildHudButtons, as the offer is an item of that menu. The two fields are set only
// once everything has loaded, so a failure leaves no half-built offer in them.
bool GamePlayMenuLayer::buildReviveOffer() {
    MenuItemImage* offer =
        GameArt::menuItem("isProtect.png", "isProtectLock.png", [this](Ref* s) { onReviveWithBolus(s); });
    Sprite* bar = GameArt::spriteFromFile("protectTimer.png");
    ProgressTimer* timer = bar ? ProgressTimer::create(bar) : nullptr;
    if (!offer || !timer || !_hudMenu) {
        log("GamePlayMenuLayer: the revive offer failed to load");
        return false;
    }
    offer->setPosition(400, 300);
    offer->setVisible(false);
    timer->setType(ProgressTimer::Type::BAR);
    timer->setPosition(Vec2::ZERO);
    timer->setAnchorPoint(Vec2::ZERO);
    timer->setMidpoint(Vec2::ZERO);
    // The bar changes in width only, and the midpoint at zero holds its left end in place, so a
    // falling percentage shortens it from the right. It starts full.
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(100);
    offer->addChild(timer);
    _hudMenu->addChild(offer);
    _reviveOffer = offer;
    _reviveOfferTimer = timer;
    return true;
}

bool GamePlayMenuLayer::buildTutorialPictures() {
    _hudMenu->setTag(kHudMenuTag);
    for (int i = 0; i < kTutorialPictureCount; ++i) {
        // Files count from 1 and the array from 0: index 0 holds teacher1.png. The same picture
        // serves as normal and selected, so a press doesn't change its look.
        const std::string picture = StringUtils::format("teacher%d.png", i + 1);
        MenuItemImage* item =
            GameArt::menuItem(picture, picture, [this](Ref* sender) { onTutorialTap(sender); });
        if (!item) return false;
        // The pictures share one spot and start hidden; they are meant to be shown one at a time.
        item->setPosition(400, 250);
        item->setVisible(false);
        _hudMenu->addChild(item);
        _tutorialPictures[i] = item;
    }
    return true;
}

bool GamePlayMenuLayer::buildPauseBoard() {
    Node* board = Node::create();
    Sprite* picture = placedSprite("pauseBoard.png", Vec2(0, 1), Vec2(556, 476));
    MenuItemImage* back =
        GameArt::menuItem("returnMenu.png", "returnMenuLock.png", [this](Ref* s) { onReturnToTitle(s); });
    // Resume calls the same handler as the pause button, so onPause has to deal with both
    // directions.
    MenuItemImage* resume =
        GameArt::menuItem("continueMenu.png", "continueMenuLock.png", [this](Ref* s) { onPause(s); });
    MenuItemImage* restart =
        GameArt::menuItem("restartMenu.png", "restartMenuLock.png", [this](Ref* s) { onRestart(s); });
    Menu* menu = menuAtOrigin();
    // Every part is created before this one test, and nothing is attached until it passes.
    if (!board || !picture || !back || !resume || !restart || !menu) {
        log("GamePlayMenuLayer::init: the pause board failed to load");
        return false;
    }
    board->setAnchorPoint(Vec2::ZERO);
    board->setPosition(Vec2::ZERO);
    board->addChild(picture);
    const struct {
        MenuItemImage* item;
        float y;
    } buttons[] = {{back, 108}, {resume, 396}, {restart, 252}};
    // Anchored at their top left corners, the buttons line up at x 617, 144 points apart: 396, 252
    // and 108.
    for (const auto& b : buttons) {
        b.item->setAnchorPoint(Vec2(0, 1));
        b.item->setPosition(617, b.y);
        menu->addChild(b.item);
    }
    board->addChild(menu, 50);
    board->setVisible(false);
    // No field keeps the board; it is found again by its tag, which must stay unique among this
    // layer's children.
    addChild(board, 1, kPauseBoardTag);
    return true;
}

// Creates the board hidden and shifted to the right. The fields it fills, such as the stars, the
// number and the next, restart and share buttons, let other code adjust the outcome without
// rebuilding the board.
bool GamePlayMenuLayer::buildResultBoard() {
    _resultBoard = Node::create();
    Sprite* picture = placedSprite("passBoard.png", Vec2(0.5f, 0.5f), Vec2(400, 240));
    _resultLabel = LabelAtlas::create("01342", kResultDigits, 10, 19, '0');
    // Next and restart share onRestart, which receives the tapped button and can tell them apart
    // by it. Of the two only next has a disabled picture.
    _nextButton = GameArt::menuItem(
        "nextMenu.png", "nextMenuLock.png", [this](Ref* s) { onRestart(s); }, "nextDisable.png");
    _restartButton =
        GameArt::menuItem("overRestarMenu.png", "overRestartMenuLock.png", [this](Ref* s) { onRestart(s); });
    MenuItemImage* back = GameArt::menuItem("overReturnMain.png", "overReturnMainLock.png",
                                            [this](Ref* s) { onReturnToTitle(s); });
    _shareButton = GameArt::menuItem("shareMenu.png", "shareMenulock.png", [this](Ref* s) { onShare(s); });
    Menu* menu = menuAtOrigin();
    if (!_resultBoard || !picture || !_resultLabel || !_nextButton || !_restartButton || !back ||
        !_shareButton || !menu) {
        log("GamePlayMenuLayer::init: the result board failed to load");
        return false;
    }
    _resultBoard->setAnchorPoint(Vec2::ZERO);
    _resultBoard->setPosition(0, -70);
    _resultBoard->addChild(picture);
    _resultLabel->setPosition(228, 111);
    _resultBoard->addChild(_resultLabel);
    const float starX[3] = {187, 231, 275};
    for (int i = 0; i < 3; ++i) {
        _stars[i] = placedSprite("star.png", Vec2(0.5f, 0.5f), Vec2(starX[i], 160));
        if (!_stars[i]) return false;
        // The stars start hidden, so a result shows none until they are turned on.
        _stars[i]->setVisible(false);
        _resultBoard->addChild(_stars[i]);
    }
    for (MenuItemImage* item : {_nextButton, _restartButton, back}) item->setAnchorPoint(Vec2(0.5f, 0.12f));
    _nextButton->setPosition(463, 169);
    _restartButton->setPosition(345, 169);
    back->setPosition(246, 310);
    _shareButton->setPosition(498, 283);
    _shareButton->setVisible(false);
    for (MenuItemImage* item : {_restartButton, back, _shareButton, _nextButton}) menu->addChild(item);
    _resultBoard->addChild(menu, 50);
    addChild(_resultBoard, 500, kResultBoardTag);
    // z -1 draws the picture behind everything else on the board, the board's own background
    // included.
    _resultBoard->addChild(_resultPicture, -1);
    _resultBoard->setVisible(false);
    // Together with the y set above, the board rests at (490, -70), so the first star, at (187,
    // 160) on the board, appears at (677, 90).
    _resultBoard->setPositionX(490);
    return true;
}

bool GamePlayMenuLayer::buildMoneyToast() {
    _moneyToast = Node::create();
    Sprite* picture = placedSprite("toastBoard.png", Vec2(0.5f, 0.5f), Vec2(400, 280));
    // The font size is shared by all font items, so it is saved, set to 25 for this one text and
    // put back; otherwise items created later would come out at 25.
    const int fontSize = MenuItemFont::getFontSize();
    MenuItemFont::setFontSize(25);
    MenuItemFont* text = MenuItemFont::create(getLocalizedString("NOT_ENOUGH_GEM"));
    MenuItemFont::setFontSize(fontSize);
    // Both buttons call one handler, and the flag carries the choice: true for sure, false for
    // cancel.
    MenuItemImage* sure = GameArt::menuItem(
        "toastSure.png", "toastSureLock.png", [this](Ref* s) { onNotEnoughMoneyChoice(true, s); },
        "toastSure.png");
    MenuItemImage* cancel = GameArt::menuItem("toastCancer.png", "toastCancerLock.png",
                                              [this](Ref* s) { onNotEnoughMoneyChoice(false, s); });
    Menu* menu = menuAtOrigin();
    if (!_moneyToast || !picture || !text || !sure || !cancel || !menu) {
        log("GamePlayMenuLayer::init: the not-enough-money toast failed to load");
        return false;
    }
    _moneyToast->setPosition(Vec2::ZERO);
    _moneyToast->setAnchorPoint(Vec2::ZERO);
    _moneyToast->addChild(picture);
    text->setPosition(395, 300);
    sure->setPosition(293, 197);
    cancel->setPosition(497, 197);
    // The casts give the list one element type; without them the loop over different pointer types
    // would not compile.
    for (MenuItem* item :
         {static_cast<MenuItem*>(text), static_cast<MenuItem*>(sure), static_cast<MenuItem*>(cancel)})
        menu->addChild(item);
    _moneyToast->addChild(menu);
    addChild(_moneyToast, 1002);
    // Parked 500 points up, so the text at y 300 waits at 800 until the toast is moved down.
    _moneyToast->setPositionY(500);
    return true;
}

// Unlike the boards above, this toast is made on demand and reports failure only in the log. The
// return comes before any field changes, so after a failed load the flag is still down and the
// game goes on without the question.
void GamePlayMenuLayer::buildExitToast() {
    Node* toast = Node::create();
    Sprite* picture = placedSprite("toastBoard.png", Vec2(0.5f, 0.5f), Vec2(400, 280));
    Sprite* title = placedSprite("toastTitle3.png", Vec2(0.5f, 0.5f), Vec2(396, 280));
    Sprite* titleAgain = placedSprite("toastTitle3.png", Vec2(0.5f, 0.5f), Vec2(396, 280));
    MenuItemImage* sure =
        GameArt::menuItem("toastSure.png", "toastSureLock.png", [this](Ref* s) { onExitGame(s); });
    MenuItemImage* cancel =
        GameArt::menuItem("toastCancer.png", "toastCancerLock.png", [this](Ref* s) { onCloseExitToast(s); });
    Menu* menu = menuAtOrigin();
    if (!toast || !picture || !title || !titleAgain || !sure || !cancel || !menu) {
        log("GamePlayMenuLayer: the exit toast failed to load");
        return;
    }
    // The pointer always names the newest toast. The test given to GameModal compares against it,
    // so an older toast stops holding touches once another has taken its place, even while the
    // flag is up.
    _exitToast = toast;
    _exitToast->setPosition(Vec2::ZERO);
    _exitToast->setAnchorPoint(Vec2::ZERO);
    addChild(_exitToast, kExitToastZ);
    // While it is up nothing under it answers; a closed toast stays idle above the screen.
    GameModal::hold(toast, [this, toast] { return _exitToastShown && toast == _exitToast; });
    _exitToastShown = true;
    _exitAnswer.open(toast);
    _exitToast->addChild(picture);
    _exitToast->addChild(title);
    menu->setAnchorPoint(Vec2::ZERO);
    sure->setPosition(293, 197);
    cancel->setPosition(497, 197);
    menu->addChild(sure);
    menu->addChild(cancel);
    _exitToast->addChild(menu);
    _exitToast->addChild(titleAgain);
}

// The play layer is a sibling, reached through the common parent by tag. Until this layer has been
// added to a parent the answer is null, and so it is if the tag belongs to a node of another type.
GamePlayScene* GamePlayMenuLayer::getPlayLayer() const {
    Node* parent = const_cast<GamePlayMenuLayer*>(this)->getParent();
    return parent ? dynamic_cast<GamePlayScene*>(parent->getChildByTag(GamePlayScene::kTag)) : nullptr;
}

void GamePlayMenuLayer::playEffect(const char* file) {
    GameSound::playEffect(file);
}

void GamePlayMenuLayer::showCount(LabelAtlas* label, const char* key) {
    // A missing key reads as 0, and a negative count is shown as 0: a stored -3 gives the text 0,
    // while the stored value stays as it is.
    const int count = _userDefault->getIntegerForKey(key, 0);
    label->setString(StringUtils::format("%d", count < 0 ? 0 : count));
}

bool GamePlayMenuLayer::isGuided() const {
    // Without a play layer the run counts as not guided, so this can be asked before the scene is
    // complete.
    const GamePlayScene* play = getPlayLayer();
    return play && play->_guide;
}
