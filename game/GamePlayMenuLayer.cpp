#include "GamePlayMenuLayer.h"

#include <new>

#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameSound.h"
#include "PlayerSprite.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/SpriteBatchNode.h"

using namespace ember;

GamePlayMenuLayer* GamePlayMenuLayer::create() {
    return createAutoreleased(new (std::nothrow) GamePlayMenuLayer(), &GamePlayMenuLayer::init);
}

bool GamePlayMenuLayer::init() {
    _fireworkBatch = SpriteBatchNode::create("firework.png", 29);
    if (_fireworkBatch) addChild(_fireworkBatch);
    _fireworksLeft = 20;
    if (!Layer::init()) return false;
    setTag(kTag);
    _slideSpeed = 7.0f;
    _userDefault = UserDefault::getInstance();

    _hudMenu = Menu::create();
    if (!_hudMenu) return false;
    _hudMenu->setPosition(Vec2::ZERO);
    _hudMenu->setTag(kHudMenuTag);
    for (int i = 0; i < kTutorialPictureCount; ++i) {
        const std::string picture = StringUtils::format("teacher%d.png", i + 1);
        MenuItemImage* item = MenuItemImage::create(picture, picture, [this](Ref* sender) { onTutorialTap(sender); });
        if (!item) {
            log("GamePlayMenuLayer::init: no picture %s", picture.c_str());
            return false;
        }
        item->setPosition(400, 250);
        item->setVisible(false);
        _hudMenu->addChild(item);
        _tutorialPictures[i] = item;
    }
    addChild(_hudMenu, 50);
    return true;
}

GamePlayScene* GamePlayMenuLayer::getPlayLayer() const {
    Node* parent = const_cast<GamePlayMenuLayer*>(this)->getParent();
    return parent ? dynamic_cast<GamePlayScene*>(parent->getChildByTag(GamePlayScene::kTag)) : nullptr;
}

void GamePlayMenuLayer::playEffect(const char* file) {
    GameSound::playEffect(file);
}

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

void GamePlayMenuLayer::onTutorialTap(Ref* /*sender*/) {
    playEffect("menu.mp3");
}

void GamePlayMenuLayer::showResult(bool win) {
    GamePlayScene* play = getPlayLayer();
    log("res - win or lose");
    _win = win;
    if (play) {
        _slideSpeed = play->_speed;
        _resultJewels = play->_player->_jewels / 20;
    }
    if (win) {
        log("res - win");
        playEffect("win.mp3");
    } else {
        log("res - lose");
        playEffect("lose.mp3");
    }
    if (play) _bonus = GamePreferences::payRunReward(play->_stage, play->_player->_lives, play->_player->_jewels, win);
}
