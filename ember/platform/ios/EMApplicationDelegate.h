#pragma once

namespace ember {

// The program's side of the application's life (what the device's application delegate is told): a
// program hands one to EMApplicationMain. Every call comes on the main thread.
class EMApplicationDelegate {
public:
    virtual ~EMApplicationDelegate() = default;

    // Builds the window and the view, hands the view to the director and runs the application
    // (ember::Application::run). False ends the run at once, with status 1.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The application quits: after this the director ends and the audio engine shuts down.
    virtual void applicationWillTerminate() {}
};

}  // namespace ember
