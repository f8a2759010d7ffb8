#pragma once

#include <cstdint>
#include <memory>

#include "ember/platform/host/ManualClock.h"

namespace ember {

// Drives the director the way a display link does. The display refreshes every 1/60 s; every
// `frame interval` refreshes (the director's animation interval in refreshes, at least one) the
// director's main loop runs once. Every refresh then drains the main run loop (posted functions and
// timers, which the audio player needs).
//
// Virtual timing puts a ManualClock on the main run loop that moves exactly 1/60 s per refresh and
// never sleeps, so frame-stepping is deterministic; real timing follows the steady clock.
//
// The loop stops at the end of the refresh in which the director purges itself (the director is
// destroyed inside that tick, so the loop touches it no more). A view asking to
// close (its window was closed) ends the director, which purges at the next tick.
class MainLoop {
public:
    enum class Timing { REAL, VIRTUAL };

    static constexpr double kRefreshInterval = 1.0 / 60;

    // Takes the director's animation interval announcements.
    explicit MainLoop(Timing timing);
    // Gives the run loop its steady clock back.
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // One refresh: the director's tick when it is due, then the run loop's drain. False once stopped
    // (and then nothing runs).
    bool refresh();
    // Refreshes until the loop stops or `maxTicks` director ticks have run (0: no limit); returns the
    // number of director ticks.
    uint64_t run(uint64_t maxTicks = 0);

    void stop() { _stopped = true; }
    bool isStopped() const { return _stopped; }

    // The interval the director last announced (1/60 s until it does).
    double getAnimationInterval() const { return _animationInterval; }
    int getFrameInterval() const { return _frameInterval; }
    uint64_t getRefreshes() const { return _refreshes; }
    uint64_t getTicks() const { return _ticks; }
    // The virtual clock, null with real timing.
    host::ManualClock* getVirtualClock() const { return _virtualClock.get(); }

private:
    void setAnimationInterval(double seconds);

    Timing _timing;
    std::shared_ptr<host::ManualClock> _virtualClock;
    double _animationInterval = kRefreshInterval;
    int _frameInterval = 1;
    int _refreshesSinceTick = 0;
    double _nextRefreshTime = 0.0;
    uint64_t _refreshes = 0;
    uint64_t _ticks = 0;
    bool _stopped = false;
};

}  // namespace ember
