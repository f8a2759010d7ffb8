/*
 * Runs the stage chooser, a layer that waits off screen until showStageChooser slides it in,
 * builds its buttons and offers the gift of the day. Tapping a stage selects it and moves the task
 * board there; the start button then enters the selected stage by replacing the scene. Selected
 * stages count from 1, while GamePreferences and GamePlayScene are given the index from 0. The
 * return, start and shop buttons exist only after showStageChooser has built them, and the gift
 * code relies on that. The chooser, the gift and the exit question each have a GameAnswer that
 * decides whether a press still counts.
 */
#include "GameStageLayer.h"

#include <ctime>
#include <new>

#include "GameArt.h"
#include "GameBuild.h"
#include "GameCoverLayer.h"
#include "GameModal.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameShopScene.h"
#include "GameSlide.h"
#include "GameSound.h"
#include "GameStartScene.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionEase.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXObjectGroup.h"
#include "ember/scene/TMXTiledMap.h"
#include "ember/scene/TransitionFade.h"

using namespace ember;

namespace {

// Taken each time the chooser opens; written to "preDay" by the gift.
int s_today = 0;

}  // namespace

GameStageLayer* GameStageLayer::create() {
    return GameBuild::create(new (std::nothrow) GameStageLayer(), &GameStageLayer::init);
}

bool GameStageLayer::init() {
    _userDefault = UserDefault::getInstance();
    if (!Layer::init()) return false;
    _stageMap = TMXTiledMap::create("choose.tmx");
    if (!_stageMap) {
        log("GameStageLayer::init: no stage map choose.tmx");
        return false;
    }
    addChild(_stageMap);
    _stageMenu = GameArt::addMenu(this);
    if (!_stageMenu) return false;
    // Built out of view; showStageChooser slides the layer to 0 and onReturn slides it back here.
    setPositionX(kHiddenX);
    _taskBoard = GameArt::spriteFromFile("taskBoard.png");
    if (!_taskBoard) return false;
    _taskBoard->setAnchorPoint(Vec2::ZERO);
    // The board grows to 1.2 and shrinks back in 0.4 s, over and over, to draw the eye to the
    // selected stage.
    _taskBoard->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.2f, 1.2f), ScaleTo::create(0.2f, 1.0f))));
    addChild(_taskBoard);
    _exitToastShown = false;
    setTag(kTag);
    return true;
}

void GameStageLayer::playClickSound() {
    GameSound::playEffect("menu.mp3");
}

GameStartScene* GameStageLayer::getStartScene() const {
    // The cast gives null when the parent is another kind of node or there is none, so callers
    // have to check.
    return dynamic_cast<GameStartScene*>(const_cast<GameStageLayer*>(this)->getParent());
}

int GameStageLayer::dayOfYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Counts from 0 for 1 January, in local time, so the day changes at the player's midnight.
    return local.tm_yday;
}

int GameStageLayer::getToday() {
    return s_today;
}

void GameStageLayer::showTaskPicture(int stage) {
    _taskBoard->removeAllChildren();
    _taskPicture = GameArt::spriteFromFile(StringUtils::format("task%d.png", stage));
    // Without a picture for the stage the board stays, but empty.
    if (!_taskPicture) return;
    _taskPicture->setPosition(82, 35);
    _taskBoard->addChild(_taskPicture);
}

void GameStageLayer::showStageChooser() {
    _chooserAnswer.open(this);
    GameSlide::run(this, EaseIn::create(MoveTo::create(0.5f, Vec2::ZERO), 5.0f));
    _stageMenu->removeAllChildren();
    // The buttons were just removed from the menu, so the old pointers must not outlive them if
    // the build below stops early.
    for (MenuItemImage*& slot : _stageButtons) slot = nullptr;
    // Stopping here also skips the gift, which uses the return, start and shop buttons without
    // checking them.
    if (!buildButtons()) return;
    setKeypadEnabled(true);

    // Taken once per opening: the gift compares and stores this value, so a midnight passing while
    // the chooser is open does not change the day in between.
    s_today = dayOfYear();
    const int preDay = _userDefault->getIntegerForKey(GamePreferences::kPreDay, 0);
    log("--------------------%d-------------------", preDay);
    if (preDay != s_today) offerDailyGift();
}

