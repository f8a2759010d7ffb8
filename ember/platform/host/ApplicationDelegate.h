#pragma once

namespace ember::host {

// What the application tells the program about its life: the launch, the activity, the background and
// the end. Every call comes on the main thread, inside Application::run.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // The program sets itself up: windows, views, the first frame loop. False is remembered as a
    // failed launch; the run still goes on (the program may still be quit).
    virtual bool didFinishLaunching() { return true; }
    virtual void willResignActive() {}
    virtual void didBecomeActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    // The application is asked to quit; it ends once its display links are gone.
    virtual void willTerminate() {}
};

}  // namespace ember::host
