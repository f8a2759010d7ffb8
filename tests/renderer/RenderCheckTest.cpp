/*
 * Runs the render-check tool as a separate process and compares single pixels of the PNG it writes
 * with the expected colours. The exit status, the file and its size are asserted in that order
 * before a pixel is read, because the pixel lookup does not check its coordinates.
 */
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

// Pixel in GL coordinates (origin bottom left) of a 128 x 128 image stored top row first.
Rgba at(const ember::test::PngImage& image, int x, int y) {
    // Flips the row: y 2 in an image 128 high is stored row 125, so pixel (2, 2) starts at byte
    // (125 * 128 + 2) * 4 = 64008.
    const uint8_t* p = &image.rgba[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected) {
    // Allows a difference of 2 per channel, which leaves room for rounding in blending.
    const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a << ") instead of ("
           << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

}  // namespace

TEST(RenderCheckTool, DrawsTheThreeDepthsIntoAPng) {
    ember::test::TempDir folder;
    const std::string png = folder.file("frame.png");
    const ember::test::ToolResult result =
        ember::test::runTool(ember::test::toolPath("render-check", "ember-render-check"), {png});
    ASSERT_EQ(result.status, 0) << result.output;

    ember::test::PngImage image;
    ASSERT_TRUE(ember::test::readPng(png, &image));
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 128);

    const Rgba background{32, 32, 32, 255};
    const Rgba red{255, 0, 0, 255};
    EXPECT_TRUE(near(at(image, 2, 2), background));
    EXPECT_TRUE(near(at(image, 124, 124), background));
    EXPECT_TRUE(near(at(image, 20, 20), red));
    // Left of the textured area, so the red quad is still visible at this height.
    EXPECT_TRUE(near(at(image, 44, 70), red));
    // The texture at z 0 covers the red quad at z -1: one texel per 32 x 32 pixels.
    EXPECT_TRUE(near(at(image, 52, 52), Rgba{255, 255, 0, 255}));
    EXPECT_TRUE(near(at(image, 100, 60), Rgba{0, 255, 255, 255}));
    EXPECT_TRUE(near(at(image, 52, 100), Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(near(at(image, 100, 100), Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(near(at(image, 24, 104), Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(near(at(image, 10, 120), background));
    // Half-alpha premultiplied green at z +1 over the red quad and over the background.
    EXPECT_TRUE(near(at(image, 70, 30), Rgba{127, 128, 0, 255}));
    // Premultiplied blending adds the source to the destination times (1 - alpha). With green 128
    // and alpha 128, red keeps 255 * 127 / 255 = 127, and the background's 32 becomes 16, which
    // gives 128 + 16 = 144 in green.
    EXPECT_TRUE(near(at(image, 110, 20), Rgba{16, 144, 16, 255}));
}
