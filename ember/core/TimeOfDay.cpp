/*
 * Splits a clock reading into whole seconds and leftover microseconds, through one replaceable
 * source function held in an atomic.
 */
#include "ember/core/TimeOfDay.h"

#include <atomic>
#include <chrono>

namespace ember {

namespace {

bool steadyTimeOfDay(TimeOfDay* out) {
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    out->seconds = now / 1000000;
    out->microseconds = now % 1000000;
    return true;
}

std::atomic<TimeOfDaySource>& source() {
    // Built on the first call, so code running during static initialization already finds the
    // steady clock installed.
    static std::atomic<TimeOfDaySource> installed{&steadyTimeOfDay};
    return installed;
}

}  // namespace

void setTimeOfDaySource(TimeOfDaySource newSource) {
    source().store(newSource ? newSource : &steadyTimeOfDay);
}

bool getTimeOfDay(TimeOfDay* out) {
    return out && source().load()(out);
}

}  // namespace ember
