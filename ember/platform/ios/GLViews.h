#pragma once

#include <string>

namespace ember {

class GLView;

// A view for a tool to draw into: a window of width x height points when a window system is reachable
// (and `headless` is false), otherwise the headless view. Autoreleased; null, with a log line, when
// neither can be made.
GLView* createGLView(const std::string& name, int width, int height, bool headless);

}  // namespace ember
