#include "ember/platform/ios/GLViews.h"

#include "ember/platform/host/SDLWindow.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/platform/ios/SDLGLView.h"

namespace ember {

GLView* createGLView(const std::string& name, int width, int height, bool headless) {
    if (!headless && host::isDisplayAvailable()) {
        if (SDLGLView* view = SDLGLView::create(name, width, height)) return view;
    }
    return HeadlessGLView::create(width, height);
}

}  // namespace ember
