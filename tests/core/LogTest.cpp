/*
 * Tests the log function by capturing standard output: the line break it adds, the cut of long
 * messages, and the console hook.
 */
#include <gtest/gtest.h>

#include <string>

#include "ember/core/Log.h"

namespace {

// The hook is a plain function without a context argument, so what it records has to live at file
// scope.
std::string lastHooked;
int hookCalls = 0;
void recordLine(const char* line) {
    lastHooked = line;
    ++hookCalls;
}

std::string logged(const char* format, const char* arg) {
    testing::internal::CaptureStdout();
    ember::log(format, arg);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(LogTest, WritesOneLineWithLineBreak) {
    EXPECT_EQ(logged("value %s", "seven"), "value seven\n");
    EXPECT_EQ(logged("%s", ""), "\n");
}

TEST(LogTest, CutsLongMessagesAt16380Characters) {
    const std::string message(20000, 'x');
    const std::string out = logged("%s", message.c_str());
    // 16380 characters plus the line break, which is added after the cut and so is never lost.
    ASSERT_EQ(out.size(), 16381u);
    EXPECT_EQ(out.substr(0, 16380), message.substr(0, 16380));
    EXPECT_EQ(out.back(), '\n');
    // A message of exactly the limit passes whole.
    EXPECT_EQ(logged("%s", std::string(16380, 'y').c_str()).size(), 16381u);
}

TEST(LogTest, HandsTheLineToAnInstalledConsoleOnly) {
    hookCalls = 0;
    logged("before %s", "hook");
    EXPECT_EQ(hookCalls, 0);
    ember::setLogConsoleHook(recordLine);
    logged("with %s", "hook");
    ember::setLogConsoleHook(nullptr);
    // With the hook removed, logging must not reach it any more; the count stays at 1.
    logged("after %s", "hook");
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(lastHooked, "with hook");
}
