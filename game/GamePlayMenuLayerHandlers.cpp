// The menu layer at work: its frame (the result board's slide and the revive offer's countdown),
// the result with its reward and fireworks, the buttons, the tutorial pictures and the toasts.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "GameArt.h"
#include "GameCoverLayer.h"
#include "GameMoreMoneyLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameRandom.h"
#include "GameShopScene.h"
#include "GameSlide.h"
#include "GameStartScene.h"
#include "PlayerSprite.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionEase.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/TransitionFade.h"

using namespace ember;

namespace {

constexpr float kSlideDeceleration = 0.05f;
constexpr int kCountUpStep = 3;
constexpr float kOfferTimerStep = 0.5f;
constexpr float kToastMove = 0.2f;

}  // namespace

// ---- The frame ----

void GamePlayMenuLayer::update(float /*delta*/) {
    showCount(_bolusLabel, GamePreferences::kBolus);
    showCount(_defenseLabel, GamePreferences::kDefense);
    GamePlayScene* play = getPlayLayer();
    if (!play) return;
    if (play->_runOver) updateResultBoard(play);
    updateReviveOffer(play);
}

void GamePlayMenuLayer::updateResultBoard(GamePlayScene* play) {
    if (!_resultAtRest) {
        if (_slideSpeed > 0) _slideSpeed -= kSlideDeceleration;
        if (_slideSpeed <= 0) bringResultToRest(play);
    } else if (_countedBonus < _bonus) {
        _countedBonus = std::min(_countedBonus + kCountUpStep, _bonus);
        _resultLabel->setString(StringUtils::format("%d", _countedBonus + _resultJewels));
    }
    // The board starts 10 x speed^2 to the right, which the decelerating steps add up to.
    _resultBoard->setPositionX(_resultBoard->getPositionX() - _slideSpeed);
}

void GamePlayMenuLayer::bringResultToRest(GamePlayScene* play) {
    _resultAtRest = true;
    _slideSpeed = 0;
    play->fadeOutEnemies();
    const int lives = std::clamp(play->_player->_lives, 0, 3);
    for (int i = 0; i < lives; ++i) {
        _stars[i]->setVisible(true);
        _stars[i]->setScale(0);
        _stars[i]->runAction(
            Sequence::create(DelayTime::create(i * 0.1f), EaseBackOut::create(ScaleTo::create(0.3f, 1.0f))));
    }
    if (_win && !_fireworksScheduled) {
        _fireworksScheduled = true;
        schedule(static_cast<ScheduleSelector>(&GamePlayMenuLayer::spawnFirework), 0.1f);
    }
}

void GamePlayMenuLayer::updateReviveOffer(GamePlayScene* play) {
    if (!_reviveOffer || !_reviveOffer->isVisible()) return;
    const float left = _reviveOfferTimer->getPercentage() - kOfferTimerStep;
    _reviveOfferTimer->setPercentage(left);
    if (left > 0) return;
    _reviveOffer->setVisible(false);
    play->resume();
    play->finishRun(play->checkTaskDone());
}

// ---- The result ----

void GamePlayMenuLayer::showResult(bool win) {
    GamePlayScene* play = getPlayLayer();
    log("res - win or lose");
    _win = win;
    if (!play) return;
    _resultLabel->setString(play->_jewelLabel->getString());
    const float speed = play->_speed;
    _resultBoard->setPositionX(10 * speed * speed);
    _slideSpeed = speed;
    _resultJewels = play->_player->_jewels / 20;
    if (win) {
        log("res - win");
        playEffect("win.mp3");
        if (Sprite* picture = GameArt::spriteFromFile("win.png")) {
            _resultPicture->removeFromParent();
            _resultPicture = picture;
            _resultPicture->setAnchorPoint(Vec2(0.5f, 0.5f));
            _resultPicture->setPosition(400, 400);
            _resultBoard->addChild(_resultPicture, -1);
        }
    } else {
        log("res - lose");
        playEffect("lose.mp3");
        _nextButton->setEnabled(false);
    }
    _resultBoard->setVisible(true);
    _bonus = GamePreferences::payRunReward(play->_stage, play->_player->_lives, play->_player->_jewels, win);
}

