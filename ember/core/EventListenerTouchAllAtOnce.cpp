/*
 * Builds the listener for grouped touches, whose behaviour lies entirely in four replaceable
 * callbacks.
 */
#include "ember/core/EventListenerTouchAllAtOnce.h"

#include <new>

namespace ember {

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createAutoreleased(new (std::nothrow) EventListenerTouchAllAtOnce(),
                              &EventListenerTouchAllAtOnce::init);
}

bool EventListenerTouchAllAtOnce::init() {
    // The on-event callback is null, so touches reach the user only through the four public
    // callbacks.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::hasRequiredCallback() const {
    // Any single phase is enough to make the listener usable.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    // Going through create gives the copy its own unregistered state.
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace ember