bool GameStageLayer::buildButtons() {
    _returnButton = GameArt::addButton(_stageMenu, "chooseReturn.png", "chooseReturnLock.png", 50, 400,
                              [this](Ref* s) { onReturn(s); });
    _startButton =
        GameArt::addButton(_stageMenu, "chooseMenu.png", "chooseLock.png", 686, 60, [this](Ref* s) { choose(s); });
    _shopButton =
        GameArt::addButton(_stageMenu, "chooseShop.png", "chooseShopLock.png", 510, 60, [this](Ref* s) { onShop(s); });
    _taskBoard->removeAllChildren();
    _taskPicture = nullptr;
    if (!_returnButton || !_startButton || !_shopButton) return false;

    TMXObjectGroup* group = _stageMap->getObjectGroup("task");
    if (!group) {
        log("GameStageLayer::showStageChooser: choose.tmx has no object group \"task\"");
        // A map without stages still counts as built: return and shop work, and choose refuses to
        // start while nothing is selected.
        return true;
    }
    const ValueVector& objects = group->getObjects();
    // Stops at whichever is smaller, the stage count or the number of objects in the map.
    for (int i = 0; i < kStageCount && i < static_cast<int>(objects.size()); ++i) {
        const ValueMap& object = objects[size_t(i)].asValueMap();
        const auto x = object.find("x");
        const auto y = object.find("y");
        // An object that lacks a coordinate is placed at 0 on that axis.
        const Vec2 position(x != object.end() ? float(x->second.asInt()) : 0.0f,
                            y != object.end() ? float(y->second.asInt()) : 0.0f);
        const char* picture = i < kStageCount - 1 ? "index.png" : "contentIndex.png";
        MenuItemImage* button = GameArt::addButton(_stageMenu, picture, picture, position.x, position.y,
                                          [this](Ref* s) { onStageSelected(s); });
        if (!button) return false;
        // The last stage is preselected, but only when the map has an object for it; with fewer
        // objects the selection is left as it was.
        if (i == kStageCount - 1) {
            _selectedStage = kStageCount;
            showTaskPicture(kStageCount);
        }
        // The tag is the stage number from 1, which onStageSelected reads back as the selection.
        button->setTag(i + 1);
        button->setAnchorPoint(Vec2(0.5f, 0.1f));
        _stageButtons[i] = button;
        // Moved along with each button, so after the loop the board stands at the last one built.
        _taskBoard->setPosition(position + Vec2(0, 20));
    }
    return true;
}

void GameStageLayer::offerDailyGift() {
    _returnButton->setVisible(false);
    _giftMask = GameArt::spriteFromFile("mengban01.png");
    if (_giftMask) {
        _giftMask->setAnchorPoint(Vec2::ZERO);
        _giftMask->setPosition(Vec2::ZERO);
        _giftMask->setScale(1.5f);
        // Above the chooser, but below the gift panel with its 1000.
        addChild(_giftMask, 100);
    }
    playClickSound();
    _giftPanel = GameArt::addPanel(this, 1000);
    if (_giftPanel) {
        GameArt::addPicture(_giftPanel, "signBackground1.png", 400, 260);
        if (Menu* menu = GameArt::addMenu(_giftPanel)) {
            GameArt::addButton(menu, "sign_close_1.png", "sign_close_1.png", 615, 425,
                      [this](Ref* s) { onCloseDailyGift(s); });
            GameArt::addButton(menu, "sign.png", "sign.png", 400, 150, [this](Ref* s) { onTakeDailyGift(s); });
        }
        _giftPanel->setPositionY(kAbove);
        GameSlide::moveTo(_giftPanel, 0.2f, Vec2::ZERO);
        // An open answer is also what isGiftUp reports, and so what makes the back key close the
        // gift.
        _giftAnswer.open(_giftPanel);
    }
    _returnButton->setEnabled(false);
    _startButton->setEnabled(false);
    _shopButton->setEnabled(false);
}

void GameStageLayer::onStageSelected(Ref* sender) {
    // Asks without taking the answer, so the selection can be changed as often as wanted.
    if (!_chooserAnswer.lets(sender)) return;
    playClickSound();
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    _selectedStage = button->getTag();
    _taskBoard->setPosition(button->getPosition() + Vec2(0, 20));
    showTaskPicture(_selectedStage);
}

void GameStageLayer::choose(Ref* sender) {
    // Once a stage is being entered a second press (a quick double tap) would build it again, and
    // the guided first run would be lost to the second build.
    if (!_chooserAnswer.lets(sender)) return;
    // With fewer stage buttons than stages nothing is selected until one is tapped.
    if (_selectedStage < 1 || _selectedStage > kStageCount) {
        log("GameStageLayer::choose: no stage is selected");
        return;
    }
    // Gives the pet its free revive back for the new run; takePetRevive uses it up at a death.
    _userDefault->setBoolForKey(GamePreferences::kRelive, true);
    playClickSound();
    // With stage 2 selected the index is 1: the first press grants the gift and stays here. The
    // chooser's answer is not taken yet, so the next press enters the stage.
    if (GamePreferences::grantStageTwoGift(_selectedStage - 1)) return;
    log("Enter GameStageLayer::choose start");
    Scene* play = GamePlayScene::GameScene(_selectedStage - 1);
    TransitionFade* fade = play ? TransitionFade::create(0.5f, play) : nullptr;
    if (!fade) {
        log("GameStageLayer::choose: stage %d cannot be entered", _selectedStage);
        return;
    }
    // Taken only once the transition exists, so a stage that cannot be built leaves the chooser
    // usable.
    _chooserAnswer.take(sender);
    Director::getInstance()->replaceScene(fade);
}

