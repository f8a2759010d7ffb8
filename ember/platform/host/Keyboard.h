#pragma once

#include "ember/platform/host/Rect.h"

namespace ember::host {

class PlistObject;
class View;

// The on-screen keyboard: it shows while a view that takes text input is the first responder,
// covering the lower part of that view's display, and slides in and out in kAnimationDuration. Each
// move posts its will- notification at once and its did- notification when the move is over (a timer
// of the main run loop). Typed text goes to the first responder. Main thread only.
class Keyboard {
public:
    static constexpr double kAnimationDuration = 0.25;
    // The share of the screen's height the keyboard covers.
    static constexpr float kHeightShare = 0.4f;

    Keyboard() = delete;

    static void show(const View& view);
    static void hide();
    // Between the end of the show and the start of the hide.
    static bool isShown();
    // The keyboard's frame on the screen while shown.
    static Rect getFrame();

    // A frame of the user info as written (zero when absent or malformed).
    static Rect frameOf(const PlistObject& userInfo, const char* key);
    static PlistObject rectObject(const Rect& rect);
};

}  // namespace ember::host
