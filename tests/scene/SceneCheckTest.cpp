#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/PngFile.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

// Pixel in GL coordinates (origin bottom left) of an image stored top row first.
Rgba at(const ember::test::PngImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult is(const Rgba& actual, const Rgba& expected) {
    const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << ") instead of ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

const Rgba kBlue{0, 0, 64, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

ember::test::PngImage runSceneCheck(const ember::test::TempDir& folder, int frames) {
    const std::string png = folder.file("frame-" + std::to_string(frames) + ".png");
    const ember::test::ToolResult result =
        ember::test::runTool(ember::test::toolPath("scene-check", "ember-scene-check"),
                             {"--frames", std::to_string(frames), "--output", png});
    EXPECT_EQ(result.status, 0) << result.output;
    ember::test::PngImage image;
    EXPECT_TRUE(ember::test::readPng(png, &image)) << png;
    return image;
}

}  // namespace

TEST(SceneCheckTool, DrawsNestedLayersAndTheMovedSquare) {
    ember::test::TempDir folder;
    const ember::test::PngImage image = runSceneCheck(folder, 61);
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 120);

    EXPECT_TRUE(is(at(image, 2, 2), kBlue));
    EXPECT_TRUE(is(at(image, 157, 117), kBlue));
    // The red layer and, inside it, the green one at (10, 10) of the red one.
    EXPECT_TRUE(is(at(image, 12, 12), kRed));
    EXPECT_TRUE(is(at(image, 87, 67), kRed));
    EXPECT_TRUE(is(at(image, 92, 40), kBlue));
    EXPECT_TRUE(is(at(image, 22, 22), kGreen));
    EXPECT_TRUE(is(at(image, 37, 37), kGreen));
    EXPECT_TRUE(is(at(image, 42, 42), kRed));
    // Sixty updates of 1/60 s at 60 points a second after the zero first step: from x 10 to x 70.
    EXPECT_TRUE(is(at(image, 72, 92), kWhite));
    EXPECT_TRUE(is(at(image, 77, 97), kWhite));
    EXPECT_TRUE(is(at(image, 67, 95), kBlue));
    EXPECT_TRUE(is(at(image, 82, 95), kBlue));
    EXPECT_TRUE(is(at(image, 15, 95), kBlue));
}

TEST(SceneCheckTool, TheFirstFrameHasNotMovedTheSquare) {
    ember::test::TempDir folder;
    const ember::test::PngImage image = runSceneCheck(folder, 1);
    ASSERT_EQ(image.width, 160);
    EXPECT_TRUE(is(at(image, 12, 92), kWhite));
    EXPECT_TRUE(is(at(image, 17, 97), kWhite));
    EXPECT_TRUE(is(at(image, 22, 95), kBlue));
    EXPECT_TRUE(is(at(image, 22, 22), kGreen));
}

namespace {

// Pixels whose colour differs by more than `tolerance` in red, green or blue.
size_t differingPixels(const ember::test::PngImage& a, const ember::test::PngImage& b, int tolerance) {
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

const Rgba kYellow{255, 255, 0, 255};

// A touch on the red layer at frame 20 (GL y 50 is y 70 from the top), a screenshot at frame 30.
const char* const kTouchScript =
    "frame 20 down id=1 x=50 y=70\n"
    "frame 22 up id=1 x=50 y=70\n"
    "frame 30 screenshot shot.png\n";

}  // namespace

TEST(SceneCheckTool, AScriptedTouchReachesTheSceneAndScreenshotsAreTakenAtTheirFrames) {
    ember::test::TempDir folder;
    const std::string script = folder.write("run.txt", std::string(kTouchScript) + "frame 10 screenshot\n");
    const ember::test::ToolResult result = ember::test::runTool(
        ember::test::toolPath("scene-check", "ember-scene-check"),
        {"--headless", "--frames", "40", "--script", script, "--screenshots", folder.path(), "--output",
         folder.file("last.png")});
    ASSERT_EQ(result.status, 0) << result.output;
    ember::test::PngImage before, after;
    ASSERT_TRUE(ember::test::readPng(folder.file("frame-0010.png"), &before));
    ASSERT_TRUE(ember::test::readPng(folder.file("shot.png"), &after));
    EXPECT_TRUE(is(at(before, 12, 12), kRed));
    EXPECT_TRUE(is(at(after, 12, 12), kYellow));
    EXPECT_TRUE(is(at(after, 22, 22), kGreen));
    // Twenty more updates of the square between the two.
    EXPECT_TRUE(is(at(before, 22, 95), kWhite));
    EXPECT_TRUE(is(at(before, 40, 95), kBlue));
    EXPECT_TRUE(is(at(after, 40, 95), kWhite));
}

TEST(SceneCheckTool, ABadScriptFailsTheRunWithItsLine) {
    ember::test::TempDir folder;
    const std::string script = folder.write("bad.txt", "frame 3 fly\n");
    const ember::test::ToolResult result = ember::test::runTool(
        ember::test::toolPath("scene-check", "ember-scene-check"),
        {"--headless", "--script", script, "--output", folder.file("o.png")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("bad.txt:1: \"fly\" is no event"), std::string::npos) << result.output;
}

TEST(SceneCheckTool, WithoutASoundDeviceTheRunIsSilentWithOneLogLine) {
    ember::test::TempDir folder;
    const std::string sound = folder.file("tap.wav");
    ASSERT_TRUE(ember::test::writeTone(sound, ember::test::SoundFileKind::Wav16, {}));
    const std::string script = folder.write("run.txt", kTouchScript);
    // No OpenAL back end by that name: no device opens, as on a machine without a sound card.
    const ember::test::ToolResult result = ember::test::runTool(
        ember::test::toolPath("scene-check", "ember-scene-check"),
        {"--headless", "--frames", "40", "--sound", sound, "--script", script, "--screenshots", folder.path(),
         "--output", folder.file("last.png")},
        {"ALSOFT_DRIVERS=none"});
    ASSERT_EQ(result.status, 0) << result.output;
    size_t lines = 0;
    for (size_t at = result.output.find("OpenAL"); at != std::string::npos; at = result.output.find("OpenAL", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << result.output;
    EXPECT_NE(result.output.find("no OpenAL device could be opened"), std::string::npos) << result.output;
    ember::test::PngImage shot;
    ASSERT_TRUE(ember::test::readPng(folder.file("shot.png"), &shot));
    EXPECT_TRUE(is(at(shot, 12, 12), kYellow));  // the touch played its effect, refused, and went on
}

// The window's frame buffer, read before the swap, against the headless screenshot of the same frame.
// The white square moves with the real clock in the window, so it may stand a few points apart.
TEST(SceneCheckTool, TheWindowShowsWhatTheHeadlessRunDraws) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb): the windowed run is not tested";
    ember::test::TempDir folder;
    const std::string script = folder.write("run.txt", kTouchScript);
    const std::string tool = ember::test::toolPath("scene-check", "ember-scene-check");
    for (const char* screen : {"window", "headless"}) {
        const std::string shots = folder.file(screen);
        ASSERT_EQ(std::system(("mkdir -p '" + shots + "'").c_str()), 0);
        std::vector<std::string> arguments = {"--frames", "40", "--script", script, "--screenshots", shots,
                                              "--output", folder.file(std::string(screen) + ".png")};
        ember::test::ToolResult result;
        if (std::string(screen) == "window") {
            arguments.insert(arguments.begin(), {"-a", tool, "--window"});
            result = ember::test::runTool("/usr/bin/xvfb-run", arguments, {"SDL_VIDEODRIVER=x11"});
        } else {
            arguments.insert(arguments.begin(), "--headless");
            result = ember::test::runTool(tool, arguments);
        }
        ASSERT_EQ(result.status, 0) << screen << ": " << result.output;
    }
    ember::test::PngImage window, headless;
    ASSERT_TRUE(ember::test::readPng(folder.file("window/shot.png"), &window));
    ASSERT_TRUE(ember::test::readPng(folder.file("headless/shot.png"), &headless));
    ASSERT_EQ(window.width, headless.width);
    ASSERT_EQ(window.height, headless.height);
    EXPECT_TRUE(is(at(window, 12, 12), kYellow));
    EXPECT_TRUE(is(at(window, 22, 22), kGreen));
    EXPECT_TRUE(is(at(window, 150, 10), kBlue));
    // Two places of the 10 x 10 square at most, of 160 x 120 pixels.
    EXPECT_LE(differingPixels(window, headless, 8), 200u);
}

TEST(SceneCheckTool, WithoutAUsableGLTheProgramExitsWithTheMessage) {
    ember::test::TempDir folder;
    // Mesa finds no driver: no EGL display, no context, no surface.
    const ember::test::ToolResult result =
        ember::test::runTool(ember::test::toolPath("scene-check", "ember-scene-check"),
                             {"--headless", "--output", folder.file("o.png")}, {"LIBGL_DRIVERS_PATH=/nonexistent"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("OpenGL ES 2.O is required."), std::string::npos) << result.output;
}
