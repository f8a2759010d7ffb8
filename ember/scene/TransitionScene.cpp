#include "ember/scene/TransitionScene.h"

#include "ember/core/Log.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

void resetScene(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

}  // namespace

TransitionScene::~TransitionScene() {
    if (_inScene) _inScene->release();
    if (_outScene) _outScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) {
        log("TransitionScene::initWithDuration: no incoming scene");
        return false;
    }
    if (scene == _director->getRunningScene()) {
        log("TransitionScene::initWithDuration: the incoming scene is the running scene");
        return false;
    }
    if (!Scene::init()) return false;

    _duration = duration;
    _inScene = scene;
    _inScene->retain();
    _outScene = _director->getRunningScene();
    if (!_outScene) _outScene = Scene::create();
    if (!_outScene) return false;
    _outScene->retain();

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    Scene* under = _isInSceneOnTop ? _outScene : _inScene;
    Scene* over = _isInSceneOnTop ? _inScene : _outScene;
    under->visit(renderer, transform, flags);
    over->visit(renderer, transform, flags);
}

void TransitionScene::finish() {
    resetScene(_inScene, true);
    resetScene(_outScene, false);
    schedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float dt) {
    (void)dt;
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    // Read before the replacement below sets the flag for this transition's own exit.
    _isSendCleanupToScene = _director->isSendCleanupToScene();
    _director->replaceScene(_inScene);
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::onEnter() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeEnter))
        return;
    Scene::onEnter();
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeExit))
        return;
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    _outScene->onExit();
    _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeCleanup)) {
        return;
    }
    Scene::cleanup();
    if (_isSendCleanupToScene) _outScene->cleanup();
}

}  // namespace ember
