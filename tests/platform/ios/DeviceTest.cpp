/*
 * Checks Device's text drawing by comparing bitmaps. render() draws through getTextBitmap, and
 * many tests compare the result with a plain drawing of the same text moved by shifted(), so exact
 * positions are checked without stored images; one test uses a golden PNG with a tolerance
 * instead. The fixture pins the fonts first, because sizes and pixels depend on them. The texture
 * support override and the system font renderer outlive a test, so the tests that set them clear
 * them at their end.
 */
#include "ember/platform/ios/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ember/platform/host/Font.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/SystemFontRenderer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/PngFile.h"
#include "tests/support/TextPixels.h"

namespace ember {
namespace {

using test::inkBox;
using test::InkBox;
using Align = Device::TextAlign;

// One drawn text.
struct Bitmap {
    // Four bytes a pixel, rows from the top without padding, so the size is width * height * 4. It
    // stays empty when getTextBitmap returns null data.
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    bool premultiplied = false;

    // The position must lie inside the bitmap. The cast makes the index arithmetic size_t, so a
    // large bitmap does not overflow int.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    InkBox ink(int threshold = 0) const { return inkBox(rgba.data(), width, height, threshold); }
};

// The bitmap's own fields serve as the out-parameters, so the size and the premultiplied flag are
// exactly what getTextBitmap reported, for a refused request too.
Bitmap render(const char* text, const FontDefinition& definition, Align align = Align::TOP_LEFT) {
    Bitmap bitmap;
    const Data data = Device::getTextBitmap(text, definition, align, &bitmap.width, &bitmap.height,
                                            &bitmap.premultiplied);
    if (!data.isNull()) bitmap.rgba.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

FontDefinition font(const std::string& name = test::kPinnedLatinFamily, int size = 24) {
    FontDefinition definition;
    definition.fontName = name;
    definition.fontSize = size;
    return definition;
}

// The bitmap's pixels moved by (dx, dy) inside a bitmap of the given size, transparent elsewhere.
Bitmap shifted(const Bitmap& source, int dx, int dy, int width, int height) {
    Bitmap out;
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            // Pixels moved over an edge are dropped. Without this test a pixel at x + dx == width
            // would land at the start of the next row, and one below the last row would be written
            // past the end of the vector.
            if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
            std::copy_n(source.at(x, y), 4, &out.rgba[(static_cast<size_t>(y + dy) * width + x + dx) * 4]);
        }
    }
    return out;
}

::testing::AssertionResult samePixels(const Bitmap& actual, const Bitmap& expected) {
    // The size is compared first because equal byte counts do not mean equal shapes: 10 x 20 and
    // 20 x 10 both take 800 bytes.
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure() << actual.width << " x " << actual.height << " against "
                                             << expected.width << " x " << expected.height;
    }
    if (actual.rgba != expected.rgba) return ::testing::AssertionFailure() << "pixels differ";
    return ::testing::AssertionSuccess();
}

// Same size; the pixels close to the golden's: few differ by more than a rounding step, and the
// mean difference is small. Set EMBER_UPDATE_GOLDENS=1 to write the golden instead.
::testing::AssertionResult matchesGolden(const Bitmap& actual, const std::string& name) {
    const std::string path = std::string(EMBER_SOURCE_DIR) + "/tests/platform/ios/golden/" + name + ".png";
    test::PngImage golden;
    const char* update = std::getenv("EMBER_UPDATE_GOLDENS");
    // An update does not return here: the written file is read back and compared below, so the run
    // also shows that the golden can be read again.
    if (update && *update == '1') {
        golden.width = actual.width;
        golden.height = actual.height;
        golden.rgba = actual.rgba;
        test::writePng(path, golden);
    }
    if (!test::readPng(path, &golden)) return ::testing::AssertionFailure() << "no golden at " << path;
    if (golden.width != actual.width || golden.height != actual.height) {
        return ::testing::AssertionFailure() << actual.width << " x " << actual.height << ", golden "
                                             << golden.width << " x " << golden.height;
    }
    double total = 0;
    size_t far = 0;
    for (size_t i = 0; i < golden.rgba.size(); ++i) {
        const int d = std::abs(static_cast<int>(golden.rgba[i]) - static_cast<int>(actual.rgba[i]));
        total += d;
        far += d > 24;
    }
    const double mean = total / static_cast<double>(golden.rgba.size());
    // Both limits count channels, not pixels. A 60 x 28 bitmap has 6720 channels, so up to 67 of
    // them may be more than 24 off. The mean catches a slight change spread over the whole image,
    // the count a strong change in a small part of it.
    if (mean > 1.5 || far > golden.rgba.size() / 100) {
        return ::testing::AssertionFailure() << "mean difference " << mean << ", " << far << " channels far off";
    }
    return ::testing::AssertionSuccess();
}

class DeviceTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to measure
    // with other fonts.
    void SetUp() override { ASSERT_TRUE(test::usePinnedFonts()); }
};

TEST_F(DeviceTest, HelloAt24MatchesTheGolden) {
    const Bitmap hello = render("Hello", font());
    test::saveBitmapPNG("device-hello-24", hello.rgba.data(), hello.width, hello.height);
    EXPECT_TRUE(hello.premultiplied);
    EXPECT_TRUE(matchesGolden(hello, "hello-24"));
}

TEST_F(DeviceTest, WithoutDimensionsTheBitmapIsTheMeasuredTextRoundedUp) {
    const Size measured = Device::measureTextSize("Hello", *host::Font::named(test::kPinnedLatinFamily, 24), Size());
    // A whole number equals its own ceiling, so this shows that measureTextSize has rounded up
    // already and the casts below lose nothing.
    EXPECT_EQ(measured.width, std::ceil(measured.width));
    const Bitmap hello = render("Hello", font());
    EXPECT_EQ(hello.width, static_cast<int>(measured.width));
    EXPECT_EQ(hello.height, static_cast<int>(measured.height));
    EXPECT_EQ(hello.rgba.size(), static_cast<size_t>(hello.width) * hello.height * 4);
    // Smaller dimensions than the text are no limit on the bitmap either.
    FontDefinition small = font();
    // The width of 0 asks for no width at all, and the height of 5 is below that of the text, so
    // the bitmap keeps its natural size both ways.
    small.dimensions = Size(0, 5);
    EXPECT_TRUE(samePixels(render("Hello", small), hello));
}

TEST_F(DeviceTest, AWidthLargerThanTheTextAlignsTheTextInsideIt) {
    FontDefinition wide = font();
    wide.dimensions = Size(200, 0);
    const Bitmap left = render("Hello", wide, Align::TOP_LEFT);
    const Bitmap centre = render("Hello", wide, Align::TOP);
    const Bitmap right = render("Hello", wide, Align::TOP_RIGHT);
    const Bitmap natural = render("Hello", font());
    for (const Bitmap* b : {&left, &centre, &right}) {
        EXPECT_EQ(b->width, 200);
        EXPECT_EQ(b->height, natural.height);
    }
    // Left alignment only adds transparent columns on the right, so here the comparison can be
    // exact.
    EXPECT_TRUE(samePixels(left, shifted(natural, 0, 0, 200, natural.height)));
    const InkBox naturalInk = natural.ink();
    // The gap between the ink and the right edge must be kept: if the natural bitmap is 60 wide
    // and its ink ends at 58, the ink here ends near 200 - 2 = 198.
    EXPECT_NEAR(right.ink().right, 200 - (natural.width - naturalInk.right), 1);
    // The ink need not sit in the middle of its own bitmap, so its natural centre is carried
    // along. With a natural width of 60 and an ink centre of 30.5 the expected centre is 100 - 30
    // + 30.5 = 100.5. The tolerance of one pixel covers rounding.
    EXPECT_NEAR((centre.ink().left + centre.ink().right) / 2.0,
                100 - natural.width / 2.0 + (naturalInk.left + naturalInk.right) / 2.0, 1);
}

TEST_F(DeviceTest, AHeightLargerThanTheTextPlacesItByTheVerticalAlignment) {
    const Bitmap natural = render("Hello", font());
    FontDefinition tall = font();
    tall.dimensions = Size(0, 100);
    // The free rows are shared out by the alignment, with integer division for the middle: a text
    // 29 high leaves 71 rows, so LEFT moves it down by 35 and BOTTOM_LEFT by 71.
    const int room = 100 - natural.height;
    const struct {
        Align align;
        int down;
    } cases[] = {{Align::TOP_LEFT, 0}, {Align::LEFT, room / 2}, {Align::BOTTOM_LEFT, room}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const Bitmap placed = render("Hello", tall, c.align);
        EXPECT_TRUE(samePixels(placed, shifted(natural, 0, c.down, natural.width, 100)));
    }
}

