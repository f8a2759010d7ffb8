/*
 * Turns a node to a given angle. The destination is fixed at creation, but the start and the
 * difference are worked out in startWithTarget, so a reused action or a clone adapts to the node's
 * angle at that moment. update then only interpolates through rotation::apply.
 */
#include "ember/scene/RotateTo.h"

#include <cmath>
#include <new>

#include "ember/scene/RotationSupport.h"

namespace ember {

namespace {

// The start within one turn, and the difference to the destination as the shorter turn.
void shortestTurn(float destination, float& start, float& difference) {
    // fmod keeps the sign of the start: 370 becomes 10 and -370 becomes -10.
    start = std::fmod(start, start > 0.0f ? 360.0f : -360.0f);
    difference = destination - start;
    // From 350 to 10 the plain difference is -340, which becomes +20; the node passes through 360
    // and ends at 370, the same direction as 10.
    if (difference > 180.0f) difference -= 360.0f;
    if (difference < -180.0f) difference += 360.0f;
}

}  // namespace

RotateTo* RotateTo::create(float duration, float angle) {
    return createAutoreleased(new (std::nothrow) RotateTo(), &RotateTo::initWithDuration, duration,
                              Vec3(angle, angle, 0.0f), false);
}

bool RotateTo::initWithDuration(float duration, const Vec3& destination, bool is3D) {
    ActionInterval::initWithDuration(duration);
    _destinationAngle = destination;
    _is3D = is3D;
    return true;
}

RotateTo* RotateTo::clone() const {
    return createAutoreleased(new (std::nothrow) RotateTo(), &RotateTo::initWithDuration, _duration,
                              _destinationAngle, _is3D);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startAngle = rotation::startAngle(target, _is3D);
    shortestTurn(_destinationAngle.x, _startAngle.x, _difference.x);
    shortestTurn(_destinationAngle.y, _startAngle.y, _difference.y);
    shortestTurn(_destinationAngle.z, _startAngle.z, _difference.z);
}

void RotateTo::update(float t) {
    if (_target) rotation::apply(_target, _is3D, _startAngle, _difference, t);
}

}  // namespace ember
