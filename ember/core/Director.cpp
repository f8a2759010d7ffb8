#include "ember/core/Director.h"

#include <new>

#include "ember/core/EventCustom.h"
#include "ember/core/EventDispatcher.h"
#include "ember/core/Scheduler.h"
#include "ember/scene/Scene.h"

namespace ember {

namespace {

Director* sharedDirector = nullptr;

constexpr ssize_t kSceneStackCapacity = 15;

}  // namespace

Director* Director::getInstance() {
    if (!sharedDirector) {
        sharedDirector = new (std::nothrow) Director();
        if (sharedDirector) sharedDirector->init();
    }
    return sharedDirector;
}

Director::Director() = default;

bool Director::init() {
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);
    _purgeDirectorInNextLoop = false;

    _scheduler = new (std::nothrow) Scheduler();
    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _eventAfterDraw = new (std::nothrow) EventCustom("director_after_draw");
    _eventAfterVisit = new (std::nothrow) EventCustom("director_after_visit");
    _eventBeforeUpdate = new (std::nothrow) EventCustom("director_before_update");
    _eventAfterUpdate = new (std::nothrow) EventCustom("director_after_update");
    _eventProjectionChanged = new (std::nothrow) EventCustom("director_projection_changed");
    for (EventCustom* event : {_eventAfterDraw, _eventAfterVisit, _eventBeforeUpdate, _eventAfterUpdate,
                               _eventProjectionChanged}) {
        if (event) event->setUserData(this);
    }
    return true;
}

Director::~Director() {
    if (_runningScene) _runningScene->release();
    _runningScene = nullptr;
    if (_scheduler) _scheduler->release();
    _scheduler = nullptr;
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    _scenesStack.clear();
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = nullptr;
    if (sharedDirector == this) sharedDirector = nullptr;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    _sendCleanupScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) return;
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::setNextScene() {
    if (!_nextScene) return;
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupScene) _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _runningScene->retain();
    _nextScene = nullptr;
    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
}

void Director::reset() {
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    if (_scheduler) _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();

    _scenesStack.clear();
}

}  // namespace ember
