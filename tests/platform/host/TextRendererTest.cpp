/*
 * Checks finding fonts by name, measuring text and drawing it into a bitmap held by the caller.
 * Fonts are pinned before each test, so results do not hang on what the machine has installed. The
 * drawing tests go through the draw helper and then read the pixels back, either byte by byte or
 * as the box that the ink fills. Where glyph shapes could shift a result, the checks use ranges or
 * compare two drawings instead of fixed positions.
 */
#include "ember/platform/host/TextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ember/platform/host/Font.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TextPixels.h"

namespace ember::host {
namespace {

using test::inkBox;
using test::InkBox;
using Style = TextRenderer::Style;

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::usePinnedFonts()); }

    // The optional is dereferenced unchecked, so this needs the pinned fonts from SetUp and a
    // usable size.
    static Font latin(double size = 24) { return *Font::named(test::kPinnedLatinFamily, size); }

    static std::vector<unsigned char> draw(const char* text, const Font& font, const Style& style, int width,
                                           int height, double top = 0) {
        // The filling is not zero, so that a pixel draw leaves untouched shows up as a wrong
        // colour; the bitmap must be overwritten whole, its empty parts included.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0xAB);
        EXPECT_TRUE(TextRenderer::draw(text, font, style, top, pixels.data(), width, height));
        return pixels;
    }

    static Style red(TextRenderer::Alignment alignment = TextRenderer::Alignment::LEFT) {
        Style style;
        style.alignment = alignment;
        style.fill = {1, 0, 0, 1};
        return style;
    }
};

TEST_F(TextRendererTest, FamiliesAreFoundByNameWithoutRegardToCase) {
    const std::optional<Font> font = Font::named("dejavu SANS", 24);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), "DejaVu Sans");
    EXPECT_EQ(font->pixelSize(), 24);
    EXPECT_TRUE(Font::named(test::kPinnedCJKFamily, 12));
}

TEST_F(TextRendererTest, UnknownFamiliesAndUnusableSizesGiveNoFont) {
    EXPECT_FALSE(Font::named("Marker Felt", 24));
    // Installed on this machine, but not among the pinned fonts.
    EXPECT_FALSE(Font::named("DejaVu Serif", 24));
    EXPECT_FALSE(Font::named("", 24));
    // A family list is not a family.
    EXPECT_FALSE(Font::named("DejaVu Sans,Sans", 24));
    // Zero, negative, not a number, infinite and far too large: each must be refused by both ways
    // of getting a font.
    for (double size : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e9}) {
        EXPECT_FALSE(Font::named(test::kPinnedLatinFamily, size)) << size;
        EXPECT_FALSE(Font::system(size)) << size;
    }
    EXPECT_TRUE(Font::system(24));
}

TEST_F(TextRendererTest, LinesStackAndWrapAtTheWidth) {
    double width = 0, height = 0;
    // A wrapping width of 0 sets no limit, so this gives the size of one unbroken line, which the
    // later cases build on.
    ASSERT_TRUE(TextRenderer::measure("Hello", latin(), 0, &width, &height));
    EXPECT_GT(width, 40);
    EXPECT_LT(width, 80);
    EXPECT_GT(height, 24);
    EXPECT_LT(height, 32);

    double twoWidth = 0, twoHeight = 0;
    ASSERT_TRUE(TextRenderer::measure("Hello\nHello", latin(), 0, &twoWidth, &twoHeight));
    EXPECT_DOUBLE_EQ(twoWidth, width);
    EXPECT_NEAR(twoHeight, 2 * height, 0.01);

    double wrappedWidth = 0, wrappedHeight = 0;
    // There is room for one Hello and 2 pixels more, so the line must break at the space.
    ASSERT_TRUE(TextRenderer::measure("Hello Hello", latin(), width + 2, &wrappedWidth, &wrappedHeight));
    EXPECT_LE(wrappedWidth, width + 2);
    EXPECT_NEAR(wrappedHeight, 2 * height, 0.01);
}

TEST_F(TextRendererTest, AWordLongerThanTheWidthBreaksBetweenCharacters) {
    double width = 0, height = 0;
    // Twelve letters without a space leave nowhere to break but inside the word; 40 pixels must
    // give at least three lines.
    ASSERT_TRUE(TextRenderer::measure("abcdefghijkl", latin(), 40, &width, &height));
    double lineWidth = 0, lineHeight = 0;
    TextRenderer::measure("a", latin(), 0, &lineWidth, &lineHeight);
    EXPECT_LE(width, 40);
    EXPECT_GE(height, 3 * lineHeight - 0.01);
}

