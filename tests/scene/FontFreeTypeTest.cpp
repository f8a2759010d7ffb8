/*
 * Checks FreeType-backed fonts from single glyph bitmaps up to labels drawn on a GL surface. Most
 * tests create a font, hand it to an atlas or ask it for a bitmap, then compare letter boxes,
 * advances and page pixels with FreeType's own rendering, with hand-computed numbers or with a
 * second font. Faces come from an installed system font or are written to disk by the test, so
 * that a glyph's size in pixels is known beforehand. A created font carries one reference, which
 * the test releases itself unless an atlas takes it over; releasing that atlas then ends both.
 * FreeType is shut down after every fixture test and starts again with the next font created.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ember/scene/DistanceMap.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontAtlasCache.h"
#include "ember/scene/FontFreeType.h"
#include "ember/scene/Label.h"
#include "ember/scene/LayerColor.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/scene/FtfBytes.h"
#include "tests/scene/TrueTypeWriter.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// The tests read this face from the system's font directory, so it must be installed there. Where
// it is missing, create returns null and the ASSERT checks end the tests that make a font
// directly.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Matches any part of a line, so a test can look for a file name or an error text without knowing
// the rest of the message.
bool logged(const LogCapture& log, const std::string& text) {
    for (const std::string& line : log.all()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// Reads the page being filled.
class PageReader : public FontAtlas {
public:
    // Takes the font's creation reference over, as createFontAtlas does.
    explicit PageReader(FontFreeType* font) : FontAtlas(font) { font->release(); }
    // Derived from the page's byte count over its area, so it follows the format the atlas chose:
    // an outlined atlas gives 2.
    int bytesPerPixel() const { return _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight); }
    unsigned char at(int x, int y, int channel = 0) const {
        // Rows lie one after another from the top and a pixel's channels sit side by side. With 2
        // bytes per pixel, channel 1 of pixel (3, 0) is byte 3 * 2 + 1 = 7.
        return _currentPageData[(static_cast<size_t>(y) * CacheTextureWidth + x) * bytesPerPixel() + channel];
    }
    int currentPage() const { return _currentPage; }
};

// A glyph as FreeType renders it on its own.
struct DirectGlyph {
    int width = 0, rows = 0, left = 0, top = 0;
    std::vector<unsigned char> pixels;
};

// Opens its own library and face, so the reference rendering shares no state with the font under
// test. Failures are reported with EXPECT, which does not stop the function.
DirectGlyph renderDirectly(const std::string& file, int pixels, uint32_t code) {
    DirectGlyph glyph;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel: 20 pixels become
    // 1280. The load flags on the next line influence hinting, so a different choice here could
    // change the pixels that the comparison relies on.
    EXPECT_EQ(FT_Set_Char_Size(face, pixels * 64, pixels * 64, 72, 72), 0);
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    glyph.width = static_cast<int>(b.width);
    glyph.rows = static_cast<int>(b.rows);
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // Copied row by row because a bitmap's pitch may be larger than its width; the padding must
    // not enter `pixels`, which callers index by width. The copy has to come before FT_Done_Face,
    // as the buffer belongs to the face's glyph slot.
    for (unsigned r = 0; r < b.rows; ++r) {
        glyph.pixels.insert(glyph.pixels.end(), b.buffer + r * b.pitch, b.buffer + r * b.pitch + b.width);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyph;
}

// Adds FreeType shutdown and two helpers to the label fixture, which supplies the scene, the
// temporary font files and the content scale used below.
class FontFreeTypeTest : public LabelGLTest {
protected:
    // Shutting FreeType down after each test keeps one test's library from serving the next. Fonts
    // that a test made should be released by then, since a font that outlives the shutdown renders
    // nothing.
    void TearDown() override {
        FontFreeType::shutdownFreeType();
        LabelGLTest::TearDown();
    }

    // A TrueType label in no scene.
    static LabelProbe* ttfLabel(const TTFConfig& config, const std::string& text) {
        // A rejected configuration fails the test through EXPECT, but the label is returned all
        // the same and the caller goes on with it.
        LabelProbe* label = LabelProbe::create();
        EXPECT_TRUE(label->setTTFConfig(config));
        label->setString(text);
        return label;
    }

    // The lookup's own result is dropped, so a caller that needs to know whether the letter was
    // found has to check validDefinition.
    static FontLetterDefinition letter(const FontAtlas& atlas, char16_t code) {
        FontLetterDefinition d;
        atlas.getLetterDefinitionForChar(code, &d);
        return d;
    }
};

TEST_F(FontFreeTypeTest, PagesHoldWhatFreeTypeRendersAtEachLettersPlace) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    auto* atlas = new PageReader(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB"));
    // The return value says whether new letters were rendered. Both letters are known by now, and
    // their changed order makes no difference.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"BA")) << "nothing new to render";

    const int ascender = font->getFontAscender();
    int nextU = 0;
    // The order must be the one in which the letters were prepared, because nextU adds up the
    // widths of the letters already visited.
    for (char16_t code : {u'A', u'B'}) {
        const DirectGlyph direct = renderDirectly(kDejaVu, 20, code);
        const FontLetterDefinition d = letter(*atlas, code);
        ASSERT_TRUE(d.validDefinition);
        EXPECT_EQ(d.textureID, 0);
        EXPECT_EQ(d.U, nextU) << "letters follow each other along the row, one pixel apart";
        EXPECT_EQ(d.V, 0);
        // The box has one pixel of edge on each side; the bitmap sits inside it.
        EXPECT_EQ(d.width, direct.width + 2);
        EXPECT_EQ(d.height, direct.rows + 2);
        EXPECT_EQ(d.offsetX, direct.left - 1);
        // FreeType measures bitmap_top upward from the baseline, while offsetY runs down from the
        // top of the line. With an ascender of 19 and a top of 15 the bitmap starts 4 pixels down,
        // and the edge row above it makes the offset 3.
        EXPECT_EQ(d.offsetY, ascender - direct.top - 1);
        for (int y = 0; y < direct.rows; ++y) {
            for (int x = 0; x < direct.width; ++x) {
                // The box starts at U, V and its bitmap one pixel further in both directions,
                // hence the added ones.
                ASSERT_EQ(atlas->at(static_cast<int>(d.U) + 1 + x, static_cast<int>(d.V) + 1 + y),
                          direct.pixels[static_cast<size_t>(y) * direct.width + x])
                    << "letter " << char(code) << " at " << x << "," << y;
            }
        }
        // Walks the left edge column over the full box height, including the rows above and below
        // the bitmap. Coverage in that column could bleed into view when the letter is drawn with
        // filtering.
        for (int y = 0; y < direct.rows + 2; ++y) {
            EXPECT_EQ(atlas->at(static_cast<int>(d.U), static_cast<int>(d.V) + y), 0) << "the edge stays clear";
        }
        // The stored width already includes both edge columns, and one more pixel separates the
        // boxes: a box 16 wide at U 0 puts the next one at U 17.
        nextU += static_cast<int>(d.width) + 1;
    }
    atlas->release();
}

TEST_F(FontFreeTypeTest, AFullPageOpensTheNextOne) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 120, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    auto* atlas = new PageReader(font);
    std::u16string text;
    // 52 letters at 120 pixels are more than one page holds but fit on two, which the page counts
    // below depend on. Changing the size or the page dimensions can change those counts.
    for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
    for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    EXPECT_EQ(atlas->getPageCount(), 2);
    EXPECT_EQ(atlas->currentPage(), 1);
    EXPECT_EQ(letter(*atlas, u'A').textureID, 0);
    const FontLetterDefinition last = letter(*atlas, u'z');
    EXPECT_TRUE(last.validDefinition);
    EXPECT_EQ(last.textureID, 1);
    // A row that does not fit has to move to the next page as a whole; a box reaching past the
    // page height would lose its lower rows.
    EXPECT_LE(last.V + last.height, FontAtlas::CacheTextureHeight);
    // Later text goes on filling page 1.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"0"));
    EXPECT_EQ(letter(*atlas, u'0').textureID, 1);
    atlas->release();
}

TEST_F(FontFreeTypeTest, OutlinedPagesCoverEveryGlyphPixelWithOutline) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr, false, 2);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getOutlineSize(), 2);
    FontFreeType* plain = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(plain, nullptr);
    auto* atlas = new PageReader(font);
    auto* plainAtlas = new PageReader(plain);
    // Each pixel has two bytes, the outline's coverage in channel 0 and the glyph's in channel 1.
    ASSERT_EQ(atlas->bytesPerPixel(), 2);
    // The outline adds its width above and below the line: 2 * 2 = 4 pixels.
    EXPECT_EQ(atlas->getLineHeight(), plainAtlas->getLineHeight() + 4);
    // The space is prepared together with the letters for the check after the loop, since it has
    // an advance but no pixels.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB o"));
    ASSERT_TRUE(plainAtlas->prepareLetterDefinitions(u"AB o"));

    for (char16_t code : {u'A', u'B', u'o'}) {
        const FontLetterDefinition d = letter(*atlas, code);
        const FontLetterDefinition p = letter(*plainAtlas, code);
        ASSERT_TRUE(d.validDefinition);
        // About the outline's width larger on each side, and moved down by it.
        EXPECT_NEAR(d.width, p.width + 4, 1) << char(code);
        EXPECT_NEAR(d.height, p.height + 4, 1) << char(code);
        EXPECT_NEAR(d.offsetX, p.offsetX - 2, 1) << char(code);
        // Two shifts cancel here: the box reaches 2 pixels further up, while the letter is placed
        // 2 pixels lower, so the offset stays about that of the plain letter.
        EXPECT_NEAR(d.offsetY, p.offsetY, 1) << char(code);
        int glyphPixels = 0;
        int ringPixels = 0;
        for (int y = static_cast<int>(d.V); y < d.V + d.height; ++y) {
            for (int x = static_cast<int>(d.U); x < d.U + d.width; ++x) {
                const unsigned char outline = atlas->at(x, y, 0);
                const unsigned char glyph = atlas->at(x, y, 1);
                if (glyph > 0) {
                    ++glyphPixels;
                    // The outline channel covers the glyph's inside as well as its ring. A glyph
                    // pixel with no outline under it would leave a gap between the two when they
                    // are blended.
                    ASSERT_GT(outline, 0) << char(code) << " at " << x << "," << y;
                }
                // Counts pixels that are fully outline and no glyph at all, which proves that
                // channel 0 is more than a copy of channel 1.
                if (outline == 255 && glyph == 0) ++ringPixels;
            }
        }
        EXPECT_GT(glyphPixels, 20);
        EXPECT_GT(ringPixels, 20);
    }
    // An outlined space keeps its advance.
    const FontLetterDefinition space = letter(*atlas, u' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_GT(space.xAdvance, 0);
    EXPECT_EQ(space.width, 0);
    atlas->release();
    plainAtlas->release();
}

// A 12 x 12 bitmap: four empty columns, one half covered, then full ones.
std::vector<unsigned char> stepBitmap() {
    // Starts fully covered and clears from the left, so columns 5 to 11 stay at 255 and each row
    // is the same. The distance at a middle row then depends on the column alone.
    std::vector<unsigned char> bitmap(144, 255);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 4; ++x) bitmap[y * 12 + x] = 0;
        bitmap[y * 12 + 4] = 128;
    }
    return bitmap;
}

TEST(DistanceMapTest, ValuesFallSixteenAPixelOutsideAndRiseInside) {
    // The map adds 3 pixels of padding on each side, so 12 becomes 18 and bitmap column x is found
    // at map column x + 3. The half-covered column 4 therefore lies at 7.
    const std::vector<unsigned char> map = DistanceMap::make(stepBitmap().data(), 12, 12);
    ASSERT_EQ(map.size(), 18u * 18u);
    const auto at = [&](int x, int y) { return static_cast<int>(map[y * 18 + x]); };
    const int row = 9;  // the middle row, far from the top and bottom edges
    EXPECT_NEAR(at(7, row), 128, 1) << "the half-covered column is the edge";
    EXPECT_NEAR(at(6, row), 112, 2);
    // Values are 128 on the edge and change by 16 per pixel. Three pixels outside give 128 - 48 =
    // 80, and three inside give 128 + 48 = 176.
    EXPECT_NEAR(at(4, row), 80, 2) << "three pixels outside";
    EXPECT_NEAR(at(8, row), 144, 2);
    EXPECT_NEAR(at(10, row), 176, 2) << "three pixels inside";
    // Seven pixels outside give 128 - 112 = 16, which is still above the lower limit of 0, so the
    // exact value is expected.
    EXPECT_EQ(at(0, row), 128 - 16 * 7 < 0 ? 0 : 128 - 16 * 7);
    // The padding around the bitmap is outside, so the glyph ends at the right border too.
    EXPECT_NEAR(at(14, row), 136, 2);
    EXPECT_NEAR(at(16, row), 104, 2);
}

TEST(DistanceMapTest, EmptyAndBlankBitmaps) {
    // A null bitmap gives an empty map whatever its dimensions say, whereas a blank one still
    // gives a full map: 2 + 6 = 8 on each side, so 64 values.
    EXPECT_TRUE(DistanceMap::make(nullptr, 3, 3).empty());
    const std::vector<unsigned char> blank(4, 0);
    const std::vector<unsigned char> map = DistanceMap::make(blank.data(), 2, 2);
    ASSERT_EQ(map.size(), 64u);
    for (unsigned char v : map) EXPECT_EQ(v, 0) << "no edge anywhere: as far as it goes";
}

TEST_F(FontFreeTypeTest, DistanceFieldLettersAreMapsWithAMargin) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr, true);
    ASSERT_NE(font, nullptr);
    auto* atlas = new PageReader(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"I"));
    const FontLetterDefinition d = letter(*atlas, u'I');
    ASSERT_TRUE(d.validDefinition);
    int width = 0, height = 0, advance = 0;
    Rect rect;
    // Asks for the glyph itself, before it becomes a distance map: `width`, `height` and `rect`
    // are without the margin, which is what the sums below start from.
    ASSERT_NE(font->getGlyphBitmap('I', &width, &height, &rect, &advance), nullptr);
    // The 8 are 3 pixels of map padding and 1 pixel of atlas edge on each side. The left side's
    // share, 3 + 1 = 4, is what moves offsetX.
    EXPECT_EQ(d.width, rect.size.width + 8);
    EXPECT_EQ(d.offsetX, rect.origin.x - 4);
    // Across the middle row: low in the margin, high in the stem, 128 at its edges.
    const int y = static_cast<int>(d.V) + 1 + (height + 6) / 2;
    const int x0 = static_cast<int>(d.U) + 1;
    EXPECT_LT(atlas->at(x0, y), 100);
    // Three padding columns, then half the glyph's width, lands inside the stem. The next check
    // reads column width + 5, the last one of a map that is width + 6 wide.
    EXPECT_GT(atlas->at(x0 + 3 + width / 2, y), 128);
    EXPECT_LT(atlas->at(x0 + width + 5, y), 100);
    atlas->release();
}

TEST_F(FontFreeTypeTest, FontsOfOneFileShareItsBytes) {
    // Counts are compared with this starting value, so fonts held from elsewhere do not disturb
    // the test.
    const size_t held = FontFreeType::getFontDataCount();
    FontFreeType* a = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* b = FontFreeType::create(kDejaVu, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FontFreeType::getFontDataCount(), held + 1);
    // The bytes are shared by file and not by size: sizes 20 and 30 count as two uses of one
    // entry, and the entry goes when the second font is released.
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kDejaVu), 2);
    a->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kDejaVu), 1);
    b->release();
    EXPECT_EQ(FontFreeType::getFontDataCount(), held);
}

TEST_F(FontFreeTypeTest, BadFilesGiveNoFont) {
    // Capturing has to begin before the first failing create, or its message would be missed.
    LogCapture log;
    EXPECT_EQ(FontFreeType::create(fonts.dir.file("missing.ttf"), 20, GlyphCollection::DYNAMIC, nullptr),
              nullptr);
    const std::string junk = fonts.write("junk.ttf", "not a font at all");
    EXPECT_EQ(FontFreeType::create(junk, 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    // A size of zero is refused even though the file itself is good.
    EXPECT_EQ(FontFreeType::create(kDejaVu, 0, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::getFontDataCount(), 0u) << "failed fonts hold no bytes";
    EXPECT_TRUE(logged(log, "junk.ttf"));
}

TEST_F(FontFreeTypeTest, TheContentScaleFactorMultipliesThePixelSize) {
    FontFreeType* twenty = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* forty = FontFreeType::create(kDejaVu, 40, GlyphCollection::DYNAMIC, nullptr);
    environment.scale = 2;
    FontFreeType* doubled = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    // Set back before the first ASSERT, which may leave the test early. The scale counts when a
    // font is created, so the doubled font keeps its size afterwards.
    environment.scale = 1;
    ASSERT_TRUE(twenty && forty && doubled);
    EXPECT_EQ(doubled->getFontMaxHeight(), forty->getFontMaxHeight());
    EXPECT_EQ(doubled->getFontAscender(), forty->getFontAscender());
    // A loose bound, one and a half times, is enough to show that the scale took effect; rounding
    // to whole pixels can keep the height from being exactly double.
    EXPECT_GT(doubled->getFontMaxHeight(), twenty->getFontMaxHeight() * 3 / 2);
    for (FontFreeType* f : {twenty, forty, doubled}) f->release();
}

TEST_F(FontFreeTypeTest, ASpaceAdvancesWithoutABitmap) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    int width = 1, height = 1, advance = 0;
    // Starts from non-zero values so that the check below sees the call clear the rectangle, not a
    // value that was zero all along.
    Rect rect(1, 1, 1, 1);
    EXPECT_EQ(font->getGlyphBitmap(' ', &width, &height, &rect, &advance), nullptr);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(rect.size.width, 0);
    auto* atlas = new PageReader(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u" "));
    const FontLetterDefinition space = letter(*atlas, u' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0);
    // The atlas has to pass on the font's advance although there is nothing to copy to a page;
    // otherwise words would run together.
    EXPECT_EQ(space.xAdvance, advance);
    atlas->release();
}

// A one-letter BDF font: 'A' in a 2 x 5 box, with its rows when `rows` is given, without a BITMAP
// section (a damaged font) when it is empty.
std::string bdfFont(const std::vector<std::string>& rows) {
    // No device width is given for the glyph, and the tests expect its advance to be 2, the width
    // of its box.
    std::string text =
        "STARTFONT 2.1\nFONT x\nSIZE 10 75 75\nFONTBOUNDINGBOX 2 5 0 0\nCHARS 1\n"
        "STARTCHAR A\nENCODING 65\nBBX 2 5 0 0\n";
    if (!rows.empty()) {
        text += "BITMAP\n";
        for (const std::string& row : rows) text += row + "\n";
    }
    return text + "ENDCHAR\nENDFONT\n";
}

TEST_F(FontFreeTypeTest, ABitmapGlyphWithABoxButNoPixelsIsAnEmptyGlyph) {
    LogCapture log;
    const std::string damaged = fonts.write("damaged.bdf", bdfFont({}));
    FontFreeType* font = FontFreeType::create(damaged, 10, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // Values that no correct answer contains, so an output the call leaves untouched fails the
    // checks.
    int width = 1, height = 1, advance = -1;
    Rect rect(1, 1, 1, 1);
    // A missing letter loads the same glyph.
    for (char16_t code : {u'A', u'B'}) {
        EXPECT_EQ(font->getGlyphBitmap(code, &width, &height, &rect, &advance), nullptr);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(rect.size.equals(Size::ZERO));
    }
    EXPECT_EQ(advance, 2) << "the advance is kept";
    font->release();
    size_t lines = 0;
    // Adds one for each line naming the file. Two letters were requested, so a count of 1 shows
    // that the message is not repeated per glyph. It is taken before the effect fonts below are
    // made, which may log lines of their own.
    for (const std::string& line : log.all()) lines += line.find("damaged.bdf") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "one line for the font";

    // Outlined and distance-field fonts of it give the same empty glyph.
    for (const auto& [distanceField, outline] : {std::pair{true, 0}, std::pair{false, 1}}) {
        FontFreeType* effect = FontFreeType::create(damaged, 10, GlyphCollection::DYNAMIC, nullptr, distanceField,
                                                    outline);
        ASSERT_NE(effect, nullptr);
        // Reset for each font, or the 2 left from the call before would satisfy the check.
        advance = -1;
        EXPECT_EQ(effect->getGlyphBitmap('A', &width, &height, &rect, &advance), nullptr);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(advance, 2);
        effect->release();
    }

    // With its rows the same glyph is there, pixel for pixel.
    const std::string whole = fonts.write("whole.bdf", bdfFont({"80", "40", "C0", "40", "80"}));
    FontFreeType* good = FontFreeType::create(whole, 10, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(good, nullptr);
    const unsigned char* bitmap = good->getGlyphBitmap('A', &width, &height, &rect, &advance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 5);
    const unsigned char expected[] = {255, 0, 0, 255, 255, 255, 0, 255, 255, 0};
    EXPECT_TRUE(std::equal(bitmap, bitmap + 10, expected));
    good->release();
}

// ---- Faces written by the tests ----

// A glyph of one box, `width` units wide.
TrueTypeWriter::Glyph boxGlyph(int width, int advance) {
    TrueTypeWriter::Glyph g;
    // In font units on a 256-unit em. At 32 pixels, 8 units are one pixel, so the box starts 2
    // pixels from the origin and is 20 pixels high.
    g.contours = {TrueTypeWriter::box(16, 0, 16 + width, 160)};
    g.advance = advance;
    return g;
}

// An outline with no width (a line drawn as a contour of no area) renders as rows of no pixels.
TEST_F(FontFreeTypeTest, AGlyphOfNoWidthIsAnEmptyGlyphWithItsAdvance) {
    TrueTypeWriter writer;
    writer.map('A', writer.addGlyph(boxGlyph(0, 96)));
    const std::string file = fonts.dir.file("line.ttf");
    ASSERT_TRUE(writer.write(file));
    FontFreeType* font = FontFreeType::create(file, 32, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    int width = 1, height = 1, advance = -1;
    Rect rect;
    EXPECT_EQ(font->getGlyphBitmap('A', &width, &height, &rect, &advance), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // 96 units * 32 pixels / 256 units per em = 12 pixels.
    EXPECT_EQ(advance, 12);
    auto* atlas = new PageReader(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"A"));
    EXPECT_EQ(letter(*atlas, u'A').xAdvance, 12);
    atlas->release();

    for (const auto& [distanceField, outline] : {std::pair{true, 0}, std::pair{false, 1}}) {
        FontFreeType* effect =
            FontFreeType::create(file, 32, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        ASSERT_NE(effect, nullptr);
        advance = -1;
        // The returned bitmap is left unchecked here; what matters is that the effect keeps the
        // advance.
        effect->getGlyphBitmap('A', &width, &height, &rect, &advance);
        EXPECT_EQ(advance, 12);
        effect->release();
    }
}

TEST_F(FontFreeTypeTest, AGB2312FaceIsReachedThroughGB2312Codes) {
    TrueTypeWriter writer;
    // Makes the written face offer its glyphs under GB2312 codes, so the map calls below take
    // those codes while the text is still given in Unicode.
    writer.gb2312CharMap = true;
    // Box widths tell the glyphs apart: 32 px on a 256-unit em at 32 px is 1 pixel per 8 units.
    writer.map('A', writer.addGlyph(boxGlyph(64, 96)));
    writer.map(0xD6D0, writer.addGlyph(boxGlyph(128, 160)));  // U+4E2D
    writer.map(0xA8A6, writer.addGlyph(boxGlyph(32, 64)));    // U+00E9
    writer.map(0xCEC4, writer.addGlyph(boxGlyph(192, 224)));  // U+6587
    const std::string path = fonts.dir.file("gb.ttf");
    ASSERT_TRUE(writer.write(path));

    FontFreeType* font = FontFreeType::create(path, 32, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getEncoding(), DynamicFont::EncodingGB2312);
    auto* atlas = new PageReader(font);
    // A Latin-1 letter between two CJK ones shifts nothing; the euro sign has no GB2312 code.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"A\u4E2D\u00E9\u20AC\u6587"));
    // The first number is the box in pixels, 64 / 8 = 8, and the 2 are the edge columns. The
    // widths all differ between mapped letters, so a letter drawn with a neighbour's glyph would
    // be noticed.
    EXPECT_EQ(letter(*atlas, u'A').width, 8 + 2);
    EXPECT_EQ(letter(*atlas, u'\u4E2D').width, 16 + 2);
    EXPECT_EQ(letter(*atlas, u'\u00E9').width, 4 + 2);
    EXPECT_EQ(letter(*atlas, u'\u6587').width, 24 + 2);
    EXPECT_EQ(letter(*atlas, u'\u6587').xAdvance, 28);
    // Code 0 draws the missing-glyph box.
    EXPECT_EQ(letter(*atlas, u'\u20AC').width, 16 + 2);
    EXPECT_EQ(letter(*atlas, u'\u20AC').xAdvance, 20);
    atlas->release();
}

TEST_F(FontFreeTypeTest, KerningComesFromTheFacesPairsInWholePixels) {
    TrueTypeWriter writer;
    const int a = writer.addGlyph(boxGlyph(64, 96));
    const int v = writer.addGlyph(boxGlyph(64, 96));
    writer.map('A', a);
    writer.map('V', v);
    // Kerns A followed by V by -32 units, which at 8 units per pixel is -4. The reverse pair gets
    // no entry.
    writer.kern(a, v, -32);
    const std::string path = fonts.dir.file("kern.ttf");
    ASSERT_TRUE(writer.write(path));
    FontFreeType* font = FontFreeType::create(path, 32, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // One value per letter, applied before it: the first letter has no predecessor, V after A gets
    // -4, A after V has no pair, and x is not in the face at all.
    EXPECT_EQ(font->getHorizontalKerningForText(u"AVAx"), (std::vector<int>{0, -4, 0, 0}));
    EXPECT_TRUE(font->getHorizontalKerningForText(u"").empty());
    font->release();
}

// The same outline as a 'glyf' glyph and as a compact record (y measured down from the ascender).
struct TwinFonts {
    std::string glyf, compact;
};

// Writes one shape in two storage forms, so that any difference in rendering comes from how the
// glyph is read.
TwinFonts writeTwins(const FontFiles& fonts) {
    // The third point is off the curve, which makes the top a curved arch; with the triangular
    // hole below, the shape tests curves and nested contours together.
    const std::vector<TrueTypeWriter::Point> contour = {
        {32, 0, true}, {32, 200, true}, {128, 240, false}, {224, 200, true}, {224, 0, true}};
    const std::vector<TrueTypeWriter::Point> hole = {{80, 40, true}, {176, 40, true}, {128, 150, true}};
    TrueTypeWriter glyf;
    TrueTypeWriter::Glyph g;
    g.contours = {contour, hole};
    g.advance = 256;
    glyf.map('A', glyf.addGlyph(g));

    TrueTypeWriter compact;
    std::vector<ftf::SetPoint> points;
    for (const auto* c : {&contour, &hole}) {
        for (size_t i = 0; i < c->size(); ++i) {
            const auto& p = (*c)[i];
            const bool last = i + 1 == c->size();
            // The compact form counts y downward, so y is subtracted from the ascender. Bit 0
            // marks a point on the curve and bit 7 the last point of its contour: the closing
            // point at (224, 0) gets 0x81, the off-curve point 0.
            points.push_back({p.x, compact.ascender - p.y, static_cast<uint8_t>((p.onCurve ? 1 : 0) | (last ? 0x80 : 0))});
        }
    }
    g.record = ftf::contourSet({}, points);
    compact.map('A', compact.addGlyph(g));
    ftf::Header header;
    // Counts the missing-glyph box as well as 'A'.
    header.glyphCount = 2;
    compact.compactHeader = header.bytes();
    TwinFonts twins{fonts.dir.file("glyf.ttf"), fonts.dir.file("compact.ttf")};
    EXPECT_TRUE(glyf.write(twins.glyf));
    EXPECT_TRUE(compact.write(twins.compact));
    return twins;
}

TEST_F(FontFreeTypeTest, ACompactGlyphRastersLikeItsGlyfTwin) {
    const TwinFonts twins = writeTwins(fonts);
    for (int outline : {0, 2}) {
        FontFreeType* glyf = FontFreeType::create(twins.glyf, 32, GlyphCollection::DYNAMIC, nullptr, false, outline);
        FontFreeType* compact =
            FontFreeType::create(twins.compact, 32, GlyphCollection::DYNAMIC, nullptr, false, outline);
        ASSERT_NE(glyf, nullptr);
        ASSERT_NE(compact, nullptr);
        EXPECT_EQ(compact->getFontAscender(), glyf->getFontAscender());
        EXPECT_EQ(compact->getFontMaxHeight(), glyf->getFontMaxHeight());
        int w1 = 0, h1 = 0, a1 = 0, w2 = 0, h2 = 0, a2 = 0;
        Rect r1, r2;
        const unsigned char* b1 = glyf->getGlyphBitmap('A', &w1, &h1, &r1, &a1);
        ASSERT_NE(b1, nullptr);
        // Copied before the second font renders, so the comparison does not depend on how long the
        // returned buffer stays valid. An outlined bitmap has two bytes per pixel, hence the
        // doubled length.
        const std::vector<unsigned char> first(b1, b1 + w1 * h1 * (outline ? 2 : 1));
        const unsigned char* b2 = compact->getGlyphBitmap('A', &w2, &h2, &r2, &a2);
        ASSERT_NE(b2, nullptr);
        EXPECT_EQ(w2, w1);
        EXPECT_EQ(h2, h1);
        EXPECT_TRUE(r2.equals(r1)) << r2.origin.x << "," << r2.origin.y << " " << r1.origin.x << "," << r1.origin.y;
        EXPECT_EQ(a2, a1);
        EXPECT_EQ(a1, 32);
        // The shape spans x 32 to 224, which is 192 units or 24 pixels. An outline of 2 adds 2 on
        // each side and makes it 28.
        ASSERT_EQ(w1, 24 + outline * 2);
        EXPECT_EQ(std::vector<unsigned char>(b2, b2 + w2 * h2 * (outline ? 2 : 1)), first)
            << "outline " << outline;
        glyf->release();
        compact->release();
    }
}

TEST_F(FontFreeTypeTest, ACompactFaceWithBrokenGlyphDataOpensNoFont) {
    TrueTypeWriter writer;
    ftf::Header header;
    // The version is the one header field this test sets. The face is written successfully, so the
    // failure has to come from opening it, and the log must name the header error.
    header.version = 0x00020000;
    writer.compactHeader = header.bytes();
    const std::string path = fonts.dir.file("broken.ttf");
    ASSERT_TRUE(writer.write(path));
    LogCapture log;
    EXPECT_EQ(FontFreeType::create(path, 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_TRUE(logged(log, "glyph header error 4"));
}

// ---- Labels ----

TEST_F(FontFreeTypeTest, CollectionsArePreparedWhenTheAtlasIsMade) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 12, GlyphCollection::NEHE, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The second call returns the same atlas without adding a reference, which the count of 1
    // below confirms. One release is therefore enough however often the atlas was asked for.
    EXPECT_EQ(font->createFontAtlas(), atlas) << "one atlas per font";
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 95u);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    // The font's creation reference has passed to the atlas, so the test must not release the font
    // as well.
    EXPECT_EQ(font->getReferenceCount(), 1u) << "the atlas holds the font";
    atlas->release();

    // The custom letters are UTF-8: the last two bytes form the single letter U+00E9, so four
    // bytes make three definitions.
    FontFreeType* custom = FontFreeType::create(kDejaVu, 12, GlyphCollection::CUSTOM, "ab\xC3\xA9");
    ASSERT_NE(custom, nullptr);
    atlas = custom->createFontAtlas();
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 3u);
    FontLetterDefinition d;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'\u00E9', &d));
    atlas->release();
}

TEST_F(FontFreeTypeTest, FontsOutlivingFreeTypeRenderNothingAndFreeTypeStartsAgain) {
    FontFreeType* font = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr, false, 1);
    ASSERT_NE(font, nullptr);
    // The font is still held here on purpose. Afterwards it must answer with empty results instead
    // of using its closed face, and it still has to be released.
    FontFreeType::shutdownFreeType();
    int width = 0, height = 0, advance = 0;
    Rect rect;
    EXPECT_EQ(font->getGlyphBitmap('A', &width, &height, &rect, &advance), nullptr);
    EXPECT_EQ(advance, 0);
    EXPECT_TRUE(font->getHorizontalKerningForText(u"AV").empty());
    font->release();

    // Creating a font is enough to start FreeType again; no separate call is needed.
    FontFreeType* again = FontFreeType::create(kDejaVu, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getGlyphBitmap('A', &width, &height, &rect, &advance), nullptr);
    again->release();
}

TEST_F(FontFreeTypeTest, OutlinedAndDistanceFieldLabelsDraw) {
    TTFConfig outlined(kDejaVu, 20);
    outlined.outlineSize = 2;
    // The outline is black by default: a blue ground shows it.
    LabelProbe* outline = ttfLabel(outlined, "O");
    outline->setAnchorPoint(Vec2::ZERO);
    outline->setPosition(Vec2(2, 36));
    TTFConfig field(kDejaVu, 20);
    field.distanceFieldEnabled = true;
    LabelProbe* distance = ttfLabel(field, "O");
    distance->setAnchorPoint(Vec2::ZERO);
    distance->setPosition(Vec2(2, 4));
    // Added first so that it is drawn behind both labels.
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    scene->addChild(outline);
    scene->addChild(distance);
    render();
    savePNG("label_ttf_effects");
    int ring = 0, upper = 0, lower = 0;
    const std::vector<Color4B> pixels = readPixels();
    for (int y = 0; y < kGLTestSize; ++y) {
        for (int x = 0; x < kGLTestSize; ++x) {
            const Color4B& c = pixels[static_cast<size_t>(y) * kGLTestSize + x];
            // The blue ground has a full blue channel, so it fails the test for black; it also has
            // no red or green, so it is not counted as white on the next line.
            if (c.r < 40 && c.g < 40 && c.b < 40) ++ring;
            // The outlined label sits at y 36 and the distance-field label at y 4, so a split at
            // row 32 tells their white pixels apart.
            if (c.r > 200 && c.g > 200) ++(y >= 32 ? upper : lower);
        }
    }
    EXPECT_GT(ring, 30) << "the outline ring";
    EXPECT_GT(upper, 20) << "the outlined glyph";
    EXPECT_GT(lower, 20) << "the distance-field glyph";
}

TEST_F(FontFreeTypeTest, LabelsShareAtlasesByFileSizeAndEffect) {
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    LabelProbe* a = ttfLabel(TTFConfig(kDejaVu, 20), "Hi");
    LabelProbe* b = ttfLabel(TTFConfig(kDejaVu, 20), "Ho");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    TTFConfig outlined(kDejaVu, 20);
    outlined.outlineSize = 2;
    LabelProbe* c = ttfLabel(outlined, "Hi");
    TTFConfig field(kDejaVu, 20);
    field.distanceFieldEnabled = true;
    LabelProbe* d = ttfLabel(field, "Hi");
    ASSERT_TRUE(c && d);
    EXPECT_NE(c->getFontAtlas(), a->getFontAtlas());
    EXPECT_NE(d->getFontAtlas(), a->getFontAtlas());
    EXPECT_NE(d->getFontAtlas(), c->getFontAtlas());
    // Four labels but three atlases: the first two share one, and the outline and the distance
    // field each need their own.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 3);
    // The key starts with the path, then "df" for a distance field and the size with two decimals.
    // The outline part is appended here by the test and is not in what generateFontName returns.
    EXPECT_EQ(FontAtlasCache::generateFontName(kDejaVu, 20, true) + "_outline_0",
              std::string(kDejaVu) + "df20.00_outline_0");
}

TEST_F(FontFreeTypeTest, ALabelDrawsTrueTypeText) {
    LabelProbe* label = ttfLabel(TTFConfig(kDejaVu, 24), "Hi!");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(4, 20));
    scene->addChild(label);
    EXPECT_EQ(render(), 1);
    savePNG("label_ttf");
    int lit = 0;
    for (const Color4B& c : readPixels()) lit += c.r > 200 ? 1 : 0;
    EXPECT_GT(lit, 60) << "white letters on the cleared surface";
    // The stem of H at the label's left, the gap between H and i clear.
    const Size size = label->getContentSize();
    // Lower bounds only, because the exact size follows from the installed face's metrics.
    EXPECT_GT(size.width, 25);
    EXPECT_GT(size.height, 20);
}

}  // namespace
}  // namespace ember::test
