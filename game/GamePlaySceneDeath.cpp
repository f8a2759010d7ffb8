// The play layer's deaths: the pet's free revive, the paid revive panel, the revive for a power-up
// that the menu layer offers, and the end of a run that was not saved.
#include <vector>

#include "GameArt.h"
#include "GamePlayBackgroundLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameSlide.h"
#include "GameSound.h"
#include "PlayerSprite.h"
#include "ember/core/Log.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/FadeTo.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"

using namespace ember;

namespace {

constexpr int kRevivePrice = 30000;
constexpr float kRevivedY = 190;
// The panel's moves are instant in effect, but run as actions so the game nodes pause only once the
// panel is in place.
constexpr float kPanelMove = 0.0001f;

}  // namespace

void GamePlayScene::playerDied() {
    if (_leaving) return;
    log("GamePlayScene::playerDied: stage %d, %d hearts left", _stage, _player->_lives);
    if (GamePreferences::takePetRevive()) {
        raiseHero();
        return;
    }
    if (GamePlayMenuLayer* menu = findMenuLayer()) menu->setGameButtonsEnabled(false);
    showRevivePanel();
}

void GamePlayScene::showRevivePanel() {
    if (_revivePanelShown) return;
    GamePlayMenuLayer* menu = findMenuLayer();
    Node* panel = Node::create();
    Sprite* picture = GameArt::spriteFromFile("Revive11.png");
    MenuItemImage* buy = GameArt::menuItem("sign.png", "signLock.png", [this](Ref* s) { onBuyRevive(s); });
    MenuItemImage* close =
        GameArt::menuItem("sign_close_1.png", "sign_close_1.png", [this](Ref* s) { onCloseRevivePanel(s); });
    Menu* buttons = Menu::create();
    if (!menu || !panel || !picture || !buy || !close || !buttons) {
        // Without its panel a death would leave the run going with no hearts: it ends here instead.
        log("GamePlayScene::showRevivePanel: the revive panel failed to load");
        if (menu) menu->setGameButtonsEnabled(true);
        _player->_lives = 0;
        endRun(this);
        return;
    }
    _revivePanelShown = true;
    GameSound::playEffect("menu.mp3");
    _revivePanel = panel;
    _revivePanel->setAnchorPoint(Vec2::ZERO);
    _revivePanel->setPosition(Vec2::ZERO);
    menu->addChild(_revivePanel, 1000);
    picture->setPosition(400, 260);
    _revivePanel->addChild(picture);
    buttons->setPosition(Vec2::ZERO);
    buttons->setAnchorPoint(Vec2::ZERO);
    buy->setPosition(400, 150);
    close->setPosition(647, 417);
    buttons->addChild(buy);
    buttons->addChild(close);
    _revivePanel->addChild(buttons);
    _reviveAnswer.open(_revivePanel);
    _revivePanel->setPositionY(500);
    GameSlide::run(_revivePanel, Sequence::create(MoveTo::create(kPanelMove, Vec2::ZERO),
                                                  CallFunc::create([this] { pauseGameNodes(); })));
}

void GamePlayScene::onBuyRevive(Ref* sender) {
    if (!_reviveAnswer.lets(sender)) return;
    const int coins =
        _userDefault->getIntegerForKey(GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault);
    // Too few coins is no answer: the panel stays up.
    if (coins < kRevivePrice) {
        if (GamePlayMenuLayer* menu = findMenuLayer()) menu->showNotEnoughMoneyToast();
        return;
    }
    _reviveAnswer.take(sender);
    GamePreferences::addCoins(-kRevivePrice);
    revivePlayer();
}

void GamePlayScene::raiseHero() {
    _autoRun = true;
    _player->_lives = 3;
    _player->setPositionY(kRevivedY);
    playReviveAnimation();
    _player->_jumpCount = 0;
    _player->switchAction(_player->createRunAction());
}

void GamePlayScene::revivePlayer() {
    resumeGameNodes();
    _revivePanelShown = false;
    raiseHero();
    if (_revivePanel) GameSlide::moveTo(_revivePanel, kPanelMove, Vec2(0, 500));
    if (GamePlayMenuLayer* menu = findMenuLayer()) menu->setGameButtonsEnabled(true);
}

void GamePlayScene::onCloseRevivePanel(Ref* sender) {
    if (!_reviveAnswer.take(sender)) return;
    resumeGameNodes();
    // The panel is gone: a later death (after a revive the menu layer offers) opens a new one.
    _revivePanelShown = false;
    _player->_lives = 0;
    // The buttons come back before the run's end, which may put up the revive offer and shut them.
    if (GamePlayMenuLayer* menu = findMenuLayer()) menu->setGameButtonsEnabled(true);
    endRun(this);
    _player->_jumpCount = 0;
    _player->switchAction(_player->createRunAction());
    if (_revivePanel) GameSlide::moveTo(_revivePanel, kPanelMove, Vec2(0, 500));
}

