#pragma once

#include <cstdint>

#include "ember/core/Ref.h"

namespace ember {

class Scheduler;

// The repeat count of timers that run until they are unscheduled (2^32 - 2; 2^32 - 1 is an ordinary,
// if very long, count).
constexpr uint32_t REPEAT_FOREVER = 4294967294u;

// A timer of the scheduler: fires repeat + 1 times (or until cancelled), first after the delay, then
// every interval. The subclass decides what a trigger calls and how the timer leaves its scheduler.
class Timer : public Ref {
public:
    // A long frame fires an interval timer several times in one update to catch up; past this many
    // triggers in one update the rest of the backlog is dropped (the phase is kept), so a stall or a
    // tiny interval can never keep an update looping.
    static constexpr uint32_t MAX_CATCH_UP_TRIGGERS = 1000;

    ~Timer() override;

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    // Interval 0 or less fires once every update with the time accumulated since the last trigger.
    void setupTimerWithInterval(float seconds, uint32_t repeat, float delay);
    // One clock step. The first step after scheduling only starts the count. held, when given, is the
    // owner's paused flag: a trigger that pauses the owner ends the step's catch-up, and the time left
    // is kept for the resume.
    void update(float dt, const bool* held = nullptr);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    // Set by the owner when it drops the timer: a timer dropped by one of its own triggers fires no
    // more and does not cancel again in the step that is running.
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }

protected:
    Timer();

    Scheduler* _scheduler;
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    uint32_t _timesExecuted;
    uint32_t _repeat;
    float _delay;
    float _interval;
    bool _aborted;
};

}  // namespace ember
