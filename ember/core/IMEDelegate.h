#pragma once

#include <cstddef>

#include "ember/core/IMEKeyboardNotificationInfo.h"

namespace ember {

// An object that edits text typed through the input method. Registered delegates hear the keyboard
// notices; the one attached to the input method also receives the text. A delegate leaves the
// dispatcher when it is destroyed.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // The text is UTF-8 and not terminated within length.
    virtual void insertText(const char* text, size_t length) = 0;
    virtual void deleteBackward() = 0;
    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info);

protected:
    IMEDelegate() = default;
    IMEDelegate(const IMEDelegate&) = default;
    IMEDelegate& operator=(const IMEDelegate&) = default;
};

}  // namespace ember
