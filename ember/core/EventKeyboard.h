#pragma once

#include <cstdint>

#include "ember/core/Event.h"

namespace ember {

// A key going down or up. Key codes pass through unchanged, so a platform may hand over any 32-bit
// value; the names below are the ones the engine knows.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_ESCAPE = 1,
        KEY_ENTER = 2,
        KEY_SPACE = 3,
        KEY_BACKSPACE = 4,
        KEY_TAB = 5,
        KEY_MENU = 6,
        // The platform's back key.
        KEY_BACK = 7,
        KEY_LEFT_ARROW = 8,
        KEY_RIGHT_ARROW = 9,
        KEY_UP_ARROW = 10,
        KEY_DOWN_ARROW = 11,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace ember
