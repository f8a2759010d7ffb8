/*
 * Wraps a custom-event callback in a closure and hands it to the base listener, with the event
 * name as listener id.
 */
#include "ember/core/EventListenerCustom.h"

#include <new>

#include "ember/core/EventCustom.h"

namespace ember {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const CustomCallback& callback) {
    return createAutoreleased(new (std::nothrow) EventListenerCustom(), &EventListenerCustom::init, eventName,
                              callback);
}

bool EventListenerCustom::init(const ListenerID& listenerId, const CustomCallback& callback) {
    onCustomEvent = callback;
    auto listener = [this](Event* event) {
        // The cast below is valid only for a custom event, so other kinds are dropped.
        if (event->getType() != Event::Type::CUSTOM) return;
        if (onCustomEvent) onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

bool EventListenerCustom::hasRequiredCallback() const {
    return _onEvent && onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone() {
    // The listener id is the event name, so the copy hears the same events.
    return create(getListenerID(), onCustomEvent);
}

}  // namespace ember
