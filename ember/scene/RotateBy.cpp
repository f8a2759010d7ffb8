/*
 * Turns a node by a fixed amount from wherever it stands when the action starts. A flag chosen at
 * creation selects three-axis rotation or the X and Y skew rotations. startWithTarget reads the
 * start angle in that form, and update gives it to rotation::apply with the delta, so
 * startWithTarget has to run first.
 */
#include "ember/scene/RotateBy.h"

#include <new>

#include "ember/scene/RotationSupport.h"

namespace ember {

RotateBy* RotateBy::create(float duration, float angle) {
    // Equal X and Y deltas let rotation::apply set one plain rotation, provided the start skews
    // are equal too.
    return create(duration, angle, angle);
}

RotateBy* RotateBy::create(float duration, float angleX, float angleY) {
    return createAutoreleased(new (std::nothrow) RotateBy(), &RotateBy::initWithDuration, duration,
                              Vec3(angleX, angleY, 0.0f), false);
}

RotateBy* RotateBy::create(float duration, const Vec3& angles) {
    return createAutoreleased(new (std::nothrow) RotateBy(), &RotateBy::initWithDuration, duration, angles,
                              true);
}

bool RotateBy::initWithDuration(float duration, const Vec3& delta, bool is3D) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle = delta;
    _is3D = is3D;
    return true;
}

RotateBy* RotateBy::clone() const {
    return createAutoreleased(new (std::nothrow) RotateBy(), &RotateBy::initWithDuration, _duration,
                              _deltaAngle, _is3D);
}

RotateBy* RotateBy::reverse() const {
    return createAutoreleased(new (std::nothrow) RotateBy(), &RotateBy::initWithDuration, _duration,
                              -_deltaAngle, _is3D);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startAngle = rotation::startAngle(target, _is3D);
}

void RotateBy::update(float t) {
    if (_target) rotation::apply(_target, _is3D, _startAngle, _deltaAngle, t);
}

}  // namespace ember
