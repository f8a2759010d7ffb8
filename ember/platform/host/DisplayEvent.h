#pragma once

#include <cstdint>
#include <string>

namespace ember::host {

// One thing the device's screen, input or sensors report to the application in a refresh: from the
// window system, or from the script of a headless run.
struct DisplayEvent {
    enum class Kind {
        TOUCH_DOWN,
        TOUCH_MOVE,
        TOUCH_UP,
        TOUCH_CANCEL,
        RESIGN_ACTIVE,
        BECOME_ACTIVE,
        ENTER_BACKGROUND,
        ENTER_FOREGROUND,
        INTERRUPTION_BEGIN,
        INTERRUPTION_END,
        TEXT,         // typed text, UTF-8
        MARKED_TEXT,  // text an input method is composing
        UNMARK_TEXT,  // the composition is committed as it stands
        BACKSPACE,
        ACCELERATION,
        ORIENTATION,
        SCREENSHOT,  // the next presented frame is written to the file `text` of the screenshot folder
        QUIT,
    };

    Kind kind = Kind::QUIT;
    intptr_t touchId = 0;  // touches: the finger (stable while it is down)
    float x = 0.0f;        // touches: the point on the screen, in points
    float y = 0.0f;
    std::string text;
    double ax = 0.0;  // acceleration, in g
    double ay = 0.0;
    double az = 0.0;
    int orientation = 0;
};

}  // namespace ember::host
