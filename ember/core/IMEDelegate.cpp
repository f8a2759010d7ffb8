/*
 * Gives delegates empty keyboard handlers, so a subclass overrides only the notices it needs, and
 * takes a destroyed delegate out of the dispatcher.
 */
#include "ember/core/IMEDelegate.h"

#include "ember/core/IMEDispatcher.h"

namespace ember {

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::forgetDelegate(this);
}

void IMEDelegate::keyboardWillShow(IMEKeyboardNotificationInfo&) {}

void IMEDelegate::keyboardDidShow(IMEKeyboardNotificationInfo&) {}

void IMEDelegate::keyboardWillHide(IMEKeyboardNotificationInfo&) {}

void IMEDelegate::keyboardDidHide(IMEKeyboardNotificationInfo&) {}

}  // namespace ember
