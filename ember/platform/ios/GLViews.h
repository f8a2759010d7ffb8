#pragma once

#include <string>

namespace ember {

class GLView;

// The view a host program draws into: a window when a display is available (and `headless` is
// false), otherwise the headless view. Autoreleased; null, with a log line, when neither can be made.
GLView* createGLView(const std::string& name, int width, int height, bool headless);

}  // namespace ember
