#include "ember/loop/DisplayLinkDirector.h"

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Scheduler.h"

namespace ember {

void DisplayLinkDirector::setAnimationInterval(float interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::stopAnimation() {
    _invalid = true;
}

void DisplayLinkDirector::startAnimation() {
    getTimeOfDay(&_lastUpdate);
    _invalid = false;
    announceAnimationInterval();
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        // Destroys this director: nothing may touch it afterwards.
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else {
        // Work handed over from other threads runs on every tick, before the frame: the scheduler's
        // update, which also runs it, is skipped while paused and the frame while stopped, so a
        // "resume" or "start" handed over then would wait for ever.
        if (_scheduler) _scheduler->performHandedOverFunctions();
        if (!_invalid) {
            drawScene();
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

}  // namespace ember
