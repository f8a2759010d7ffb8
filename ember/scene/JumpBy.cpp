/*
 * Moves a node along a chain of parabolas: each update computes the whole offset from the start
 * and hands it to placeStacked with the start and previous positions. startWithTarget must run
 * first, since it records both.
 */
#include "ember/scene/JumpBy.h"

#include <cmath>
#include <new>

#include "ember/scene/Node.h"
#include "ember/scene/StackedPosition.h"

namespace ember {

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    return createAutoreleased(new (std::nothrow) JumpBy(), &JumpBy::initWithDuration, duration, delta, height,
                              jumps);
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    if (jumps >= 0) {
        _delta = delta;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const {
    return JumpBy::create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    // With 2 jumps, height 100 and t = 0.25, frac is 0.5 and the hop term is 100, its peak; at t =
    // 1 frac is 0 and only the offset remains.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    const float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    const float x = _delta.x * t;
    placeStacked(_target, _startPosition, _previousPosition, Vec2(x, y));
}

}  // namespace ember
