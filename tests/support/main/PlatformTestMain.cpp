// The start of a test program that runs the engine on the host: the platform's bindings are installed
// first, as a program's start-up does.
#include <gtest/gtest.h>

#include "ember/platform/ios/EngineBindings.h"

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
