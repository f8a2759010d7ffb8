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
    // While another change has overtaken this transition (a later transition fades from it, or a
    // change waits for the next switch) it asks again at the next update; the change will exit it,
    // or be undone within the frame.
    if (!_director->handOverScene(this, _inScene)) return;
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    _outScene->setVisible(true);
}

void TransitionScene::takeOverOutScene(Scene* scene) {
    if (!scene || scene == _inScene) return;
    replaceOutScene(scene);
    _hasOutScene = true;
}

void TransitionScene::replaceOutScene(Scene* scene) {
    if (scene == _outScene) return;
    Scene* previous = _outScene;
    _outScene = scene;
    _outScene->retain();
    if (!previous) return;
    previous->setVisible(true);
    if (_hasOutScene && !_director->isSceneOnStack(previous)) previous->cleanup();
    previous->release();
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
    // An outgoing scene that does not run (nothing ran when the director switched to this transition,
    // or it comes back after the scene that showed it has left) is not brought back: the transition
    // fades from an empty scene.
    if (!_outScene->isRunning()) {
        if (Scene* empty = Scene::create()) {
            replaceOutScene(empty);
            _hasOutScene = false;
        }
    }
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeExit))
        return;
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    // Back on the screen after being covered, the transition runs its course again.
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    // An empty outgoing scene (nothing ran when the transition came in) was never entered.
    if (_outScene->isRunning()) _outScene->onExit();
    _outScene->setVisible(true);
    // An outgoing scene the stack holds is the stack's to clean up when it leaves it.
    if (_director->isSceneOnStack(_outScene)) _hasOutScene = false;
    if (_director->getNextScene() == _inScene) {
        _inScene->onEnterTransitionDidFinish();
    } else {
        _inScene->onExitTransitionDidStart();
        _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeCleanup)) {
        return;
    }
    Scene::cleanup();
    if (_hasOutScene && !_director->isSceneOnStack(_outScene)) _outScene->cleanup();
    if (!_director->isSceneOnStack(_inScene)) _inScene->cleanup();
}

}  // namespace ember
