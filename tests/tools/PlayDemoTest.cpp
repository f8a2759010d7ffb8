#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace ember {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const test::PngImage& image, int x, int yFromTop) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(yFromTop) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The demo's sanitizer options: those of the test, without the leak check at the demo's exit. Its scan of
// the thread-local blocks that the GL and font libraries leave behind crashes LeakSanitizer's tracer
// in some memory layouts of the process (a fault of the sanitizer's runtime, not of a leak); the
// game's own code is leak-checked by the game's suites, in process.
std::string demoSanitizerOptions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0";
}

TEST(PlayDemoTest, TheBotPlaysTheFirstStageAndAPictureIsWrittenEveryFewSeconds) {
    test::TempDir dir;
    const test::ToolResult result = test::runTool(
        test::toolPath("play-demo", "ember-play-demo"), {"--seconds", "6", "--every", "3", "--out", dir.path()},
        {"ALSOFT_DRIVERS=null", "EMBER_DATA_DIR=" + dir.file("data"), demoSanitizerOptions()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("stage 0, 360 frames, 2 pictures"), std::string::npos) << result.output;
    for (const char* name : {"shot-00180.png", "shot-00360.png"}) {
        test::PngImage image;
        ASSERT_TRUE(test::readPng(dir.file(name), &image)) << name;
        ASSERT_EQ(image.width, 800);
        ASSERT_EQ(image.height, 480);
        // The HUD in its places (design points, y up): the first heart at (245, 430) is red, the
        // jump button at (700, 75) green; the running ground at the bottom is neither blue nor grey.
        const Rgb heart = at(image, 245, 480 - 430);
        EXPECT_GT(heart.r, heart.g + 80) << name;
        EXPECT_GT(heart.r, heart.b + 80) << name;
        const Rgb jump = at(image, 700 - 35, 480 - 75);
        EXPECT_GT(jump.g, jump.r + 40) << name;
        EXPECT_GT(jump.g, jump.b + 40) << name;
        const Rgb ground = at(image, 400, 470);
        EXPECT_GT(ground.r, ground.b + 30) << name;
    }
}

TEST(PlayDemoTest, BadArgumentsAreRefused) {
    for (const char* bad : {"-1", "x", "3601"}) {
        const test::ToolResult result =
            test::runTool(test::toolPath("play-demo", "ember-play-demo"), {"--idle-after", bad}, {"ALSOFT_DRIVERS=null"});
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_NE(result.output.find("--idle-after"), std::string::npos) << result.output;
    }
}

}  // namespace
}  // namespace ember
