/*
 * Stores the key code unchecked, with the flag that separates press from release.
 */
#include "ember/core/EventKeyboard.h"

namespace ember {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

}  // namespace ember
