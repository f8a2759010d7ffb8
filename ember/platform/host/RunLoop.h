#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ember/platform/host/Clock.h"

namespace ember::host {

// The main thread's queue of posted functions and its timers.
//
// Any thread may post a function or add and cancel a timer; drain() runs what is due and belongs on the
// main thread (the host main loop calls it once per tick, tests call it directly). Timers read the run
// loop's clock, which tests may replace with a ManualClock.
//
// A turn of the loop is one pass of the host's main loop: the display's events, drain() and the frame.
// Work queued for the end of the turn (performAtEndOfTurn) runs when the loop calls endTurn(), once
// everything the turn does is done; the user defaults save the turn's changes there.
class RunLoop {
public:
    using TimerId = std::uint64_t;

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The run loop of the process's main thread.
    static RunLoop& main();
    // Whether the caller runs on the process's main thread (the thread that ran static initialisation).
    static bool isMainThread();

    // Queues fn to run at the next drain(), after the functions posted before it.
    void post(std::function<void()> fn);

    // Runs fn once `interval` seconds from now, and again every `interval` seconds when `repeats`.
    // A repeating timer keeps its schedule from its due times: one that fell behind fires once and
    // skips the periods it missed.
    TimerId addTimer(double interval, bool repeats, std::function<void()> fn);
    // Cancels a timer; a timer cancelled from inside drain() does not fire afterwards.
    void cancelTimer(TimerId id);
    bool hasTimer(TimerId id) const;
    std::size_t timerCount() const;

    // Runs the functions posted so far, then the timers that are due; returns how many ran. Functions
    // posted while draining wait for the next drain. A nested call runs nothing.
    std::size_t drain();

    // Queues fn to run at the next endTurn(), after the functions queued before it. Any thread.
    void performAtEndOfTurn(std::function<void()> fn);
    // Ends the turn: runs what was queued for its end and returns how many ran. What those queue waits
    // for the next end of a turn. A nested call runs nothing. Main thread.
    std::size_t endTurn();

    // Replaces the clock (null restores the steady clock); pending timers keep their remaining time.
    void setClock(std::shared_ptr<Clock> clock);
    double now() const;

private:
    struct Timer {
        double fireTime = 0.0;
        double interval = 0.0;
        bool repeats = false;
        std::shared_ptr<std::function<void()>> fn;
    };

    // When a repeating timer that fired at `now` is due again.
    static double nextFireTime(const Timer& timer, double now);

    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _posted;
    std::vector<std::function<void()>> _atEndOfTurn;
    std::map<TimerId, Timer> _timers;
    TimerId _nextTimerId = 1;
    std::shared_ptr<Clock> _clock;
    bool _draining = false;
    bool _endingTurn = false;
};

}  // namespace ember::host
