#include "ember/core/EventListenerAcceleration.h"

#include <new>

#include "ember/core/EventAcceleration.h"

namespace ember {

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    return createAutoreleased(new (std::nothrow) EventListenerAcceleration(),
                              &EventListenerAcceleration::init, callback);
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    onAccelerationEvent = callback;
    auto listener = [this](Event* event) {
        // A custom event may carry this listener's id as its name; only samples are read as such.
        if (event->getType() != Event::Type::ACCELERATION) return;
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        // The callback is a public member and may have been emptied since registration.
        if (onAccelerationEvent) onAccelerationEvent(&accelerationEvent->_acc, event);
    };
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, listener);
}

bool EventListenerAcceleration::hasRequiredCallback() const {
    return static_cast<bool>(onAccelerationEvent);
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    return create(onAccelerationEvent);
}

}  // namespace ember
