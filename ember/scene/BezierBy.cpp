/*
 * Moves a node along a cubic curve given as offsets from where the node stands when the action
 * starts. startWithTarget records that position, and each update turns the time into an offset and
 * hands it to placeStacked with the start and previous positions.
 */
#include "ember/scene/BezierBy.h"

#include <cmath>
#include <new>

#include "ember/scene/Node.h"
#include "ember/scene/StackedPosition.h"

namespace ember {

namespace {

// The four weights add up to 1: t = 0 gives a, t = 1 gives d, and t = 0.5 weighs them 1/8, 3/8,
// 3/8 and 1/8.
float bezierAt(float a, float b, float c, float d, float t) {
    return std::pow(1.0f - t, 3.0f) * a + 3.0f * t * std::pow(1.0f - t, 2.0f) * b +
           3.0f * std::pow(t, 2.0f) * (1.0f - t) * c + std::pow(t, 3.0f) * d;
}

}  // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    return createAutoreleased(new (std::nothrow) BezierBy(), &BezierBy::initWithDuration, duration, config);
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(_duration, _config);
}

BezierBy* BezierBy::reverse() const {
    // Offsets are now measured from the old end, so the control points swap and shift by it. End
    // (10, 0) with controls (2, 5) and (8, 5) becomes end (-10, 0) with controls (-2, 5) and (-8,
    // 5).
    BezierConfig reversed;
    reversed.endPosition = -_config.endPosition;
    reversed.controlPoint1 = _config.controlPoint2 + reversed.endPosition;
    reversed.controlPoint2 = _config.controlPoint1 + reversed.endPosition;
    return BezierBy::create(_duration, reversed);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    const float x =
        bezierAt(0.0f, _config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t);
    const float y =
        bezierAt(0.0f, _config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t);
    placeStacked(_target, _startPosition, _previousPosition, Vec2(x, y));
}

}  // namespace ember
