/*
 * Moves a node by a share of an offset that grows with t, measured from a start position that is
 * corrected as it goes. startWithTarget records where the node stands, and update compares that
 * record with the node's present place to find outside movement.
 */
#include "ember/scene/MoveBy.h"

#include <new>

#include "ember/scene/Node.h"

namespace ember {

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    // A zero z offset leaves the target's depth alone.
    return create(duration, Vec3(delta.x, delta.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& delta) {
    return createAutoreleased(new (std::nothrow) MoveBy(), &MoveBy::initWithDuration, duration, delta);
}

bool MoveBy::initWithDuration(float duration, const Vec3& delta) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = delta;
    return true;
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return MoveBy::create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With both equal, the first update sees no outside movement unless the node is moved in
    // between.
    _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float t) {
    if (!_target) return;
    const Vec3 current = _target->getPosition3D();
    // With offset 10 from x = 0, t = 0.5 gives 5. If something else then moves the node to 7, the
    // start becomes 2, and t = 0.6 gives 2 + 6 = 8.
    _startPosition += current - _previousPosition;
    const Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    _previousPosition = position;
}

}  // namespace ember