void GamePlayScene::endRun(Node* parent) {
    for (int i = 0; i < 3; ++i)
        if (Node* heart = getChildByTag(kFirstHeartTag + i)) heart->setVisible(i < _player->_lives);
    clearHazards();
    _player->setVisible(false);
    if (parent) {
        if (Sprite* fallen = GameArt::spriteFromFile("player_hurt.png")) {
            fallen->setAnchorPoint(Vec2(0.5f, 0.2f));
            fallen->setPosition(_player->getPositionX() - parent->getPositionX(), _player->getPositionY());
            parent->addChild(fallen, 50);
        }
    }
    const bool offer = !_userDefault->getBoolForKey(GamePreferences::kIsFirstRelive, true) &&
                       _userDefault->getIntegerForKey(GamePreferences::kBolus, 0) >= 1;
    if (offer) {
        // The offer is built when the layer has none yet; without it the run ends as usual.
        GamePlayMenuLayer* menu = findMenuLayer();
        if (menu && menu->showReviveOffer()) {
            holdForReviveOffer();
            return;
        }
    }
    finishRun(checkTaskDone());
}

void GamePlayScene::finishRun(bool win) {
    if (_runOver || _leaving) return;
    _runOver = true;
    // A guided run may end before its last lesson; the board's buttons, shut while guided, must work.
    endGuide();
    if (GamePlayMenuLayer* menu = findMenuLayer()) menu->showResult(win);
}

bool GamePlayScene::checkTaskDone() {
    if (*_taskCounter < _taskTarget) return false;
    GamePreferences::writeTaskIndex(_stage);
    return true;
}

void GamePlayScene::clearHazards() {
    _hazardLayer->removeAllChildren();
    _warningLayer->removeAllChildren();
    _fire = nullptr;
    _fireWarning = nullptr;
}

void GamePlayScene::playReviveAnimation() {
    clearHazards();
    if (Sprite* pet = _player->_pet) {
        pet->runAction(MoveTo::create(0.8f, Vec2(370, 170)));
        pet->runAction(ScaleTo::create(0.8f, 1.7f));
    }
    _player->setVisible(false);
    startReviveSprite();
}

void GamePlayScene::reviveWithBolus() {
    GameSound::playEffect("addLife.mp3");
    clearHazards();
    _player->setVisible(false);
    for (int i = 0; i < 3; ++i) {
        if (Node* heart = getChildByTag(kFirstHeartTag + i)) {
            heart->stopAllActions();
            heart->setScale(1);
        }
    }
    _player->_lives = 3;
    startReviveSprite();
}

void GamePlayScene::startReviveSprite() {
    _reviveSprite = Sprite::create();
    if (!_reviveSprite) return;
    _reviveSprite->setAnchorPoint(Vec2(0.5f, 0));
    _reviveSprite->setPosition(230, 130);
    addChild(_reviveSprite, 500);
    std::vector<FiniteTimeAction*> steps{DelayTime::create(1.3f),
                                         CallFunc::create([this] { playAddLifeSound(); })};
    if (Animate* frames = GameArt::animate("revive (%d).png", 1, 15, 0.1f)) steps.push_back(frames);
    steps.push_back(CallFuncN::create([this](Node* node) { onReviveAnimationDone(node); }));
    _reviveSprite->runAction(Sequence::create(steps));
}

void GamePlayScene::onReviveAnimationDone(Node* node) {
    const bool revive = node == _reviveSprite;
    node->removeFromParentAndCleanup(true);
    if (!revive) return;
    _reviveSprite = nullptr;
    _player->setVisible(true);
    _autoRun = false;
    if (Sprite* pet = _player->_pet) {
        // The pet has done its part: it leaves, and the run goes on without it.
        pet->runAction(Sequence::create(FadeOut::create(1.0f),
                                        CallFuncN::create([this](Node* n) { onReviveAnimationDone(n); })));
        _player->releasePet();
    }
}

void GamePlayScene::playAddLifeSound() {
    GameSound::playEffect("addLife.mp3");
}

void GamePlayScene::pauseGameNodes() {
    _nodesHeld = true;
    pause();
    if (_backgroundLayer) _backgroundLayer->pause();
    _player->pause();
}

void GamePlayScene::resumeGameNodes() {
    // A run that was left stays still, whatever a panel's button asks.
    if (_leaving) return;
    _nodesHeld = false;
    Director* director = Director::getInstance();
    if (director->isPaused()) director->resume();
    resume();
    if (_backgroundLayer) _backgroundLayer->resume();
    _player->resume();
}

void GamePlayScene::holdForReviveOffer() {
    _layerHeld = true;
    pause();
}

void GamePlayScene::releaseReviveOffer() {
    _layerHeld = false;
    if (!_nodesHeld) resume();
}

void GamePlayScene::leaveRun() {
    _leaving = true;
    pauseGameNodes();
}

void GamePlayScene::onEnter() {
    Layer::onEnter();
    // Entering resumes every node; what a panel holds stays held.
    if (_nodesHeld) {
        pauseGameNodes();
    } else if (_layerHeld) {
        pause();
    }
}
