#pragma once

#include <cstdint>

namespace ember::host {

// A time split into whole seconds and microseconds, as the frame clock hands it out.
struct TimeOfDay {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// The time of the main run loop's clock (the steady clock, or the clock a test or the host main loop
// installed). False, leaving *out untouched, when the clock gives no usable reading (not a finite,
// non-negative number).
bool getTimeOfDay(TimeOfDay* out);

}  // namespace ember::host