TEST_F(DeviceTest, AStrokeWidensTheBitmapAndMovesTheTextDownNotRight) {
    const Bitmap natural = render("Hello", font());
    FontDefinition stroked = font();
    stroked.stroke.enabled = true;
    stroked.stroke.size = 1.5f;
    // An invisible stroke leaves the fill alone: where it lands shows the text's offset.
    stroked.stroke.alpha = 0;
    const Bitmap moved = render("Hello", stroked);
    EXPECT_EQ(moved.width, natural.width + 4);
    EXPECT_EQ(moved.height, natural.height + 4);
    // A stroke of 1.5 adds 4 pixels to each dimension. The text moves down by half of that but
    // keeps its column, so all the added width lies to the right of it.
    EXPECT_TRUE(samePixels(moved, shifted(natural, 0, 2, natural.width + 4, natural.height + 4)));

    stroked.stroke.alpha = 255;
    stroked.stroke.color = Color3B(0, 0, 255);
    stroked.fillColor = Color3B(255, 0, 0);
    const Bitmap outlined = render("Hello", stroked);
    test::saveBitmapPNG("device-hello-stroke", outlined.rgba.data(), outlined.width, outlined.height);
    const InkBox ink = outlined.ink(128);
    // The visible outline reaches above the letters it surrounds, so its ink starts on a higher
    // row, which is a smaller y, than the fill alone.
    EXPECT_LT(ink.top, moved.ink(128).top);
    // The outline is the stroke's colour, the inside the fill's.
    int blue = 0, red = 0;
    for (size_t i = 0; i < outlined.rgba.size(); i += 4) {
        const int r = outlined.rgba[i], b = outlined.rgba[i + 2];
        // The margin of 96 leaves out pixels where the two colours blend: red 100 with blue 200
        // counts as blue, while red 120 with blue 200 counts as neither.
        blue += b > 128 && b > r + 96;
        red += r > 128 && r > b + 96;
    }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);
}

TEST_F(DeviceTest, AFontNameGivenAsAPathIsLookedUpByItsFamily) {
    const Bitmap byFamily = render("Hello", font());
    // Folder, extension and letter case play no part: both paths come down to the same family name
    // and give identical pixels.
    EXPECT_TRUE(samePixels(render("Hello", font("fonts/DejaVu Sans.ttf")), byFamily));
    EXPECT_TRUE(samePixels(render("Hello", font("/abs/dir/dejavu sans.otf")), byFamily));
}

TEST_F(DeviceTest, AnUnknownFamilyFallsBackToTheSystemFontOfTheSameSize) {
    const Bitmap system = render("Hello", font(""));
    // Two empty bitmaps would compare equal, so the comparisons below prove something only if this
    // one has pixels.
    ASSERT_FALSE(system.rgba.empty());
    EXPECT_TRUE(samePixels(render("Hello", font("Marker Felt")), system));
    EXPECT_TRUE(samePixels(render("Hello", font("Helvetica.ttf")), system));
    // The fallback takes the size asked for, not a fixed one: at 36 the text is taller than at 24.
    EXPECT_GT(render("Hello", font("Marker Felt", 36)).height, system.height);
}

TEST_F(DeviceTest, ChineseIsDrawnWithTheFallbackFont) {
    // The direct rendering below really is in the CJK font.
    ASSERT_TRUE(host::Font::named(test::kPinnedCJKFamily, 24));
    const Bitmap fallback = render("中文", font());
    const Bitmap direct = render("中文", font(test::kPinnedCJKFamily));
    test::saveBitmapPNG("device-chinese-fallback", fallback.rgba.data(), fallback.width, fallback.height);
    // The Latin font is asked for on one side and the CJK font on the other, so equal pixels mean
    // the fallback picked that very font at the same size.
    EXPECT_TRUE(samePixels(fallback, direct));
    const InkBox ink = fallback.ink(128);
    // Two full-width characters at size 24 take about 48 pixels. The bound of 40 allows for the
    // space around the glyphs and still fails if only one of them is drawn.
    EXPECT_GT(ink.width(), 40);
    EXPECT_GT(ink.height(), 18);

    // Inside Latin text too: the line is as wide as its two parts.
    const Bitmap latin = render("Hi", font());
    const Bitmap mixed = render("Hi中文", font());
    // Each bitmap's width is rounded up on its own, so the sum of the two parts may be a pixel
    // more than the line drawn as a whole.
    EXPECT_NEAR(mixed.width, latin.width + direct.width, 1);
}

