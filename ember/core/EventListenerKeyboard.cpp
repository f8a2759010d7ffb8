#include "ember/core/EventListenerKeyboard.h"

#include <new>

namespace ember {

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createAutoreleased(new (std::nothrow) EventListenerKeyboard(), &EventListenerKeyboard::init);
}

bool EventListenerKeyboard::init() {
    // Reads the callbacks at the time of the event, so they may be set after registration.
    auto listener = [this](Event* event) {
        // A custom event may carry this listener's id as its name; only key events are read as such.
        if (event->getType() != Event::Type::KEYBOARD) return;
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyboardEvent->getKeyCode(), event);
        } else {
            if (onKeyReleased) onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

bool EventListenerKeyboard::hasRequiredCallback() const {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace ember
