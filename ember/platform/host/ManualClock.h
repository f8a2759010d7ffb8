#pragma once

#include <atomic>

#include "ember/platform/host/Clock.h"

namespace ember::host {

// A clock that moves only when told to; safe to read from any thread.
class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 0.0) : _now(start) {}

    double now() const override { return _now.load(); }
    void set(double seconds) { _now.store(seconds); }
    void advance(double seconds) { _now.store(_now.load() + seconds); }

private:
    std::atomic<double> _now;
};

}  // namespace ember::host
