/*
 * Tries an on-screen view first and falls back to the headless one when no display, screen or view
 * can be had.
 */
#include "ember/platform/ios/GLViews.h"

#include "ember/platform/host/Display.h"
#include "ember/platform/host/SDLDisplay.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/platform/ios/HeadlessGLView.h"

namespace ember {

GLView* createGLView(const std::string& name, int width, int height, bool headless) {
    if (!headless && host::isDisplayAvailable()) {
        std::shared_ptr<host::SDLDisplay> screen =
            host::SDLDisplay::create(name, static_cast<float>(width), static_cast<float>(height), 1.0f);
        if (screen) {
            // GLViewImpl::create takes its size from the main display, so the new screen must be
            // installed first.
            host::Display::setMain(screen);
            if (GLViewImpl* view = GLViewImpl::create(name)) {
                view->getEAGLView()->layoutIfNeeded();
                return view;
            }
            // Takes the screen back out, so that the fallback does not run with it as main
            // display.
            host::Display::setMain(nullptr);
        }
    }
    return HeadlessGLView::create(width, height);
}

}  // namespace ember
