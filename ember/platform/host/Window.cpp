/*
 * Tracks the key window in one program-wide pointer, which makeKeyAndVisible replaces and the
 * destructor clears if it still names that window.
 */
#include "ember/platform/host/Window.h"

namespace ember::host {

namespace {

Window* g_keyWindow = nullptr;

}  // namespace

Window::Window(const Rect& frame, std::shared_ptr<Display> display) : View(frame, std::move(display)) {}

Window::~Window() {
    if (g_keyWindow == this) g_keyWindow = nullptr;
}

void Window::makeKeyAndVisible() {
    g_keyWindow = this;
}

Window* Window::getKeyWindow() {
    return g_keyWindow;
}

}  // namespace ember::host
