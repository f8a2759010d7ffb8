/*
 * Builds the title screen and then lives on callbacks from its buttons and the back key. init
 * stacks background, figure, menu, logo and toast in that order, and fails if the menu or the
 * toast can't be built. The info button and the back key set up the same toast, raise one of two
 * flags and slide it down; onToastButton reads those flags to choose between leaving the game and
 * closing, then clears them. The settings button's rotation and the visibility of the two off
 * marks hold the state of the switches, so no separate fields keep it.
 */
#include "GameCoverLayer.h"

#include <new>

#include "GameArt.h"
#include "GameBuild.h"
#include "GamePreferences.h"
#include "GameSlide.h"
#include "GameSound.h"
#include "GameStageLayer.h"
#include "GameStartScene.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/core/Log.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateTo.h"
#include "ember/scene/Sprite.h"

using namespace ember;

namespace {

constexpr float kSettingsOpen = -180.0f;

// Hands back null when the item can't be created, so a caller can make several buttons and test
// them together.
MenuItemImage* makeButton(const char* normal, const char* selected, float x, float y,
                          const MenuItem::Callback& callback) {
    MenuItemImage* item = MenuItemImage::create(normal, selected, callback);
    if (item) item->setPosition(x, y);
    return item;
}

// The off mark of a switch: a child of the switch, shown while the setting is off.
Sprite* addOffMark(MenuItemImage* toggle, const char* picture, bool on) {
    Sprite* mark = GameArt::spriteFromFile(picture);
    if (!mark) return nullptr;
    mark->setAnchorPoint(Vec2::ZERO);
    mark->setPosition(Vec2::ZERO);
    // From here on the mark's visibility is the working copy of the setting: onSoundToggle flips
    // it and derives the stored value from it.
    mark->setVisible(!on);
    toggle->addChild(mark, 50);
    return mark;
}

}  // namespace

GameCoverLayer* GameCoverLayer::create() {
    return GameBuild::create(new (std::nothrow) GameCoverLayer(), &GameCoverLayer::init);
}

bool GameCoverLayer::init() {
    if (!Layer::init()) return false;
    _exitToastShown = false;
    _infoToastShown = false;
    setKeypadEnabled(true);
    GameArt::addSheet("mao.plist");
    GameArt::addSheet("highlight.plist");
    setTag(kTag);
    _userDefault = UserDefault::getInstance();

    if (Sprite* background = GameArt::spriteFromFile("mainBackground.jpg")) {
        background->setAnchorPoint(Vec2::ZERO);
        background->setPosition(Vec2::ZERO);
        addChild(background);
    }
    Node* holder = Node::create();
    // The holder is filled here but joins the layer only after the figure, so the buttons come
    // later than the figure among children of equal z.
    if (!holder || !buildMenu(holder)) return false;

    // The figure runs the eight frames of its sheet for ever.
    if (Sprite* figure = Sprite::create()) {
        figure->setAnchorPoint(Vec2::ZERO);
        figure->setPosition(Vec2::ZERO);
        addChild(figure);
        Animation* run = GameArt::animation(GameArt::frameNames("mao (%d).png", 1, 8), 0.1f);
        // Without its frames the loop would have no length.
        if (run && !run->getFrames().empty()) figure->runAction(RepeatForever::create(Animate::create(run)));
    }
    addChild(holder);
    if (Sprite* logo = GameArt::spriteFromFile("logo.png")) {
        logo->setAnchorPoint(Vec2::ZERO);
        logo->setPosition(27, 220);
        addChild(logo);
    }
    holder->setTag(kHolderTag);
    holder->setVisible(true);
    // Built last, so that the toast follows everything else in the child list and covers it when
    // it slides down.
    return buildToast();
}

