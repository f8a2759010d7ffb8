#include "AppController.h"

#include "ember/core/Director.h"
#include "ember/core/Log.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"

using namespace ember;

AppController::AppController() = default;

// The window goes first: it lets its views go.
AppController::~AppController() {
    window.reset();
}

bool AppController::applicationDidFinishLaunching() {
    Application* app = Application::getInstance();
    if (!app) {
        log("AppController: there is no application to run");
        return false;
    }
    app->initGLContextAttributes();
    GLViewImpl::applyGLContextAttributes();

    const Rect bounds = EMWindow::getMainScreenBounds();
    window = std::make_unique<EMWindow>(bounds);
    EMEAGLView* view = EMEAGLView::viewWithFrame(bounds, GLViewImpl::getPixelFormat(), GLViewImpl::getDepthFormat(),
                                                 false, nullptr, false, 0);
    if (!view) {
        log("AppController: no GL view could be made (OpenGL ES 2.0 is needed)");
        return false;
    }
    view->setMultipleTouchEnabled(false);

    _viewController.setWantsFullScreenLayout(true);
    _viewController.setView(view);
    // The window holds the controller's view; the host reports a system version of 6 or later.
    window->addSubview(view);
    window->makeKeyAndVisible();

    Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(view));
    app->run();
    return true;
}

void AppController::applicationDidEnterBackground() {
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}
