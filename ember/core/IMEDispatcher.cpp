/*
 * Keeps a list of registered delegates and at most one attached delegate, held as raw pointers
 * that the dispatcher does not own. Text and backspaces reach the attached delegate alone, while
 * keyboard notices go through the list in registration order. A delegate has to be added before it
 * can be attached, and removing it also detaches it, so the attached pointer is either null or in
 * the list.
 */
#include "ember/core/IMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

#include "ember/core/IMEDelegate.h"

namespace ember {

namespace {

// Set while the process-wide dispatcher exists; delegates destroyed after it find null.
IMEDispatcher* liveDispatcher = nullptr;

}  // namespace

class IMEDispatcher::Impl {
public:
    std::list<IMEDelegate*> delegateList;
    IMEDelegate* delegateWithIme = nullptr;

    bool contains(IMEDelegate* delegate) const {
        return std::find(delegateList.begin(), delegateList.end(), delegate) != delegateList.end();
    }

    // Each delegate registered when the notice starts and still registered when its turn comes, so
    // a delegate may unregister itself or others from its handler.
    template <typename Fn>
    void forEachDelegate(Fn fn) {
        // The copy keeps the loop valid when a handler changes the list; a delegate added during a
        // notice first hears the next one.
        const std::vector<IMEDelegate*> delegates(delegateList.begin(), delegateList.end());
        for (IMEDelegate* delegate : delegates) {
            // The lookup compares addresses only, so an entry whose delegate was destroyed earlier
            // in the loop is skipped without being dereferenced.
            if (delegate && contains(delegate)) fn(delegate);
        }
    }
};

IMEDispatcher* IMEDispatcher::getInstance() {
    static IMEDispatcher instance;
    return &instance;
}

IMEDispatcher::IMEDispatcher() : _impl(new Impl()) {
    liveDispatcher = this;
}

IMEDispatcher::~IMEDispatcher() {
    // Cleared first, so a delegate destroyed from here on finds null in forgetDelegate and does
    // not touch _impl.
    liveDispatcher = nullptr;
    _impl->delegateList.clear();
    _impl->delegateWithIme = nullptr;
}

void IMEDispatcher::forgetDelegate(IMEDelegate* delegate) {
    if (liveDispatcher) liveDispatcher->removeDelegate(delegate);
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || _impl->contains(delegate)) return;
    _impl->delegateList.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    // Removal also comes from a delegate's destructor; without this line the next typed text would
    // go to a destroyed object.
    if (_impl->delegateWithIme == delegate) _impl->delegateWithIme = nullptr;
    _impl->delegateList.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || !_impl->contains(delegate)) return false;
    // Replaces an earlier attached delegate without telling it; that one stays registered for
    // keyboard notices.
    _impl->delegateWithIme = delegate;
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _impl->delegateWithIme != delegate) return false;
    _impl->delegateWithIme = nullptr;
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    if (_impl->delegateWithIme) _impl->delegateWithIme->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_impl->delegateWithIme) _impl->delegateWithIme->deleteBackward();
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    _impl->forEachDelegate([&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    _impl->forEachDelegate([&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    _impl->forEachDelegate([&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    _impl->forEachDelegate([&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

}  // namespace ember
