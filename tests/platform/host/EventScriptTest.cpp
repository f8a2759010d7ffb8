/*
 * Feeds text scripts to the parser and reads the events back by frame number. A good script is
 * checked kind by kind, and a table of bad lines shows that a failed parse reports one message and
 * changes nothing. Loading from disk is tested with a missing file, a file with Windows line ends,
 * a named pipe and a folder. Log output is captured, because the message is part of what callers
 * rely on.
 */
#include "ember/platform/host/EventScript.h"

#include <gtest/gtest.h>

#include "tests/platform/host/HostTestSupport.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"

namespace ember::host {
namespace {

using Kind = DisplayEvent::Kind;

// The script names frame 60 before frame 2, so frames need not be in ascending order; events of
// the same frame keep their order in the text.
TEST(EventScriptTest, ReadsEveryKindOfEventByFrame) {
    EventScript script;
    ASSERT_TRUE(script.parse("# a run\n"
                             "\n"
                             "frame 60 down id=1 x=600 y=240\n"
                             "frame 60 move id=1 x=610.5 y=241\n"
                             "frame 61 up id=1 x=610 y=240\n"
                             "frame 2 cancel id=-3 x=0 y=0\n"
                             "frame 3 resign\nframe 3 active\nframe 4 background\nframe 4 foreground\n"
                             "frame 5 interruption begin\nframe 5 interruption end\n"
                             "frame 6 text \"\xC3\xA9 \\\"q\\\" \\\\\"\n"
                             "frame 6 mark \"ni\"\nframe 6 unmark\nframe 6 backspace\n"
                             "frame 7 accel x=0.5 y=0 z=-0.87\n"
                             "frame 8 orientation 4\n"
                             "frame 9 screenshot\nframe 9 screenshot my_shot-2.png\n"
                             "frame 120 quit\n",
                             "test"));
    const std::vector<DisplayEvent> at60 = script.eventsAt(60);
    ASSERT_EQ(at60.size(), 2u);
    EXPECT_EQ(at60[0].kind, Kind::TOUCH_DOWN);
    EXPECT_EQ(at60[0].touchId, 1);
    EXPECT_FLOAT_EQ(at60[0].x, 600);
    EXPECT_FLOAT_EQ(at60[0].y, 240);
    EXPECT_EQ(at60[1].kind, Kind::TOUCH_MOVE);
    EXPECT_FLOAT_EQ(at60[1].x, 610.5f);
    EXPECT_EQ(script.eventsAt(2)[0].touchId, -3);
    EXPECT_EQ(script.eventsAt(3)[0].kind, Kind::RESIGN_ACTIVE);
    EXPECT_EQ(script.eventsAt(4)[1].kind, Kind::ENTER_FOREGROUND);
    EXPECT_EQ(script.eventsAt(5)[1].kind, Kind::INTERRUPTION_END);
    const std::vector<DisplayEvent> at6 = script.eventsAt(6);
    ASSERT_EQ(at6.size(), 4u);
    // Inside the quotes a backslash escapes a quote or another backslash, and the two UTF-8 bytes
    // of the accented letter pass through unchanged.
    EXPECT_EQ(at6[0].text, "\xC3\xA9 \"q\" \\");
    EXPECT_EQ(at6[1].kind, Kind::MARKED_TEXT);
    EXPECT_EQ(at6[1].text, "ni");
    EXPECT_EQ(at6[3].kind, Kind::BACKSPACE);
    EXPECT_DOUBLE_EQ(script.eventsAt(7)[0].az, -0.87);
    EXPECT_EQ(script.eventsAt(8)[0].orientation, 4);
    // A screenshot without a name is called after its frame, padded to four digits: frame 9 gives
    // "frame-0009.png".
    EXPECT_EQ(script.eventsAt(9)[0].text, "frame-0009.png");
    EXPECT_EQ(script.eventsAt(9)[1].text, "my_shot-2.png");
    EXPECT_EQ(script.eventsAt(120)[0].kind, Kind::QUIT);
    // A frame without events yields an empty list.
    EXPECT_TRUE(script.eventsAt(10).empty());
    EXPECT_EQ(script.lastFrame(), 120u);
}

TEST(EventScriptTest, ABadLineIsNamedAndLeavesTheScriptAsItWas) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"frame 0 quit", "frame N"},
        {"frame 1.5 quit", "frame N"},
        {"down id=1 x=1 y=1", "frame N"},
        {"frame 3 jump", "is no event"},
        {"frame 3", "no event"},
        {"frame 3 down id=1 x=1", "\"y\" is missing"},
        {"frame 3 down id=1 x=abc y=2", "not a number"},
        {"frame 3 down id=1.5 x=1 y=2", "whole number"},
        {"frame 3 text \"open", "closed double quotes"},
        {"frame 3 text bare", "closed double quotes"},
        {"frame 3 quit now", "more after the event"},
        {"frame 3 orientation 5", "1, 2, 3 or 4"},
        {"frame 3 interruption maybe", "begins or ends"},
        {"frame 3 screenshot ../escape.png", "plain file name"},
        {"frame 3 screenshot /tmp/x.png", "plain file name"},
        {"frame 3 screenshot shot.jpg", "plain file name"},
        {"frame 3 accel x=1 y=2 z=nan", "not a number"},
    };
    for (const auto& c : cases) {
        EventScript script;
        // Starting from a script that already holds an event makes it visible if a failed parse
        // clears or replaces it.
        ASSERT_TRUE(script.parse("frame 1 quit\n", "first"));
        test::LogCapture log;
        EXPECT_FALSE(script.parse(std::string("frame 2 resign\n") + c.line + "\n", "bad")) << c.line;
        ASSERT_EQ(log.count(), 1u) << c.line;
        // The message starts its location with the name given to parse() and the line number, here
        // "bad:2:".
        EXPECT_NE(log.first().find("bad:2:"), std::string::npos) << log.first();
        EXPECT_NE(log.first().find(c.says), std::string::npos) << c.line << ": " << log.first();
        EXPECT_TRUE(script.eventsAt(2).empty()) << c.line;
        EXPECT_EQ(script.eventsAt(1).size(), 1u);
    }
}

TEST(EventScriptTest, AFileThatCannotBeReadFails) {
    test::TempDir folder;
    EventScript script;
    test::LogCapture log;
    EXPECT_FALSE(script.load(folder.file("missing.txt")));
    EXPECT_NE(log.first().find("cannot be read"), std::string::npos);
    // The carriage return before the newline must not count as extra text after "quit", which
    // would be refused.
    EXPECT_TRUE(script.load(folder.write("run.txt", "frame 5 quit\r\n")));
    EXPECT_EQ(script.eventsAt(5).size(), 1u);
}

// A named pipe given as the script is refused at once with one line, as a folder is.
TEST(EventScriptTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    test::TempDir folder;
    const test::NamedPipe pipe(folder.file("script.txt"));
    ASSERT_TRUE(pipe.made());
    for (const std::string& path : {pipe.path(), folder.path()}) {
        EventScript script;
        test::LogCapture log;
        // Starts as true so that the false checked below can only have come from load().
        bool loaded = true;
        // Opening a pipe for reading normally blocks until someone opens it for writing, so the
        // load runs under a time limit.
        EXPECT_TRUE(pipe.finishesWithin([&] { loaded = script.load(path); }));
        EXPECT_FALSE(loaded);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first(), "EventScript::load: " + path + " cannot be read: not a regular file");
    }
}

}  // namespace
}  // namespace ember::host