TEST_F(TextRendererTest, InvalidTextIsRefused) {
    // Set to 1 beforehand, so the zeros below prove that a refused measure clears both results.
    double width = 1, height = 1;
    EXPECT_FALSE(TextRenderer::measure(nullptr, latin(), 0, &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte; FF below occurs nowhere
    // in UTF-8.
    EXPECT_FALSE(TextRenderer::measure("bad \xC3\x28 byte", latin(), 0, &width, &height));
    std::vector<unsigned char> pixels(16 * 16 * 4);
    EXPECT_FALSE(TextRenderer::draw("bad \xFF", latin(), red(), 0, pixels.data(), 16, 16));
    EXPECT_FALSE(TextRenderer::draw("ok", latin(), red(), 0, pixels.data(), 0, 16));
    EXPECT_FALSE(TextRenderer::draw("ok", latin(), red(), 0, nullptr, 16, 16));
}

TEST_F(TextRendererTest, PixelsArePremultipliedRGBAWithRowsFromTheTop) {
    Style style;
    // Half of 255 is 127.5, so full coverage gives alpha 128 give or take one, and red multiplied
    // by alpha gives the same number.
    style.fill = {1, 0, 0, 0.5};
    const std::vector<unsigned char> pixels = draw("T", latin(48), style, 48, 60);
    int strongest = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_EQ(pixels[i + 2], 0);
        EXPECT_LE(pixels[i], pixels[i + 3]);
        EXPECT_NEAR(pixels[i], pixels[i + 3], 1);
        strongest = std::max<int>(strongest, pixels[i + 3]);
    }
    EXPECT_NEAR(strongest, 128, 1);
    // The bar of a T is at the top: its widest ink row lies in the upper half.
    const InkBox box = inkBox(pixels.data(), 48, 60);
    ASSERT_FALSE(box.empty());
    int widestRow = 0, widest = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        int n = 0;
        // Only pixels with alpha above 100 count, against 128 at full coverage, which leaves out
        // faint edges.
        for (int x = 0; x < 48; ++x) n += pixels[(static_cast<size_t>(y) * 48 + x) * 4 + 3] > 100;
        if (n > widest) widest = n, widestRow = y;
    }
    EXPECT_LT(widestRow, box.top + box.height() / 4);
}

TEST_F(TextRendererTest, TextIsAlignedInTheBitmapWidthAndMovedDownByTheTop) {
    const int width = 200;
    const int height = 40;
    const InkBox left = inkBox(draw("Hi", latin(), red(), width, height).data(), width, height);
    const InkBox centre =
        inkBox(draw("Hi", latin(), red(TextRenderer::Alignment::CENTER), width, height).data(), width, height);
    const InkBox right =
        inkBox(draw("Hi", latin(), red(TextRenderer::Alignment::RIGHT), width, height).data(), width, height);
    EXPECT_LT(left.left, 5);
    EXPECT_GT(right.right, width - 5);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, width / 2.0, 3);
    EXPECT_EQ(left.width(), right.width());

    const std::vector<unsigned char> top = draw("Hi", latin(), red(), width, height);
    const std::vector<unsigned char> lower = draw("Hi", latin(), red(), width, height, 7);
    const size_t row = static_cast<size_t>(width) * 4;
    // Moving by whole pixels must not change the rendering: a row is 200 * 4 = 800 bytes, so the
    // first 33 rows must turn up 7 * 800 = 5600 bytes later.
    EXPECT_TRUE(std::equal(top.begin(), top.end() - 7 * row, lower.begin() + 7 * row));
}

TEST_F(TextRendererTest, AStrokeIsCentredOnTheOutlinesUnderTheFill) {
    Style style = red();
    style.stroke = true;
    style.strokePaint = {0, 0, 1, 1};
    style.strokeWidth = 6;
    const int width = 80;
    const int height = 80;
    const std::vector<unsigned char> plain = draw("I", latin(64), red(), width, height, 8);
    const std::vector<unsigned char> stroked = draw("I", latin(64), style, width, height, 8);
    const InkBox inner = inkBox(plain.data(), width, height, 128);
    const InkBox outer = inkBox(stroked.data(), width, height, 128);
    // Half the line width outside the glyph on each side.
    EXPECT_NEAR(inner.left - outer.left, 3, 1);
    EXPECT_NEAR(outer.right - inner.right, 3, 1);
    EXPECT_NEAR(inner.top - outer.top, 3, 1);

    const int midY = (inner.top + inner.bottom) / 2;
    auto at = [&](int x) { return &stroked[(static_cast<size_t>(midY) * width + x) * 4]; };
    // The stroke also reaches 3 pixels inwards, so red here shows that the fill is painted over
    // it.
    const unsigned char* centre = at((inner.left + inner.right) / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    // Two pixels outside the fill lies within the 3 pixels of stroke, so pure blue is expected.
    const unsigned char* edge = at(inner.left - 2);
    EXPECT_EQ(edge[0], 0);
    EXPECT_EQ(edge[2], 255);
}

}  // namespace
}  // namespace ember::host
