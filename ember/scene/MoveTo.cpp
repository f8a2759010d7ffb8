/*
 * Turns a fixed end position into an offset at the start and leaves the movement itself to
 * MoveBy::update.
 */
#include "ember/scene/MoveTo.h"

#include <new>

#include "ember/scene/Node.h"

namespace ember {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    // The end position has z = 0, so a target at depth 5 is also moved by -5 in z.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return createAutoreleased(new (std::nothrow) MoveTo(), &MoveTo::initWithPosition, duration, position);
}

bool MoveTo::initWithPosition(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    // Copies the end position, not the offset, so the clone measures its own offset from wherever
    // its target starts.
    return MoveTo::create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // From x = 2 to an end of 10 the offset is 8. Another move of 3 meanwhile leaves the node at
    // 13.
    _positionDelta = _endPosition - target->getPosition3D();
}

}  // namespace ember
