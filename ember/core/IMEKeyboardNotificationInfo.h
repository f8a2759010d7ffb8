#pragma once

#include "ember/core/Rect.h"

namespace ember {

// The on-screen keyboard's frame before and after it moves, in design units with the origin at the
// bottom left, and how long the move takes.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

}  // namespace ember
