/*
 * Declares a listener that passes each key event to one of two callbacks, chosen by whether the
 * key is pressed.
 */
#pragma once

#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListener.h"
#include "ember/core/HeldFunction.h"

namespace ember {

// Hears keys going down and up.
class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char LISTENER_ID[] = "__em_keyboard";

    using KeyCallback = HeldFunction<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    // One callback of the two is enough; with both empty this is false.
    bool hasRequiredCallback() const override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace ember
