#pragma once

namespace ember::host {

// A monotonic time source in seconds. The main loop's timers read one, so tests can swap in a clock
// they step by hand and stay instant.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// The real clock: std::chrono::steady_clock, counted from an arbitrary start.
class SteadyClock : public Clock {
public:
    double now() const override;
};

}  // namespace ember::host
