#pragma once

#include <string>

namespace ember {
class GLView;
}

namespace ember::host {

// The view a host program draws into: a window when a display is available (and `headless` is
// false), otherwise the headless view. Autoreleased; null, with a log line, when neither can be made.
GLView* createGLView(const std::string& name, int width, int height, bool headless);

// Whether a window system is reachable (a display or a Wayland socket is named, or SDL was told to
// use a video driver of its own).
bool isDisplayAvailable();

}  // namespace ember::host