bool GameCoverLayer::buildMenu(Node* holder) {
    holder->setAnchorPoint(Vec2::ZERO);
    holder->setPosition(Vec2::ZERO);
    _startButton = makeButton("startMenu.png", "startMenuLock.png", 120, 140, [this](Ref* s) { onStart(s); });
    _infoButton = makeButton("alpha.png", "alphaLock.png", 300, 140, [this](Ref* s) { onInfo(s); });
    _settingsButton =
        makeButton("setMenu.png", "setMenuLock.png", 210, 55, [this](Ref* s) { onSettings(s); });
    _musicSwitch = makeButton("musicOn.png", "musicOn.png", 200, 70, [this](Ref* s) { onSoundToggle(s); });
    _soundSwitch = makeButton("soundOn.png", "soundOn.png", 200, 70, [this](Ref* s) { onSoundToggle(s); });
    // The handlers and setButtonsEnabled use these pointers without a test, so one missing button
    // has to fail the whole layer.
    if (!_startButton || !_infoButton || !_settingsButton || !_musicSwitch || !_soundSwitch) return false;
    // The switches start tucked in under the settings button and must not answer there; onSettings
    // enables them when it swings them out.
    _musicSwitch->setEnabled(false);
    _soundSwitch->setEnabled(false);
    // Without a stored value the setting counts as on, so on a first run both marks start hidden.
    _musicOffMark = addOffMark(_musicSwitch, "musicOff.png",
                               _userDefault->getBoolForKey(GamePreferences::kIsMusicOn, true));
    _soundOffMark = addOffMark(_soundSwitch, "soundOff.png",
                               _userDefault->getBoolForKey(GamePreferences::kIsSoundOn, true));
    if (!_musicOffMark || !_soundOffMark) return false;
    // The settings button last, so that it lies over the tucked-in switches.
    _mainMenu = Menu::create(_startButton, _infoButton, _musicSwitch, _soundSwitch, _settingsButton);
    if (!_mainMenu) return false;
    _mainMenu->setPosition(0.5f, 0.5f);
    holder->addChild(_mainMenu, 50);
    return true;
}

// The board and the title picture may be missing and the toast still works; the two buttons and
// their menu are required, because without them an opened toast could not be answered.
bool GameCoverLayer::buildToast() {
    _toast = Node::create();
    if (!_toast) return false;
    _toast->setAnchorPoint(Vec2::ZERO);
    _toast->setPosition(Vec2::ZERO);
    addChild(_toast);
    _toastBoard = GameArt::spriteFromFile("toastBoard.png");
    if (_toastBoard) {
        _toastBoard->setPosition(400, 280);
        _toast->addChild(_toastBoard);
    }
    replaceToastTitle("toastTitle3.png");
    _toastSure =
        makeButton("toastSure.png", "toastSureLock.png", 293, 197, [this](Ref* s) { onToastButton(s); });
    _toastCancel =
        makeButton("toastCancer.png", "toastCancerLock.png", 497, 197, [this](Ref* s) { onToastButton(s); });
    // The menu is made only when both buttons exist, so the single test below covers all three.
    _toastMenu = _toastSure && _toastCancel ? Menu::create(_toastSure, _toastCancel) : nullptr;
    if (!_toastMenu) return false;
    _toastMenu->setAnchorPoint(Vec2::ZERO);
    _toastMenu->setPosition(Vec2::ZERO);
    _toast->addChild(_toastMenu);
    // Parks the toast by moving only its parent node: the sure button at y 197 then sits at 697,
    // and sliding the node to zero brings it back to 197.
    _toast->setPositionY(kToastAbove);
    return true;
}

void GameCoverLayer::playClickSound() {
    GameSound::playEffect("menu.mp3");
}

// Null both when the layer has no parent yet and when the parent is of another type, so callers
// test the result before use.
GameStartScene* GameCoverLayer::getStartScene() const {
    return dynamic_cast<GameStartScene*>(const_cast<GameCoverLayer*>(this)->getParent());
}

void GameCoverLayer::setButtonsEnabled(bool enabled) {
    for (MenuItemImage* button : {_startButton, _infoButton, _settingsButton, _musicSwitch, _soundSwitch})
        button->setEnabled(enabled);
}

// The old title goes, and its pointer is cleared, before the new picture is loaded. If loading
// fails, the toast stays without a title and the field is null instead of pointing at a removed
// sprite. Whatever was hung on the old title, such as the digits from onInfo, leaves with it.
Sprite* GameCoverLayer::replaceToastTitle(const char* picture) {
    if (_toastTitle) {
        _toastTitle->removeFromParentAndCleanup(true);
        _toastTitle = nullptr;
    }
    _toastTitle = GameArt::spriteFromFile(picture);
    if (_toastTitle) {
        _toastTitle->setPosition(396, 280);
        _toast->addChild(_toastTitle);
    }
    return _toastTitle;
}

void GameCoverLayer::onStart(Ref* /*sender*/) {
    playClickSound();
    // Keys and menu are shut off before the chooser comes in, so the title doesn't answer beneath
    // it. This class doesn't turn them on again; whatever brings the title back has to do both.
    setKeypadEnabled(false);
    _mainMenu->setEnabled(false);
    log("GameCoverLayer start");
    GameStartScene* scene = getStartScene();
    if (scene && scene->_stageLayer) scene->_stageLayer->showStageChooser();
}