void GameStageLayer::onReturn(Ref* sender) {
    if (!_chooserAnswer.take(sender)) return;
    playClickSound();
    GameSlide::run(this, EaseIn::create(MoveTo::create(0.5f, Vec2(kHiddenX, 0)), 5.0f));
    // Hands control back to the cover under the chooser: its menu and the back key work again,
    // while this layer stops listening to keys below.
    if (GameStartScene* scene = getStartScene()) {
        if (GameCoverLayer* cover = scene->_coverLayer) {
            if (cover->_mainMenu) cover->_mainMenu->setEnabled(true);
            cover->setKeypadEnabled(true);
        }
    }
    setKeypadEnabled(false);
}

void GameStageLayer::onShop(Ref* sender) {
    // The answer is not taken, because the chooser comes back when the shop is popped and must
    // still respond.
    if (!_chooserAnswer.lets(sender)) return;
    Scene* shop = GameShopScene::createScene();
    if (shop) Director::getInstance()->pushScene(shop);
}

void GameStageLayer::onTakeDailyGift(Ref* sender) {
    if (!_giftAnswer.take(sender)) return;
    grantDailyGift();
}

void GameStageLayer::grantDailyGift() {
    // One gift a day, whatever asks for it.
    if (_userDefault->getIntegerForKey(GamePreferences::kPreDay, 0) == s_today) {
        closeDailyGift();
        return;
    }
    GamePreferences::addCoins(80000);
    // The default here is 1, not 0: a count that was not stored yet becomes 1 + 5 = 6. Unset coins
    // likewise become 500 + 80000 = 80500.
    GamePreferences::addToCount(GamePreferences::kBolus, 1, 5);
    GamePreferences::addToCount(GamePreferences::kDefense, 1, 5);
    // Marks the day as used, which both the check above and the next showStageChooser compare
    // with.
    _userDefault->setIntegerForKey(GamePreferences::kPreDay, s_today);
    closeDailyGift();
}

// Closing does not store the day, so the gift is offered again when the chooser next opens on that
// day.
void GameStageLayer::onCloseDailyGift(Ref* sender) {
    if (!_giftAnswer.take(sender)) return;
    closeDailyGift();
}

// Undoes what offerDailyGift did to the buttons and hides the mask, whether the gift was taken or
// not. The three buttons must have been built.
void GameStageLayer::closeDailyGift() {
    if (_giftPanel) GameSlide::moveTo(_giftPanel, 0.2f, Vec2(0, kAbove));
    _returnButton->setEnabled(true);
    _returnButton->setVisible(true);
    _startButton->setEnabled(true);
    _shopButton->setEnabled(true);
    if (_giftMask) _giftMask->setVisible(false);
}

void GameStageLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    // While the exit question is up the back key does nothing; the question is answered by its
    // buttons.
    if (keyCode != EventKeyboard::KeyCode::KEY_BACK || _exitToastShown) return;
    // With the daily gift up the key closes it (the gift is not taken); the question never hides
    // behind it.
    if (isGiftUp()) {
        onCloseDailyGift(nullptr);
        return;
    }
    playClickSound();
    _exitToast = GameArt::addPanel(this, kExitToastZ);
    if (!_exitToast) return;
    _exitToastShown = true;
    _exitAnswer.open(_exitToast);
    // While it is up nothing under it answers; a closed toast stays idle above the screen.
    Node* toast = _exitToast;
    // The pointer is compared as well as the flag, because a later question sets the flag again:
    // the closed toast of an earlier one must not start holding the screen along with it.
    GameModal::hold(toast, [this, toast] { return _exitToastShown && toast == _exitToast; });
    GameArt::addPicture(_exitToast, "toastBoard.png", 400, 280);
    GameArt::addPicture(_exitToast, "toastTitle3.png", 396, 280);
    if (Menu* menu = GameArt::addMenu(_exitToast)) {
        GameArt::addButton(menu, "toastSure.png", "toastSureLock.png", 293, 197, [this](Ref* s) { onExitGame(s); });
        GameArt::addButton(menu, "toastCancer.png", "toastCancerLock.png", 497, 197,
                  [this](Ref* s) { onCloseExitToast(s); });
    }
    GameArt::addPicture(_exitToast, "toastTitle3.png", 396, 280);
    _exitToast->setPositionY(kAbove);
    GameSlide::moveTo(_exitToast, 0.2f, Vec2::ZERO);
}

bool GameStageLayer::isGiftUp() const {
    return _giftAnswer.isOpen();
}

void GameStageLayer::onExitGame(Ref* sender) {
    // A question already answered may still be sliding away: its buttons are done.
    if (!_exitAnswer.take(sender)) return;
    Director::getInstance()->end();
}

void GameStageLayer::onCloseExitToast(Ref* sender) {
    if (!_exitAnswer.take(sender)) return;
    // Ends the hold set up in onKeyReleased at once, before the slide is over, and lets the back
    // key ask again with a new toast.
    _exitToastShown = false;
    if (_exitToast) GameSlide::moveTo(_exitToast, 0.2f, Vec2(0, kAbove));
}