TEST_F(DeviceTest, BadRequestsGiveEmptyDataAndALogLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Null and empty text simply ask for nothing and leave no log line, while the other cases are
    // mistakes of the caller and must leave one. In the invalid text the byte C3 opens a two-byte
    // UTF-8 sequence, but 28 is not a continuation byte, which would lie between 80 and BF.
    const struct {
        const char* name;
        const char* text;
        FontDefinition definition;
        bool logged;
    } cases[] = {
        {"null text", nullptr, font(), false},
        {"empty text", "", font(), false},
        {"invalid UTF-8", "bad \xC3\x28", font(), true},
        {"negative width", "Hello", [] { auto d = font(); d.dimensions = Size(-1, 0); return d; }(), true},
        {"NaN height", "Hello", [&] { auto d = font(); d.dimensions = Size(10, nan); return d; }(), true},
        {"font size 0", "Hello", font(test::kPinnedLatinFamily, 0), true},
        {"negative font size", "Hello", font("", -5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // The start values differ from the expected ones, so the checks below show that
        // getTextBitmap writes its outputs even when it refuses the request.
        int width = 7, height = 7;
        bool premultiplied = true;
        const Data data = Device::getTextBitmap(c.text, c.definition, Align::CENTER, &width, &height, &premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_FALSE(premultiplied);
        EXPECT_EQ(log.count() > 0, c.logged);
        if (c.logged) {
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(log.first().rfind("Device::getTextBitmap: ", 0), 0u) << log.first();
        }
    }
}

TEST_F(DeviceTest, HugeSizesAreCappedAtTheMaximumTextureSize) {
    GPUTextureSupport support;
    support.maxTextureSize = 128;
    setGPUTextureSupportOverride(&support);
    FontDefinition huge = font();
    // Infinity, like the stroke of 1e30 below, does not fit an int, and C++ leaves such a
    // conversion undefined, so the limit has to be applied while the value is still a float.
    huge.dimensions = Size(1e9f, std::numeric_limits<float>::infinity());
    const Bitmap capped = render("Hello", huge, Align::CENTER);
    EXPECT_EQ(capped.width, 128);
    EXPECT_EQ(capped.height, 128);
    // Centred in what is there, not in the width asked for.
    EXPECT_NEAR((capped.ink().left + capped.ink().right) / 2.0, 64, 3);

    FontDefinition thick = font();
    thick.stroke.enabled = true;
    thick.stroke.size = 1e30f;
    const Bitmap stroked = render("Hello", thick);
    EXPECT_EQ(stroked.width, 128);
    EXPECT_EQ(stroked.height, 128);
    // The override was given the address of a local variable, so it is taken back before that
    // variable goes out of scope.
    setGPUTextureSupportOverride(nullptr);
}

TEST_F(DeviceTest, TheInstalledRendererDrawsForTextures) {
    // Cleared first, so the renderer found after the installation is the one just installed and
    // not one left by an earlier test.
    setSystemFontRenderer(nullptr);
    Device::installSystemFontRenderer();
    const SystemFontRenderer renderer = getSystemFontRenderer();
    ASSERT_NE(renderer, nullptr);
    Bitmap viaTextures;
    const Data data = renderer("Hello", font(), 0x11, &viaTextures.width, &viaTextures.height,
                               &viaTextures.premultiplied);
    viaTextures.rgba.assign(data.getBytes(), data.getBytes() + data.getSize());
    EXPECT_TRUE(viaTextures.premultiplied);
    EXPECT_TRUE(samePixels(viaTextures, render("Hello", font())));
    setSystemFontRenderer(nullptr);
}

}  // namespace
}  // namespace ember
