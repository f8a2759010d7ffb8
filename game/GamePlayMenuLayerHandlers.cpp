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
    takeDownReviveOffer(play);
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
    _resultAnswer.open(_resultBoard);
    // The run is over: only the board's buttons answer, not the game's buttons under it.
    _hudMenu->setEnabled(false);
    _hudAnswer.close();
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
    if (!play || !_hudAnswer.lets(sender)) return;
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
        GamePreferences::addToCount(GamePreferences::kBolus, 0, -1);
    }
}

void GamePlayMenuLayer::onUseShield(Ref* sender) {
    GamePlayScene* play = getPlayLayer();
    if (!play || !_hudAnswer.lets(sender)) return;
    playEffect("menu.mp3");
    const int stock = _userDefault->getIntegerForKey(GamePreferences::kDefense, 0);
    // Out of stock, also in the guided run: the shop (which the guided run keeps shut), no shield.
    if (stock <= 0) {
        openShop(sender);
        return;
    }
    if (_shieldButton->isVisible() && !play->_player->hasShield()) {
        play->_player->showShield();
        GamePreferences::addToCount(GamePreferences::kDefense, 0, -1);
    }
}

void GamePlayMenuLayer::openShop(Ref* sender) {
    if (isGuided() || !_hudAnswer.lets(sender)) return;
    Scene* shop = GameShopScene::createScene();
    if (!shop) {
        log("GamePlayMenuLayer::openShop: the shop failed to load");
        return;
    }
    Director::getInstance()->pushScene(shop);
}

void GamePlayMenuLayer::onReviveWithBolus(Ref* sender) {
    // The offer shows whenever its answer is open.
    if (!_reviveOfferAnswer.take(sender)) return;
    playEffect("menu.mp3");
    GamePlayScene* play = getPlayLayer();
    if (!play) return;
    takeDownReviveOffer(play);
    play->_autoRun = true;
    play->_player->setPositionY(190);
    play->reviveWithBolus();
    _reviveOfferTimer->setPercentage(100);
    if (_userDefault->getIntegerForKey(GamePreferences::kBolus, 0) > 0)
        GamePreferences::addToCount(GamePreferences::kBolus, 0, -1);
}

bool GamePlayMenuLayer::showReviveOffer() {
    if (!_reviveOffer && !buildReviveOffer()) return false;
    _reviveOfferTimer->setPercentage(100);
    _reviveOffer->setVisible(true);
    _reviveOfferAnswer.open(_reviveOffer);
    // The offer is a board: the game's buttons wait for its answer, as under the revive panel.
    setGameButtonsEnabled(false);
    return true;
}

void GamePlayMenuLayer::takeDownReviveOffer(GamePlayScene* play) {
    _reviveOffer->setVisible(false);
    _reviveOfferAnswer.close();
    setGameButtonsEnabled(true);
    play->releaseReviveOffer();
}

void GamePlayMenuLayer::setGameButtonsEnabled(bool enabled) {
    for (MenuItemImage* button : {_pauseButton, _shopButton, _powerUpButton, _shieldButton})
        if (button) button->setEnabled(enabled);
}

void GamePlayMenuLayer::onPause(Ref* sender) {
    Node* board = getChildByTag(kPauseBoardTag);
    // The board's continue (or the game's own call while the board shows), else the pause button.
    // A continue after another answer of the board would pause the game again under its fade.
    const bool resuming = sender ? GameAnswer::isPartOf(sender, board) : isPauseBoardShown();
    if (!(resuming ? _pauseAnswer : _hudAnswer).lets(sender)) return;
    playEffect("menu.mp3");
    GamePlayScene* play = getPlayLayer();
    if (!play || play->_guide || play->_runOver) return;
    Director* director = Director::getInstance();
    if (resuming) {
        _pauseAnswer.take(sender);
        if (board) board->setVisible(false);
        _hudMenu->setVisible(true);
        director->resume();
    } else {
        director->pause();
        if (board) board->setVisible(true);
        _hudMenu->setVisible(false);
        _pauseAnswer.open(board);
    }
}

void GamePlayMenuLayer::onTutorialTap(Ref* /*sender*/) {
    playEffect("menu.mp3");
}

void GamePlayMenuLayer::onReturnToTitle(Ref* sender) {
    GamePlayScene* play = getPlayLayer();
    if (!leavingBoardLets(sender)) return;
    // Once the run is left, a second press (a quick double tap) has nothing left to do.
    if (isGuided() || (play && play->_leaving)) return;
    playEffect("menu.mp3");
    GameStartScene* title = GameStartScene::create();
    if (!title) {
        log("GamePlayMenuLayer::onReturnToTitle: the title scene failed to load");
        return;
    }
    // Back to the stage chooser, as if the title's start button had been pressed.
    title->_coverLayer->onStart(nullptr);
    leave(title);
}