void GamePlayMenuLayer::spawnFirework(float /*delta*/) {
    if (GameRandom::next() % 5 != 0) return;
    if (_fireworksLeft <= 0) return;
    --_fireworksLeft;
    Sprite* firework = GameArt::spriteFromFrame("firework (1).png");
    if (!firework) return;
    const int x = GameRandom::next() % 700 + 50;
    const int y = -(GameRandom::next() % 100);
    firework->setAnchorPoint(Vec2::ZERO);
    firework->setPosition(static_cast<float>(x), static_cast<float>(y));
    if (Animate* burst = GameArt::animate("firework (%d).png", 1, 19, 0.07f))
        firework->runAction(Sequence::create(burst, RemoveSelf::create()));
    _fireworkBatch->setLocalZOrder(500);
    _fireworkBatch->addChild(firework);
}

// ---- Buttons ----

void GamePlayMenuLayer::onUsePowerUp(Ref* sender) {
    GamePlayScene* play = getPlayLayer();
    if (!play) return;
    const int stock = _userDefault->getIntegerForKey(GamePreferences::kBolus, 0);
    if (!play->_guide) {
        // Out of stock: the shop, and no power-up.
        if (stock <= 0) {
            openShop(sender);
            return;
        }
    } else {
        // The guided run's last lesson; it ends the guide whatever the stock.
        if (!isTutorialPictureShown(4)) return;
        play->endGuide();
    }
    if (stock <= 0) return;
    PlayerSprite* hero = play->_player;
    if (hero->getPositionY() > 100 && hero->isVisible() && !play->_runOver && hero->_powerUpTimer == 0 &&
        !hero->getActionByTag(PlayerSprite::kFlyTag)) {
        hero->startPowerUp();
        _userDefault->setIntegerForKey(GamePreferences::kBolus, stock - 1);
    }
}

void GamePlayMenuLayer::onUseShield(Ref* sender) {
    playEffect("menu.mp3");
    GamePlayScene* play = getPlayLayer();
    if (!play) return;
    const int stock = _userDefault->getIntegerForKey(GamePreferences::kDefense, 0);
    // Out of stock, also in the guided run: the shop (which the guided run keeps shut), no shield.
    if (stock <= 0) {
        openShop(sender);
        return;
    }
    if (_shieldButton->isVisible() && !play->_player->hasShield()) {
        play->_player->showShield();
        _userDefault->setIntegerForKey(GamePreferences::kDefense, stock - 1);
    }
}

void GamePlayMenuLayer::openShop(Ref* /*sender*/) {
    if (isGuided()) return;
    Scene* shop = GameShopScene::createScene();
    if (!shop) {
        log("GamePlayMenuLayer::openShop: the shop failed to load");
        return;
    }
    Director::getInstance()->pushScene(shop);
}

void GamePlayMenuLayer::onReviveWithBolus(Ref* /*sender*/) {
    playEffect("menu.mp3");
    GamePlayScene* play = getPlayLayer();
    if (!play || !_reviveOffer || !_reviveOffer->isVisible()) return;
    _reviveOffer->setVisible(false);
    play->resume();
    play->_autoRun = true;
    play->_player->setPositionY(190);
    play->reviveWithBolus();
    _reviveOfferTimer->setPercentage(100);
    const int stock = _userDefault->getIntegerForKey(GamePreferences::kBolus, 0);
    _userDefault->setIntegerForKey(GamePreferences::kBolus, std::max(stock - 1, 0));
}

bool GamePlayMenuLayer::showReviveOffer() {
    if (!_reviveOffer && !buildReviveOffer()) return false;
    _reviveOfferTimer->setPercentage(100);
    _reviveOffer->setVisible(true);
    return true;
}

void GamePlayMenuLayer::setGameButtonsEnabled(bool enabled) {
    for (MenuItemImage* button : {_pauseButton, _shopButton, _powerUpButton, _shieldButton})
        if (button) button->setEnabled(enabled);
}