void GameCoverLayer::onInfo(Ref* /*sender*/) {
    playClickSound();
    // One toast serves two uses, so it must not be set up again while either is showing; the tap
    // still clicks.
    if (_exitToastShown || _infoToastShown) return;
    setButtonsEnabled(false);
    // With cancel hidden, the sure button moves to 395, midway between its usual 293 and cancel's
    // 497. onKeyReleased undoes both changes, since either use may follow the other.
    _toastSure->setPosition(395, 197);
    _toastCancel->setVisible(false);
    _infoToastShown = true;
    if (Sprite* title = replaceToastTitle("toastTitle6.png")) {
        // The digits are a child of the title, so the next title change removes them without a
        // field to track them.
        if (LabelAtlas* digits = LabelAtlas::create("0", "toastNum.png", 20, 26, '0')) {
            digits->setAnchorPoint(Vec2::ZERO);
            digits->setPosition(192, 5);
            title->addChild(digits);
        }
    }
    GameSlide::moveTo(_toast, 0.2f, Vec2::ZERO);
    _toastAnswer.open(_toast);
}

void GameCoverLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    if (keyCode != EventKeyboard::KeyCode::KEY_BACK) return;
    // The stage chooser still sliding away lies over the title: no question under it.
    GameStartScene* scene = getStartScene();
    // An exact comparison: a chooser even one point off its resting place blocks the question. The
    // return comes before the click, so the key is silent then.
    if (scene && scene->_stageLayer && scene->_stageLayer->getPositionX() != GameStageLayer::kHiddenX) return;
    playClickSound();
    if (_exitToastShown || _infoToastShown) return;
    setButtonsEnabled(false);
    _toastSure->setPosition(293, 197);
    _toastCancel->setVisible(true);
    _exitToastShown = true;
    replaceToastTitle("toastTitle3.png");
    GameSlide::moveTo(_toast, 0.2f, Vec2::ZERO);
    _toastAnswer.open(_toast);
}

void GameCoverLayer::onToastButton(Ref* sender) {
    // A refused tap leaves before any flag or button changes, so a toast that has been answered
    // can't be answered again from here.
    if (!_toastAnswer.take(sender)) return;
    // The flag is read before it is cleared below. Sure ends the game only for the exit question;
    // on the info panel it closes the toast, as cancel does for the question.
    if (sender == _toastSure && _exitToastShown)
        Director::getInstance()->end();
    else
        GameSlide::moveTo(_toast, 0.2f, Vec2(0, kToastAbove));
    setButtonsEnabled(true);
    _exitToastShown = false;
    _infoToastShown = false;
}

void GameCoverLayer::onSettings(Ref* /*sender*/) {
    playClickSound();
    // The angle tells whether the switches are out: 0 is closed, -180 is open. Halfway through the
    // 0.3 second swing, at about -90, neither branch matches, so a tap then only clicks and can't
    // start a second, conflicting swing. Both end angles must therefore be reached exactly.
    const float rotation = _settingsButton->getRotation();
    if (rotation == 0.0f) {
        _settingsButton->runAction(RotateTo::create(0.3f, kSettingsOpen));
        _musicSwitch->setEnabled(true);
        _soundSwitch->setEnabled(true);
        // The switches come to rest 70 points to either side of the settings button at x 210;
        // closing sends both back to that point.
        GameSlide::moveTo(_musicSwitch, 0.3f, Vec2(140, 55));
        GameSlide::moveTo(_soundSwitch, 0.3f, Vec2(280, 55));
    } else if (rotation == kSettingsOpen) {
        _settingsButton->runAction(RotateTo::create(0.3f, 0.0f));
        _musicSwitch->setEnabled(false);
        _soundSwitch->setEnabled(false);
        GameSlide::moveTo(_musicSwitch, 0.3f, Vec2(210, 55));
        GameSlide::moveTo(_soundSwitch, 0.3f, Vec2(210, 55));
    }
}

void GameCoverLayer::onSoundToggle(Ref* sender) {
    // The click comes first: switching the sound on is silent, switching it off still clicks.
    playClickSound();
    if (sender == _musicSwitch) {
        // The mark is flipped first and the setting read from it: a hidden mark becomes visible,
        // so on is false, false is stored and the music stops. The value is stored even when there
        // is no audio engine.
        _musicOffMark->setVisible(!_musicOffMark->isVisible());
        const bool on = !_musicOffMark->isVisible();
        _userDefault->setBoolForKey(GamePreferences::kIsMusicOn, on);
        EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
        if (audio && on)
            audio->playBackgroundMusic("background.mp3", true);
        else if (audio)
            audio->stopBackgroundMusic(false);
    } else if (sender == _soundSwitch) {
        // Only the setting changes here; unlike the music, nothing is started or stopped.
        _soundOffMark->setVisible(!_soundOffMark->isVisible());
        _userDefault->setBoolForKey(GamePreferences::kIsSoundOn, !_soundOffMark->isVisible());
    }
}
