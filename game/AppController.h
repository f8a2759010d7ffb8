#pragma once

#include <memory>
#include <string>

#include "RootViewController.h"
#include "ember/platform/ios/EMApplicationDelegate.h"

namespace ember {
class EMWindow;
}

// The game's side of the device's application: at launch it builds the window, the GL view and the
// view controller, hands the view to the director and runs the shared application; it passes the
// background and the foreground on to that application.
class AppController : public ember::EMApplicationDelegate {
public:
    AppController();
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // False, with the cause in getFailure(), when there is no shared application, no GL view can be
    // made (no OpenGL ES) or the game does not start.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    RootViewController* viewController() { return &_viewController; }
    ember::EMWindow* getWindow() const { return window.get(); }
    const std::string& getFailure() const { return _failure; }

private:
    bool fail(const std::string& cause);

    std::unique_ptr<ember::EMWindow> window;
    RootViewController _viewController;
    std::string _failure;
};
