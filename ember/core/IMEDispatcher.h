#pragma once

#include <cstddef>
#include <memory>

#include "ember/core/IMEKeyboardNotificationInfo.h"

namespace ember {

class IMEDelegate;

// The switchboard between the platform's text input and the objects that edit text: typed text and
// backspaces go to the attached delegate, keyboard notices to every registered one. Main thread only.
class IMEDispatcher {
public:
    // Created on first use, destroyed at process exit.
    static IMEDispatcher* getInstance();

    // Registers the delegate (once; null is refused).
    void addDelegate(IMEDelegate* delegate);
    // Unregisters it, detaching it first when it is attached.
    void removeDelegate(IMEDelegate* delegate);
    // Attaches a registered delegate to the input method; false when it is not registered.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    // Detaches it when it is the attached one; false otherwise.
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

private:
    friend class IMEDelegate;

    class Impl;

    IMEDispatcher();
    ~IMEDispatcher();

    // Called by a delegate's destructor; nothing once the dispatcher itself is gone.
    static void forgetDelegate(IMEDelegate* delegate);

    std::unique_ptr<Impl> _impl;
};

}  // namespace ember
