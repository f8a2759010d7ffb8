/*
 * Sends one fixed message to the log; with EMBER_DEBUG defined it also prints it to stderr and
 * aborts, otherwise returns.
 */
#include "ember/audio/SingletonGuard.h"

#include <cstdio>
#include <cstdlib>

#include "ember/core/Log.h"

namespace ember::audio {

void secondSingletonAllocation() {
    static const char kMessage[] = "Attempted to allocate a second instance of a singleton.";
    ember::log("%s", kMessage);
#ifdef EMBER_DEBUG
    std::fprintf(stderr, "%s\n", kMessage);
    std::abort();
#endif
}

}  // namespace ember::audio
