/*
 * Builds the listener for single touches and copies it together with its claims and swallow
 * setting.
 */
#include "ember/core/EventListenerTouchOneByOne.h"

#include <new>

namespace ember {

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createAutoreleased(new (std::nothrow) EventListenerTouchOneByOne(),
                              &EventListenerTouchOneByOne::init);
}

bool EventListenerTouchOneByOne::init() {
    // The dispatcher calls the four touch callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::hasRequiredCallback() const {
    // Only the began callback is required, because a touch is claimed there and the later phases
    // depend on that claim.
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The list is copied but the Touch pointers are shared, so the copy starts with the same
    // touches claimed.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

}  // namespace ember
