/*
 * Starting or initialising resets the clock, and each step offers the clamped progress to the
 * script first, calling update only when the script does not handle it.
 */
#include "ember/scene/ActionInterval.h"

#include <algorithm>

namespace ember {

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0.0f ? kMinimumDuration : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // With a duration of 2, 0.5 elapsed gives 0.25 and 2.3 gives 1. The maximum also covers a
    // negative duration, which initWithDuration lets through.
    const float t = std::clamp(_elapsed / std::max(_duration, kMinimumDuration), 0.0f, 1.0f);
    if (scriptHandlesUpdate(this, t)) return;
    update(t);
}

}  // namespace ember
