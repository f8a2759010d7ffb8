// The start of the host's test program: the host's log lines go to the engine's log, where the tests
// capture them, as the platform's bindings send them in a program of the engine.
#include <gtest/gtest.h>

#include "ember/core/Log.h"
#include "ember/platform/host/HostLog.h"

int main(int argc, char** argv) {
    ember::host::setLogSink([](const char* line) { ember::log("%s", line); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
