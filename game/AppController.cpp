/*
 * Brings the game up in one run of steps, each needing what came before: context attributes,
 * window, GL view, director, then the application itself. The first step that fails ends the
 * launch through fail, which keeps the cause and logs it. After that, the object only passes
 * background and foreground on to the shared application.
 */
#include "AppController.h"

#include "AppDelegate.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"

using namespace ember;

AppController::AppController() = default;

// The window goes first: it lets its views go.
AppController::~AppController() {
    // Members are destroyed in reverse order of declaration, so without this the view controller
    // would go before the window.
    window.reset();
}

bool AppController::applicationDidFinishLaunching() {
    Application* app = Application::getInstance();
    if (!app) return fail("there is no application to run");
    // Before the view is made: the view below takes its pixel and depth formats from GLViewImpl.
    app->initGLContextAttributes();
    GLViewImpl::applyGLContextAttributes();

    const Rect bounds = EMWindow::getMainScreenBounds();
    window = std::make_unique<EMWindow>(bounds);
    EMEAGLView* view = EMEAGLView::viewWithFrame(bounds, GLViewImpl::getPixelFormat(), GLViewImpl::getDepthFormat(),
                                                 false, nullptr, false, 0);
    if (!view) return fail("no GL view could be made (OpenGL ES 2.0 is needed)");
    view->setMultipleTouchEnabled(false);

    _viewController.setWantsFullScreenLayout(true);
    _viewController.setView(view);
    // The window holds the controller's view; the host reports a system version of 6 or later.
    window->addSubview(view);
    window->makeKeyAndVisible();

    // Before run, because AppDelegate makes a view of its own when the director has none.
    Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(view));
    app->run();
    // The application's run answers 0 either way; the game says whether it started.
    auto* game = dynamic_cast<AppDelegate*>(app);
    // An application that is not an AppDelegate cannot be asked and counts as started.
    if (game && !game->isLaunched()) return fail("the title scene could not be built (are the resources there?)");
    return true;
}

bool AppController::fail(const std::string& cause) {
    _failure = cause;
    log("AppController: %s", cause.c_str());
    return false;
}

void AppController::applicationDidEnterBackground() {
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}
