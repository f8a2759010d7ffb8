/*
 * Runs an interval action over and over by handing it each time step and starting it again
 * whenever it is done. Progress is kept in the inner action: step does not call the base class's
 * step, so update has nothing to do. startWithTarget must come before step, because each restart
 * uses the target stored there.
 */
#include "ember/scene/RepeatForever.h"

#include <cmath>
#include <new>

#include "ember/core/Log.h"

namespace ember {

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    return createAutoreleased(new (std::nothrow) RepeatForever(), &RepeatForever::initWithAction, inner);
}

bool RepeatForever::initWithAction(ActionInterval* inner) {
    if (!inner) {
        log("RepeatForever::initWithAction: refused, the action is missing");
        return false;
    }
    // Retained before the old action is released, so that passing the action already held cannot
    // destroy it.
    inner->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = inner;
    return true;
}

RepeatForever::~RepeatForever() {
    if (_innerAction) _innerAction->release();
    _innerAction = nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* reversed = _innerAction->reverse();
    if (!reversed) {
        log("RepeatForever::reverse: no reverse, its action has none");
        return nullptr;
    }
    return RepeatForever::create(reversed);
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* copy = _innerAction->clone();
    return copy ? RepeatForever::create(copy) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        const float duration = _innerAction->getDuration();
        float overshoot = _innerAction->getElapsed() - duration;
        // With a duration of 2, an elapsed time of 2.3 carries 0.3 over; 7 overshoots by 5, which
        // is cut to 1, so whole passes missed in one long step are skipped.
        if (overshoot > duration) overshoot = std::fmod(overshoot, duration);
        _innerAction->startWithTarget(_target);
        // The zero step uses up the first tick, so that the overshoot advances the new pass.
        _innerAction->step(0.0f);
        _innerAction->step(overshoot);
    }
}

void RepeatForever::update(float) {}

}  // namespace ember