void GamePlayMenuLayer::onRestart(Ref* sender) {
    GamePlayScene* play = getPlayLayer();
    if (!leavingBoardLets(sender) || (play && play->_leaving)) return;
    _userDefault->setBoolForKey(GamePreferences::kRelive, true);
    if (!play || play->_guide) return;
    playEffect("menu.mp3");
    int stage = play->_stage + (sender && sender == _nextButton ? 1 : 0);
    if (GamePreferences::grantStageTwoGift(stage)) return;
    stage = std::min(stage, GamePreferences::kStageCount - 1);
    if (Scene* next = GamePlayScene::GameScene(stage)) leave(next);
}

void GamePlayMenuLayer::leave(Scene* next) {
    // Every board of the layer has answered, whichever button or call it was: what the fade still
    // draws does nothing.
    for (GameAnswer* answer :
         {&_hudAnswer, &_pauseAnswer, &_resultAnswer, &_reviveOfferAnswer, &_moneyToastAnswer, &_exitAnswer})
        answer->close();
    // The old run plays no more during the fade: no deaths, pickups, rewards or store writes.
    if (GamePlayScene* play = getPlayLayer()) play->leaveRun();
    Director* director = Director::getInstance();
    director->replaceScene(TransitionFade::create(0.5f, next));
    if (director->isPaused()) director->resume();
}

bool GamePlayMenuLayer::leavingBoardLets(Ref* sender) {
    if (!sender) return true;
    if (Node* board = getChildByTag(kPauseBoardTag); board && GameAnswer::isPartOf(sender, board))
        return _pauseAnswer.lets(sender);
    if (_resultBoard && GameAnswer::isPartOf(sender, _resultBoard)) return _resultAnswer.lets(sender);
    return true;
}

void GamePlayMenuLayer::onShare(Ref* sender) {
    if (!leavingBoardLets(sender)) return;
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

int GamePlayMenuLayer::shownLesson() const {
    for (int phase = 1; phase <= kTutorialPictureCount; ++phase)
        if (isTutorialPictureShown(phase)) return phase;
    return 0;
}

bool GamePlayMenuLayer::isPauseBoardShown() const {
    const Node* board = getChildByTag(kPauseBoardTag);
    return board && board->isVisible();
}

void GamePlayMenuLayer::hideTutorialPicture(int phase) {
    if (phase >= 1 && phase <= kTutorialPictureCount && _tutorialPictures[phase - 1])
        _tutorialPictures[phase - 1]->setVisible(false);
}

// ---- Toasts ----

void GamePlayMenuLayer::showNotEnoughMoneyToast() {
    GameSlide::moveTo(_moneyToast, kToastMove, Vec2::ZERO);
    _moneyToastAnswer.open(_moneyToast);
}

void GamePlayMenuLayer::onNotEnoughMoneyChoice(bool accept, Ref* sender) {
    if (!_moneyToastAnswer.take(sender)) return;
    if (accept && _coinPanel) _coinPanel->showPanel();
    GameSlide::moveTo(_moneyToast, kToastMove, Vec2(0, 500));
}

void GamePlayMenuLayer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    if (keyCode != EventKeyboard::KeyCode::KEY_BACK || _exitToastShown) return;
    // Another board up: the key closes it where it can be closed, and never stacks the question
    // under or behind it.
    if (closeBoardForBackKey()) return;
    playEffect("menu.mp3");
    buildExitToast();
    if (!_exitToastShown) return;
    // The run holds still from the key on: nothing comes up under the question while it slides in.
    if (GamePlayScene* play = getPlayLayer()) play->pauseGameNodes();
    _exitToast->setPositionY(500);
    GameSlide::run(_exitToast, Sequence::create(MoveTo::create(kToastMove, Vec2::ZERO),
                                                CallFunc::create([this] { pauseGame(); })));
}

bool GamePlayMenuLayer::closeBoardForBackKey() {
    GamePlayScene* play = getPlayLayer();
    if (!play || play->_leaving) return true;
    if (_moneyToast->getPositionY() != 500) {
        onNotEnoughMoneyChoice(false);
        return true;
    }
    if (_coinPanel->getPositionX() != GameMoreMoneyLayer::kHiddenX) {
        _coinPanel->onClose(nullptr);
        return true;
    }
    if (isPauseBoardShown()) {
        onPause(nullptr);  // continue
        return true;
    }
    // The revive panel and offer, a lesson and the result board wait for their own buttons.
    return play->_runOver || play->_revivePanelShown || (_reviveOffer && _reviveOffer->isVisible()) ||
           shownLesson() != 0 || Director::getInstance()->isPaused();
}

void GamePlayMenuLayer::onExitGame(Ref* sender) {
    // A question already answered may still be sliding away: its buttons are done.
    if (!_exitAnswer.take(sender)) return;
    Director::getInstance()->end();
}

void GamePlayMenuLayer::onCloseExitToast(Ref* sender) {
    if (!_exitAnswer.take(sender)) return;
    Director::getInstance()->resume();
    if (GamePlayScene* play = getPlayLayer()) play->resumeGameNodes();
    _exitToastShown = false;
    if (_exitToast) GameSlide::moveTo(_exitToast, kToastMove, Vec2(0, 500));
}

void GamePlayMenuLayer::pauseGame() {
    Director::getInstance()->pause();
}