void GamePlayMenuLayer::onPause(Ref* /*sender*/) {
    playEffect("menu.mp3");
    GamePlayScene* play = getPlayLayer();
    if (!play || play->_guide || play->_runOver) return;
    Director* director = Director::getInstance();
    Node* board = getChildByTag(kPauseBoardTag);
    if (director->isPaused()) {
        if (board) board->setVisible(false);
        _hudMenu->setVisible(true);
        director->resume();
    } else {
        director->pause();
        if (board) board->setVisible(true);
        _hudMenu->setVisible(false);
    }
}

void GamePlayMenuLayer::onTutorialTap(Ref* /*sender*/) {
    playEffect("menu.mp3");
}

void GamePlayMenuLayer::onReturnToTitle(Ref* /*sender*/) {
    if (isGuided()) return;
    playEffect("menu.mp3");
    GameStartScene* title = GameStartScene::create();
    if (!title) {
        log("GamePlayMenuLayer::onReturnToTitle: the title scene failed to load");
        return;
    }
    // Back to the stage chooser, as if the title's start button had been pressed.
    title->_coverLayer->onStart(nullptr);
    Director* director = Director::getInstance();
    director->replaceScene(TransitionFade::create(0.5f, title));
    if (director->isPaused()) director->resume();
}

void GamePlayMenuLayer::onRestart(Ref* sender) {
    _userDefault->setBoolForKey(GamePreferences::kRelive, true);
    GamePlayScene* play = getPlayLayer();
    if (!play || play->_guide) return;
    playEffect("menu.mp3");
    int stage = play->_stage + (sender && sender == _nextButton ? 1 : 0);
    if (GamePreferences::grantStageTwoGift(stage)) return;
    stage = std::min(stage, GamePreferences::kStageCount - 1);
    Director* director = Director::getInstance();
    director->resume();
    Scene* next = GamePlayScene::GameScene(stage);
    if (!next) return;
    director->replaceScene(TransitionFade::create(0.5f, next));
}

void GamePlayMenuLayer::onShare(Ref* /*sender*/) {
    playEffect("menu.mp3");
}

// ---- Tutorial pictures ----

void GamePlayMenuLayer::showTutorialPicture() {
    GamePlayScene* play = getPlayLayer();
    if (!play) return;
    const int phase = play->_guidePhase;
    if (phase >= 1 && phase <= kTutorialPictureCount) _tutorialPictures[phase - 1]->setVisible(true);
}

bool GamePlayMenuLayer::isTutorialPictureShown(int phase) const {
    return phase >= 1 && phase <= kTutorialPictureCount && _tutorialPictures[phase - 1] &&
           _tutorialPictures[phase - 1]->isVisible();
}

void GamePlayMenuLayer::hideTutorialPicture(int phase) {
    if (phase >= 1 && phase <= kTutorialPictureCount && _tutorialPictures[phase - 1])
        _tutorialPictures[phase - 1]->setVisible(false);
}

// ---- Toasts ----

void GamePlayMenuLayer::showNotEnoughMoneyToast() {
    GameSlide::moveTo(_moneyToast, kToastMove, Vec2::ZERO);
}

void GamePlayMenuLayer::onNotEnoughMoneyChoice(bool accept) {
    if (accept && _coinPanel) _coinPanel->showPanel();
    GameSlide::moveTo(_moneyToast, kToastMove, Vec2(0, 500));
}

void GamePlayMenuLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    if (keyCode != EventKeyboard::KeyCode::KEY_BACK || _exitToastShown) return;
    playEffect("menu.mp3");
    buildExitToast();
    if (!_exitToastShown) return;
    _exitToast->setPositionY(500);
    GameSlide::run(_exitToast, Sequence::create(MoveTo::create(kToastMove, Vec2::ZERO),
                                                CallFunc::create([this] { pauseGame(); })));
}

void GamePlayMenuLayer::onExitGame(Ref* /*sender*/) {
    Director::getInstance()->end();
}

void GamePlayMenuLayer::onCloseExitToast(Ref* /*sender*/) {
    Director::getInstance()->resume();
    _exitToastShown = false;
    if (_exitToast) GameSlide::moveTo(_exitToast, kToastMove, Vec2(0, 500));
}

void GamePlayMenuLayer::pauseGame() {
    Director::getInstance()->pause();
}
