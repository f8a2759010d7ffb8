/*
 * Keeps the state of the single keyboard and announces its moves. show() and hide() set the target
 * state and both go through move(), which posts the first notification and leaves the second to a
 * timer. Observers run inside these calls and may call back, so the state is updated before
 * anything is posted.
 */
#include "ember/platform/host/Keyboard.h"

#include <memory>

#include "ember/platform/host/Display.h"
#include "ember/platform/host/KeyboardNotifications.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/PlistObject.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/View.h"

namespace ember::host {

namespace {

struct State {
    bool showing = false;  // from show to hide
    bool shown = false;    // from the end of the show to hide
    Rect onScreen;
    Rect offScreen;
    std::shared_ptr<Display> display;
    RunLoop::TimerId pending = 0;
};

State& state() {
    static State s;
    return s;
}

PlistObject userInfo(const Rect& begin, const Rect& end) {
    PlistObject info = PlistObject::dictionary();
    info.set(kKeyboardFrameBeginUserInfoKey, Keyboard::rectObject(begin));
    info.set(kKeyboardFrameEndUserInfoKey, Keyboard::rectObject(end));
    info.set(kKeyboardAnimationDurationUserInfoKey, PlistObject::real64(Keyboard::kAnimationDuration));
    return info;
}

const void* keyboardObject() {
    // No Keyboard can be constructed, so the address of the static state serves as the
    // notifications' sender.
    return &state();
}

// The will- notification now, the did- one when the move is over. The move is pending before its
// will- notification goes out, so that a move made by an observer of it replaces this one: the last
// move wins and only its did- notification follows.
void move(const char* will, const char* did, const Rect& begin, const Rect& end, bool shownAfter) {
    State& s = state();
    if (s.pending) RunLoop::main().cancelTimer(s.pending);
    // False during any move; only the timer of a finished show makes it true.
    s.shown = false;
    const PlistObject info = userInfo(begin, end);
    const std::string didName = did;
    // Name and user info are captured by value because the timer fires after this call has
    // returned.
    s.pending = RunLoop::main().addTimer(Keyboard::kAnimationDuration, false, [didName, info, shownAfter] {
        // Cleared before posting, so an observer that starts a new move does not cancel a timer
        // that has already fired.
        state().pending = 0;
        state().shown = shownAfter;
        NotificationCenter::defaultCenter().post(didName, keyboardObject(), info);
    });
    NotificationCenter::defaultCenter().post(will, keyboardObject(), info);
}

}  // namespace

void Keyboard::show(const View& view) {
    State& s = state();
    // A second show() keeps the first display and frames and posts nothing.
    if (s.showing) return;
    s.showing = true;
    // Kept so that hide() ends text input on the same display. The view must have one, as its size
    // is read next.
    s.display = view.getDisplay();
    const float width = s.display->getWidth();
    const float height = s.display->getHeight();
    // On a display 1000 high the keyboard takes 400: it rests at y = 600 and slides in from y =
    // 1000, just below the edge.
    const float keyboardHeight = height * kHeightShare;
    s.onScreen = Rect{0, height - keyboardHeight, width, keyboardHeight};
    s.offScreen = Rect{0, height, width, keyboardHeight};
    s.display->setTextInputActive(true);
    move(kKeyboardWillShowNotification, kKeyboardDidShowNotification, s.offScreen, s.onScreen, true);
}

void Keyboard::hide() {
    State& s = state();
    if (!s.showing) return;
    s.showing = false;
    if (s.display) s.display->setTextInputActive(false);
    move(kKeyboardWillHideNotification, kKeyboardDidHideNotification, s.onScreen, s.offScreen, false);
}

bool Keyboard::isShown() {
    return state().shown;
}

Rect Keyboard::getFrame() {
    // Tests showing, not shown, so the final frame is known while the keyboard still slides in.
    return state().showing ? state().onScreen : Rect{};
}

PlistObject Keyboard::rectObject(const Rect& rect) {
    return PlistObject::array({PlistObject::real64(rect.x), PlistObject::real64(rect.y),
                               PlistObject::real64(rect.width), PlistObject::real64(rect.height)});
}

Rect Keyboard::frameOf(const PlistObject& userInfo, const char* key) {
    const PlistObject* frame = userInfo.find(key);
    if (!frame || !frame->isArray() || frame->arrayValue().size() != 4) return Rect{};
    const auto& v = frame->arrayValue();
    return Rect{v[0].floatValue(), v[1].floatValue(), v[2].floatValue(), v[3].floatValue()};
}

}  // namespace ember::host
