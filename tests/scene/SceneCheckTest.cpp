#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/PngFile.h"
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
