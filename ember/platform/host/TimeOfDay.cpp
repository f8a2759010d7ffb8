/*
 * Splits the main run loop's clock reading into seconds and rounded microseconds, storing them
 * only after the reading passes its checks.
 */
#include "ember/platform/host/TimeOfDay.h"

#include <cmath>

#include "ember/platform/host/RunLoop.h"

namespace ember::host {

bool getTimeOfDay(TimeOfDay* out) {
    if (!out) return false;
    const double now = RunLoop::main().now();
    if (!std::isfinite(now) || now < 0.0 || now > 9.0e15) return false;
    double whole = 0.0;
    const double fraction = std::modf(now, &whole);
    int64_t seconds = static_cast<int64_t>(whole);
    int64_t microseconds = std::llround(fraction * 1e6);
    // Rounding can fill a second: 5.9999997 gives 1000000 microseconds, carried to 6 and 0.
    if (microseconds >= 1000000) {
        ++seconds;
        microseconds -= 1000000;
    }
    out->seconds = seconds;
    out->microseconds = microseconds;
    return true;
}

}  // namespace ember::host
