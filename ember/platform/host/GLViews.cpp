/*
 * Picks the host's view from the environment and the caller's wish; a window that cannot be made
 * falls through to the headless view.
 */
#include "ember/platform/host/GLViews.h"

#include <cstdlib>

#include "ember/platform/host/HeadlessGLView.h"
#include "ember/platform/host/SDLGLView.h"

namespace ember::host {

namespace {

// A variable set to the empty string counts as unset.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool isDisplayAvailable() {
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
}

GLView* createGLView(const std::string& name, int width, int height, bool headless) {
    if (!headless && isDisplayAvailable()) {
        if (SDLGLView* view = SDLGLView::create(name, width, height)) return view;
    }
    return HeadlessGLView::create(width, height);
}

}  // namespace ember::host
