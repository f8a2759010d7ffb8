/*
 * Marks the event as TOUCH and reserves room for MAX_TOUCHES entries up front.
 */
#include "ember/core/EventTouch.h"

namespace ember {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

}  // namespace ember
