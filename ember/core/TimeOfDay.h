#pragma once

#include <cstdint>

namespace ember {

// A time split into whole seconds and microseconds, as the frame clock hands it out.
struct TimeOfDay {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// Reads the clock into *out; false, leaving *out untouched, when it gives no usable reading.
using TimeOfDaySource = bool (*)(TimeOfDay* out);

// The frame clock, which the director reads every frame. The platform installs its clock (the host's
// main run loop's, which tests and the host loop can drive by hand); until then the steady clock
// answers. Null puts the steady clock back.
void setTimeOfDaySource(TimeOfDaySource source);
bool getTimeOfDay(TimeOfDay* out);

}  // namespace ember
