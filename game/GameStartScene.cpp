#include "GameStartScene.h"

#include <new>

#include "GameBuild.h"
#include "GameCoverLayer.h"
#include "GameStageLayer.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"

using namespace ember;

namespace {

GameStartScene* s_sharedScene = nullptr;

bool isOnDirectorStack(Scene* scene) {
    for (Scene* s : Director::getInstance()->getScenesStack())
        if (s == scene) return true;
    return Director::getInstance()->getRunningScene() == scene;
}

}  // namespace

GameStartScene* GameStartScene::create() {
    return GameBuild::create(new (std::nothrow) GameStartScene(), &GameStartScene::init);
}

bool GameStartScene::init() {
    if (!Scene::init()) return false;
    _coverLayer = GameCoverLayer::create();
    if (!_coverLayer) {
        log("GameStartScene::init: the title layer cannot be built");
        return false;
    }
    addChild(_coverLayer, 0);
    _stageLayer = GameStageLayer::create();
    if (!_stageLayer) {
        log("GameStartScene::init: the stage chooser cannot be built");
        return false;
    }
    addChild(_stageLayer, 0);
    return true;
}

void GameStartScene::onEnter() {
    Scene::onEnter();
    _entered = true;
}

GameStartScene* GameStartScene::getSharedScene() {
    // A kept scene that was replaced has been cleaned up: its animations are gone, so build anew.
    if (s_sharedScene && s_sharedScene->_entered && !isOnDirectorStack(s_sharedScene)) purgeSharedScene();
    if (!s_sharedScene) {
        s_sharedScene = create();
        if (s_sharedScene) s_sharedScene->retain();
    }
    return s_sharedScene;
}

void GameStartScene::purgeSharedScene() {
    if (!s_sharedScene) return;
    // A scene that never ran still has its layers' actions, which would keep them alive.
    if (!s_sharedScene->_entered) s_sharedScene->cleanup();
    s_sharedScene->release();
    s_sharedScene = nullptr;
}
