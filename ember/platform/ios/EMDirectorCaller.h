#pragma once

#include <memory>

namespace ember {
namespace host {
class DisplayLink;
}

// The engine's frame loop on the device: a display link on the main run loop that, every interval-th
// refresh of the 60 Hz screen, makes the director's view's context current and runs the director's
// main loop. It keeps firing while the director's animation is stopped (each tick then does nothing).
// The application starts it, the director's animation interval sets its rate and the GL view's end
// destroys it, which may happen inside its own tick. Main thread only.
class EMDirectorCaller {
public:
    // Made on first use.
    static EMDirectorCaller* sharedDirectorCaller();
    // Stops the shared driver and lets it go; the next sharedDirectorCaller makes a fresh one.
    static void destroy();

    ~EMDirectorCaller();
    EMDirectorCaller(const EMDirectorCaller&) = delete;
    EMDirectorCaller& operator=(const EMDirectorCaller&) = delete;

    // (Re)makes the display link with the current interval: never more than one.
    void startMainLoop();
    void stopMainLoop();
    // The interval in refreshes is seconds x 60, truncated, at least 1; a new display link follows
    // at once. Not-a-number and values of 0 or less are ignored.
    void setAnimationInterval(double seconds);
    // One tick.
    void doCaller();

    int getInterval() const { return _interval; }
    // At least 1; takes effect with the next display link.
    void setInterval(int interval) { _interval = interval < 1 ? 1 : interval; }
    bool isRunning() const { return _displayLink != nullptr; }

private:
    EMDirectorCaller() = default;
    void makeDisplayLink();

    std::unique_ptr<host::DisplayLink> _displayLink;
    int _interval = 1;
};

}  // namespace ember
