/*
 * Reads the steady clock as seconds in a double, fractions included.
 */
#include "ember/platform/host/Clock.h"

#include <chrono>

namespace ember::host {

double SteadyClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ember::host
