#pragma once

#include "ember/core/Vec2.h"
#include "ember/scene/Node.h"

namespace ember {

// Places the target at start + offset after folding into `start` whatever else moved the target since
// the last placement, so that actions moving one node add up. `previous` is the last placement.
inline void placeStacked(Node* target, Vec2& start, Vec2& previous, const Vec2& offset) {
    start += target->getPosition() - previous;
    previous = start + offset;
    target->setPosition(previous);
}

}  // namespace ember
