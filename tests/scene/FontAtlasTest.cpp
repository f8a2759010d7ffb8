/*
 * Checks how font atlases place glyphs on texture pages, how fixed pictures are cut into letters,
 * and how the cache shares atlases. A made-up font supplies glyphs of chosen sizes filled with
 * their own code, and an atlas subclass reads the page bytes back, so the tests can compare a
 * letter's definition with the pixels at that spot. The path is the same for the dynamic cases:
 * fill the glyph table, build the atlas, prepare a text, then look letters up. Atlases made with
 * new or createFontAtlas belong to the test and are released by hand, while those from the cache
 * go back through the cache once per getter call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ember/core/FileUtils.h"
#include "ember/core/Value.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/DynamicFont.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontAtlasCache.h"
#include "ember/scene/FontCharMap.h"
#include "ember/scene/FontFNT.h"
#include "tests/scene/FontTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// A font that renders glyphs of the sizes it is told, each pixel holding the glyph's code.
class BoxFont : public DynamicFont {
public:
    // Sizes in pixels, without any edge. A width or height of zero means there is nothing to draw,
    // though the advance still counts.
    struct Glyph {
        int width, height;
        int advance;
    };

    // The options are set before the font is handed out because an atlas reads them when it is
    // built: page format, padding and line height follow from them. The font is autoreleased, so
    // tests do not release it.
    static BoxFont* create(float outline = 0, bool distanceField = false) {
        auto* font = new BoxFont();
        font->_outline = outline;
        font->_distanceField = distanceField;
        font->autorelease();
        return font;
    }

    FontAtlas* createFontAtlas() override { return new FontAtlas(this); }
    std::vector<int> getHorizontalKerningForText(const std::u16string&) const override { return {}; }
    // The maximum height of 12 and the ascender of 10 reappear in the expected line heights and
    // vertical offsets.
    int getFontMaxHeight() const override { return 12; }
    int getFontAscender() const override { return 10; }
    float getOutlineSize() const override { return _outline; }
    bool isDistanceFieldEnabled() const override { return _distanceField; }

    // Three outcomes: an unknown code gives null and no advance, a known glyph without area gives
    // null but keeps its advance, and any other gives pixels. The returned pointer refers to a
    // shared buffer, so it holds only until the next glyph with pixels is asked for.
    const unsigned char* getGlyphBitmap(uint32_t code, int* width, int* height, Rect* rect,
                                        int* advance) override {
        auto found = glyphs.find(code);
        if (found == glyphs.end()) {
            *width = *height = *advance = 0;
            return nullptr;
        }
        const Glyph& g = found->second;
        *width = g.width;
        *height = g.height;
        *advance = g.advance;
        *rect =
            Rect(1, -static_cast<float>(g.height), static_cast<float>(g.width), static_cast<float>(g.height));
        // Comes after the outputs are set, so that a space can still move the pen although it has
        // no bitmap.
        if (g.width <= 0 || g.height <= 0) return nullptr;
        // Every byte is the low 8 bits of the code, for instance 0xAB for 0x2AB. For outlined
        // fonts both channels get that value.
        _bitmap.assign(static_cast<size_t>(g.width) * g.height * bytesPerPixel(),
                       static_cast<unsigned char>(code));
        return _bitmap.data();
    }

    // x and y are where the bitmap's top left pixel goes on the page, edge already included.
    // Nothing is clipped, so the atlas must only call this for a place where the whole glyph fits.
    void renderCharAt(unsigned char* page, int x, int y, const unsigned char* bitmap, int width,
                      int height) override {
        const int bpp = bytesPerPixel();
        for (int row = 0; row < height; ++row) {
            // The page advances by its full width per row and the bitmap by the glyph's width, so
            // rows are copied one at a time. Both offsets are scaled by the bytes per pixel.
            std::memcpy(page + (static_cast<size_t>(y + row) * FontAtlas::CacheTextureWidth + x) * bpp,
                        bitmap + static_cast<size_t>(row) * width * bpp, static_cast<size_t>(width) * bpp);
        }
        // Counted so that a test can tell whether a known letter was drawn a second time.
        ++rendered;
    }

    // Must agree with the atlas's page format, one byte for A8 and two for AI88. Otherwise glyphs
    // would be written at the wrong offsets.
    int bytesPerPixel() const { return _outline > 0 ? 2 : 1; }

    std::map<uint32_t, Glyph> glyphs;
    int rendered = 0;

private:
    float _outline = 0;
    bool _distanceField = false;
    std::vector<unsigned char> _bitmap;
};

// Reads the page being filled.
class PageProbe : public FontAtlas {
public:
    using FontAtlas::FontAtlas;
    // Reads the page in memory and not the uploaded texture. Only the page now being filled can be
    // read, and the coordinates are not checked against its size.
    unsigned char pageByte(int x, int y, int channel = 0) const {
        // Derived from the buffer instead of the font: a page of 512 by 512 pixels gives 1 for
        // 262,144 bytes and 2 for 524,288.
        const int bpp = _currentPageDataSize / (CacheTextureWidth * CacheTextureHeight);
        return _currentPageData[(static_cast<size_t>(y) * CacheTextureWidth + x) * bpp + channel];
    }
    int letterPadding() const { return _letterPadding; }
};

struct Box {
    int page;
    float x, y, w, h;
};

// The comparisons are strict, so boxes that merely touch do not overlap: one from 0 to 12 and
// another starting at 12 are apart. Boxes on different pages never overlap.
bool overlap(const Box& a, const Box& b) {
    return a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class FontAtlasTest : public SpriteGLTest {
protected:
    void TearDown() override {
        // FontFNT keeps what it has read in a static cache. Clearing it stops a font file of one
        // test from being answered with data of another.
        FontFNT::purgeCachedData();
        SpriteGLTest::TearDown();
    }

    // Every valid definition of the atlas lies on its page and overlaps no other.
    static void expectPackedApart(const FontAtlas& atlas, const std::u16string& codes) {
        std::vector<Box> boxes;
        for (char16_t code : codes) {
            FontLetterDefinition d;
            // Letters without a place and letters without width, such as spaces, take no room on a
            // page and are left out.
            if (!atlas.getLetterDefinitionForChar(code, &d) || d.width <= 0) continue;
            EXPECT_GE(d.U, 0);
            EXPECT_GE(d.V, 0);
            // Compares definitions with page sizes in pixels, so this helper is meant for a
            // content scale of 1, where points and pixels are equal.
            EXPECT_LE(d.U + d.width, FontAtlas::CacheTextureWidth) << "code " << int(code);
            EXPECT_LE(d.V + d.height, FontAtlas::CacheTextureHeight) << "code " << int(code);
            boxes.push_back({d.textureID, d.U, d.V, d.width, d.height});
        }
        // Checks every pair once, which for the 729 boxes of the largest test means 265,356
        // comparisons.
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                EXPECT_FALSE(overlap(boxes[i], boxes[j]))
                    << "boxes " << i << " and " << j << " at (" << boxes[i].x << "," << boxes[i].y
                    << ") and (" << boxes[j].x << "," << boxes[j].y << ")";
            }
        }
    }

    FontFiles fonts;
};

// ---- Definitions and pages ----

TEST_F(FontAtlasTest, LookupsOfMissingPagesAndCodesAddNothing) {
    // Building the atlas directly around a character map adds neither pages nor letters; only the
    // font's createFontAtlas fills those in. That makes this a way to get an empty atlas.
    auto* atlas = new FontAtlas(FontCharMap::create(makeTexture2D(2, 2, std::vector<Color4B>(4)), 1, 1, 65));
    EXPECT_EQ(atlas->getTexture(3), nullptr);
    EXPECT_EQ(atlas->getPageCount(), 0);
    FontLetterDefinition d;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'x', &d));
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 0u);

    d.validDefinition = false;
    // An invalid definition is stored but reported as not found. Adding a valid one for the same
    // code below replaces it.
    atlas->addLetterDefinition(u'x', d);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'x', &d));
    d.validDefinition = true;
    d.xAdvance = 7;
    atlas->addLetterDefinition(u'x', d);
    FontLetterDefinition read;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'x', &read));
    EXPECT_EQ(read.xAdvance, 7);

    LogCapture log;
    // A null texture must not take up a page slot, or the page count would no longer match the
    // textures present.
    atlas->addTexture(nullptr, 0);
    EXPECT_EQ(atlas->getPageCount(), 0);
    // The atlas was made with new and is not autoreleased, so the test holds the reference and has
    // to give it back.
    atlas->release();
}

TEST_F(FontAtlasTest, AFontThatIsNotDynamicPreparesNothing) {
    auto* atlas = new FontAtlas(FontCharMap::create(makeTexture2D(2, 2, std::vector<Color4B>(4)), 1, 1, 65));
    // Letters can be added on demand only by a font that renders them. For a fixed picture the
    // answer is false, meaning nothing new was prepared, although the codes are unknown.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"AB"));
    atlas->release();
}

// ---- Pages that grow ----

TEST_F(FontAtlasTest, GlyphsArePackedRowByRowAndRenderedWhereTheirDefinitionsSay) {
    BoxFont* font = BoxFont::create();
    font->glyphs[u'A'] = {10, 12, 11};
    font->glyphs[u'B'] = {8, 6, 9};
    // For a dynamic font the constructor opens the first page at once, so page 0 exists before any
    // letter has been prepared.
    auto* atlas = new PageProbe(font);
    ASSERT_EQ(atlas->getPageCount(), 1);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), PixelFormat::A8);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 12);

    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"ABA"));
    // Three characters but two glyphs, as the second A is not rendered again.
    EXPECT_EQ(font->rendered, 2);
    FontLetterDefinition a, b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', &a));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', &b));
    // Boxes grow by the edge of 2 pixels; the bitmap sits 1 pixel in.
    EXPECT_EQ(a.U, 0);
    EXPECT_EQ(a.V, 0);
    EXPECT_EQ(a.width, 12);
    EXPECT_EQ(a.height, 14);
    // The glyph's own offset of 1, moved back by the 1-pixel edge. Vertically it is the ascender
    // 10, plus the rectangle's y of -12, minus the same edge, which gives -3.
    EXPECT_EQ(a.offsetX, 1 - 1);
    EXPECT_EQ(a.offsetY, 10 - 12 - 1);
    EXPECT_EQ(a.xAdvance, 11);
    // A's box is 12 wide and a gap of 1 follows, so B starts at 13 and its pixels at 14.
    EXPECT_EQ(b.U, 13);
    EXPECT_EQ(b.V, 0);
    // Tests the corners of A's bitmap: 10 by 12 pixels starting at (1, 1) end at (10, 12). The
    // bytes at (11, 13) and (0, 0) lie in the edge and must stay empty.
    EXPECT_EQ(atlas->pageByte(1, 1), 'A');
    EXPECT_EQ(atlas->pageByte(10, 12), 'A');
    EXPECT_EQ(atlas->pageByte(11, 13), 0);
    EXPECT_EQ(atlas->pageByte(14, 1), 'B');
    EXPECT_EQ(atlas->pageByte(0, 0), 0);

    // Known characters: nothing new to render.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"BA"));
    EXPECT_EQ(font->rendered, 2);
    atlas->release();
}

TEST_F(FontAtlasTest, TheGlyphThatOpensARowCountsForTheRowsHeight) {
    BoxFont* font = BoxFont::create();
    std::u16string text;
    // Row 0: 56 boxes of 8 (and the 1-pixel gap) end at 504; the tall one does not fit there and opens
    // row 1, which small ones fill before row 2 begins below the tall one.
    for (char16_t c = 0x101; c < 0x101 + 56; ++c) {
        // The box is 8 by 6 with its edge. Row 0 is therefore 6 high and, with the gap, the next
        // row starts at 7.
        font->glyphs[c] = {6, 4, 7};
        text += c;
    }
    // Its box is 22 by 62. At 504 it would reach 526, past the page width of 512, so it wraps to
    // the start of row 1.
    font->glyphs[0x2AB] = {20, 60, 21};
    text += char16_t(0x2AB);
    // Enough small glyphs to fill row 1 and go on. After the tall box, 54 of them fit from 23
    // onwards, and the other 66 need new rows. Row 2 has to start at 7 + 62 + 1 = 70; counting
    // only the small boxes would put it at 14, across the tall glyph.
    for (char16_t c = 0x301; c < 0x301 + 120; ++c) {
        font->glyphs[c] = {6, 4, 7};
        text += c;
    }
    auto* atlas = new PageProbe(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    FontLetterDefinition tall;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x2AB, &tall));
    EXPECT_EQ(tall.U, 0);
    EXPECT_EQ(tall.V, 7);
    expectPackedApart(*atlas, text);
    // The tall glyph's pixels are whole: nothing packed after it wrote over them.
    for (int y = 1; y <= 60; ++y) ASSERT_EQ(atlas->pageByte(5, 7 + y), 0xAB) << "row " << y;
    atlas->release();
}

TEST_F(FontAtlasTest, AFullPageOpensTheNextAndLaterDefinitionsLieOnIt) {
    BoxFont* font = BoxFont::create();
    std::u16string text;
    // Boxes are 122 by 102 and take 123 by 103 with the gap. Four fit across and four down, since
    // a fifth row from 412 would end at 514. With 16 to a page, 40 glyphs fill two pages and put 8
    // on a third.
    for (char16_t c = 0x400; c < 0x400 + 40; ++c) {
        font->glyphs[c] = {120, 100, 121};
        text += c;
    }
    auto* atlas = new PageProbe(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    EXPECT_EQ(atlas->getPageCount(), 3);
    FontLetterDefinition first, last;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x400, &first));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x400 + 39, &last));
    EXPECT_EQ(first.textureID, 0);
    // The page index must come from the page open at the time of placing, not from the one that
    // was open when the call began.
    EXPECT_EQ(last.textureID, 2);
    expectPackedApart(*atlas, text);
    atlas->release();
}

TEST_F(FontAtlasTest, ARowReachingThePageBottomUploadsOnlyThePage) {
    // Boxes of 18 with 1-pixel gaps: 27 across and 27 rows, the last row at 494 ending at the page
    // bottom. Its row height with the gap reaches 513, one row past the page, unless the upload is
    // clipped.
    BoxFont* font = BoxFont::create();
    std::u16string text;
    for (char16_t c = 0x500; c < 0x500 + 27 * 27; ++c) {
        font->glyphs[c] = {16, 16, 17};
        text += c;
    }
    auto* atlas = new PageProbe(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    // An upload reaching past the texture is refused by OpenGL with an error and no other sign, so
    // the error has to be asked for.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(atlas->getPageCount(), 1);
    FontLetterDefinition last;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x500 + 27 * 27 - 1, &last));
    // The last of the 729 glyphs sits in row 26, at 26 * 19 = 494, and its 18 pixels end exactly
    // on the page edge. Together with the page count this shows that a box may use the last pixel
    // row.
    EXPECT_EQ(last.V + last.height, 512);
    expectPackedApart(*atlas, text);
    atlas->release();
}

TEST_F(FontAtlasTest, GlyphsLargerThanAPageGetNoPlace) {
    BoxFont* font = BoxFont::create();
    font->glyphs[u'W'] = {600, 10, 601};
    font->glyphs[u'T'] = {10, 700, 11};
    font->glyphs[u'a'] = {5, 5, 6};
    auto* atlas = new PageProbe(font);
    LogCapture log;
    // Still true, because one of the three letters found a place. With edges the others need 602
    // across and 702 down, more than the 512 a page has, and each is reported once in the log.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"WTa"));
    EXPECT_EQ(log.count(), 2u);
    FontLetterDefinition d;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'W', &d));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'T', &d));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'a', &d));
    // The refused glyphs came first in the text, yet they used up no space and opened no page.
    EXPECT_EQ(d.U, 0);
    EXPECT_EQ(atlas->getPageCount(), 1);
    atlas->release();
}

TEST_F(FontAtlasTest, SpacesAdvanceAndGlyphsWithNothingArePlaceholders) {
    BoxFont* font = BoxFont::create();
    font->glyphs[u' '] = {0, 0, 5};
    auto* atlas = new PageProbe(font);
    // The space has an entry in the glyph table with an advance only, while the snowman has none
    // at all.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u" \u2603"));
    FontLetterDefinition space, missing;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', &space));
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.xAdvance, 5);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'\u2603', &missing));
    // Both characters are stored, even though the lookup refuses the snowman. A count of 1 would
    // mean the missing character had been forgotten.
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 2u);
    atlas->release();
}

TEST_F(FontAtlasTest, OutlinedFontsFillTwoChannelPagesAndDistanceFieldsKeepAMargin) {
    BoxFont* outlined = BoxFont::create(2.0f);
    outlined->glyphs[u'A'] = {4, 4, 5};
    auto* atlas = new PageProbe(outlined);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
    // The outline of 2 is added above and below the maximum height of 12, which makes 16.
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 12 + 4);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"A"));
    EXPECT_EQ(atlas->pageByte(1, 1, 0), 'A');
    // Both bytes of the pixel are checked. With one byte per pixel in either the font or the
    // atlas, the rows would be out of step.
    EXPECT_EQ(atlas->pageByte(1, 1, 1), 'A');
    atlas->release();

    BoxFont* field = BoxFont::create(0, true);
    field->glyphs[u'A'] = {4, 4, 5};
    auto* fieldAtlas = new PageProbe(field);
    EXPECT_EQ(fieldAtlas->letterPadding(), 6);
    ASSERT_TRUE(fieldAtlas->prepareLetterDefinitions(u"A"));
    FontLetterDefinition d;
    ASSERT_TRUE(fieldAtlas->getLetterDefinitionForChar(u'A', &d));
    // The glyph's 4 pixels, the padding of 6 and the edge of 2. The padding is split between the
    // sides, so the offset below moves back by 3 for it and by 1 for the edge.
    EXPECT_EQ(d.width, 4 + 6 + 2);
    EXPECT_EQ(d.offsetX, 1 - 3 - 1);
    fieldAtlas->release();
}

TEST_F(FontAtlasTest, DefinitionsAreInPointsAtAContentScaleOf2) {
    // Set before the atlas is built and the letters are prepared, as the conversion is made when a
    // definition is created.
    environment.scale = 2.0f;
    BoxFont* font = BoxFont::create();
    font->glyphs[u'A'] = {10, 12, 11};
    font->glyphs[u'B'] = {8, 6, 9};
    auto* atlas = new PageProbe(font);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB"));
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', &b));
    // B still lies at pixel 13 with a box 10 wide, which halves to 6.5 and 5. The advance and the
    // offsets are not divided and stay in pixels.
    EXPECT_FLOAT_EQ(b.U, 6.5f);
    EXPECT_FLOAT_EQ(b.width, 5.0f);
    EXPECT_EQ(b.xAdvance, 9);
    EXPECT_EQ(b.offsetX, 1 - 1);
    atlas->release();
}

// ---- Character maps ----

TEST_F(FontAtlasTest, ACharacterMapHasOneLetterPerWholeCell) {
    // 100 pixels across with 30-pixel cells: 3 a row, the last 10 pixels never show.
    Texture2D* picture = makeTexture2D(100, 60, std::vector<Color4B>(6000, Color4B::WHITE));
    FontCharMap* font = FontCharMap::create(picture, 30, 20, 'a');
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->getHorizontalKerningForText(u"abc").empty());
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // Three whole columns by three rows of 20 pixels, so the letters run from a to i, and j is the
    // first without a cell.
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 9u);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 20);
    // The atlas uses the given picture itself as page 0 and makes no copy.
    EXPECT_EQ(atlas->getTexture(0), picture);
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'e', &d));  // row 1, column 1
    EXPECT_EQ(d.U, 30);
    EXPECT_EQ(d.V, 20);
    EXPECT_EQ(d.width, 30);
    EXPECT_EQ(d.height, 20);
    EXPECT_EQ(d.xAdvance, 30);
    EXPECT_EQ(d.textureID, 0);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'j', &d));
    atlas->release();

    environment.scale = 2.0f;
    // The same font makes a second atlas under the new scale. The cell's position and width are
    // halved, but the advance remains 30 pixels.
    atlas = font->createFontAtlas();
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'e', &d));
    EXPECT_EQ(d.U, 15);
    EXPECT_EQ(d.width, 15);
    EXPECT_EQ(d.xAdvance, 30);
    atlas->release();
}

TEST_F(FontAtlasTest, CellSizesBelowOneAreRefusedAndTinyCellsStopAtTheCodeRange) {
    Texture2D* picture = makeTexture2D(512, 512, std::vector<Color4B>(512 * 512, Color4B::WHITE));
    LogCapture log;
    EXPECT_EQ(FontCharMap::create(picture, 0, 10, 32), nullptr);
    EXPECT_EQ(FontCharMap::create(picture, 10, -1, 32), nullptr);
    // The cast gives the null pointer a type, so that the overload taking a texture is chosen.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 10, 10, 32), nullptr);
    EXPECT_EQ(log.count(), 3u);

    // 262,144 one-pixel cells: the first 65,536 are letters; later cells would only wrap round.
    FontCharMap* font = FontCharMap::create(picture, 1, 1, 0);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 65536u);
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0, &d));
    EXPECT_EQ(d.V, 0);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0xffff, &d));
    // Code 65,535 is 127 * 512 + 511, so it sits in the last column of row 127. Only the first
    // quarter of the picture's rows is used.
    EXPECT_EQ(d.U, 511);
    EXPECT_EQ(d.V, 127);
    atlas->release();
}

TEST_F(FontAtlasTest, ACharacterMapDescriptionNamesItsPictureBesideIt) {
    fonts.writePage("maps/digits.png", fixture::page({}, 40, 10));
    ValueMap description;
    // Only the bare file name is given. It has to be found in the folder of the description, not
    // in the working directory.
    description["textureFilename"] = Value("digits.png");
    description["itemWidth"] = Value(4);
    description["itemHeight"] = Value(10);
    description["firstChar"] = Value(48);
    // Writing an empty file first yields the full path, and the description is then written over
    // it.
    const std::string plist = fonts.write("maps/digits.plist", "");
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(description, plist));
    FontCharMap* font = FontCharMap::create(plist);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // A picture 40 pixels wide with cells of 4 gives ten letters from code 48, which is '0'. The
    // last, '9', therefore starts at 36.
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 10u);
    FontLetterDefinition d;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'9', &d));
    EXPECT_EQ(d.U, 36);
    atlas->release();

    LogCapture log;
    ValueMap partial;
    // The cell sizes and the first character are left out, so there is no way to divide the
    // picture and no font is made.
    partial["textureFilename"] = Value("digits.png");
    const std::string partialPlist = fonts.write("maps/partial.plist", "");
    ASSERT_TRUE(FileUtils::getInstance()->writeValueMapToFile(partial, partialPlist));
    EXPECT_EQ(FontCharMap::create(partialPlist), nullptr);
    EXPECT_EQ(FontCharMap::create(fonts.dir.file("maps/missing.plist")), nullptr);
    EXPECT_GE(log.count(), 2u);
}

// ---- The cache ----

TEST_F(FontAtlasTest, FontNamesCarryTheDistanceFieldAndTheSizeWithTwoDecimals) {
    // The name is the path, then "df" for a distance field, then the size. Two fonts differing in
    // any of these must get different names, since a shared name would mean a shared atlas.
    EXPECT_EQ(FontAtlasCache::generateFontName("fonts/a.ttf", 24, false), "fonts/a.ttf24.00");
    EXPECT_EQ(FontAtlasCache::generateFontName("fonts/a.ttf", 12.5f, true), "fonts/a.ttfdf12.50");
    EXPECT_EQ(FontAtlasCache::generateFontName("a.fnt", 0, false), "a.fnt0.00");
}

TEST_F(FontAtlasTest, EveryGetterHandsOutOneReferenceAndTheLastReleaseDropsTheEntry) {
    const std::string fnt = fonts.writeFixtureFont();
    // The cache is static and may hold entries already, so the test compares with this starting
    // count instead of zero.
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(fnt);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // The image offset is not part of the key.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT(fnt, Vec2(5, 5));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
    // This lookup takes a reference too, bringing the count back to 2. That is why two releases
    // follow.
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fnt), first);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    // The last reference goes here and the atlas may be gone, so only the cache's count is looked
    // at afterwards.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached);

    // An atlas the cache does not hold is not released.
    auto* loose = new FontAtlas(FontCharMap::create(makeTexture2D(2, 2, std::vector<Color4B>(4)), 1, 1, 65));
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(loose));
    // A refused release leaves the count alone, so the test still owns its reference and drops it
    // below.
    EXPECT_EQ(loose->getReferenceCount(), 1u);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    loose->release();
}

TEST_F(FontAtlasTest, CharacterMapFilesAreKeyedByTheirWholeName) {
    // Two names alike in their first 249 characters are two fonts.
    const std::string folder = std::string(240, 'd');
    // Pictures of different width make a mix-up visible: cells of 4 give 10 letters from 40 pixels
    // and 20 letters from 80.
    const std::string a = fonts.writePage(folder + "/digits_a.png", fixture::page({}, 40, 10));
    const std::string b = fonts.writePage(folder + "/digits_b.png", fixture::page({}, 80, 10));
    ASSERT_GT(a.size(), 249u);
    FontAtlas* atlasA = FontAtlasCache::getFontAtlasCharMapFile(a, 4, 10, 48);
    FontAtlas* atlasB = FontAtlasCache::getFontAtlasCharMapFile(b, 4, 10, 48);
    ASSERT_NE(atlasA, nullptr);
    ASSERT_NE(atlasB, nullptr);
    EXPECT_NE(atlasA, atlasB);
    EXPECT_EQ(atlasA->getLetterDefinitionCount(), 10u);
    EXPECT_EQ(atlasB->getLetterDefinitionCount(), 20u);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMapFile(a, 4, 10, 48), atlasA);
    // Twice for the first atlas, because it was fetched twice, and once for the second.
    FontAtlasCache::releaseFontAtlas(atlasA);
    FontAtlasCache::releaseFontAtlas(atlasA);
    FontAtlasCache::releaseFontAtlas(atlasB);

    Texture2D* texture = textures()->addImage(a);
    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMapTexture(texture, 4, 10, 48);
    ASSERT_NE(byTexture, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMapTexture(texture, 4, 10, 48), byTexture);
    // The first character is part of the key. Sharing the atlas here would shift every letter by
    // one cell.
    FontAtlas* otherStart = FontAtlasCache::getFontAtlasCharMapTexture(texture, 4, 10, 49);
    EXPECT_NE(otherStart, byTexture);
    FontAtlasCache::releaseFontAtlas(otherStart);
    FontAtlasCache::releaseFontAtlas(byTexture);
    FontAtlasCache::releaseFontAtlas(byTexture);
}

TEST_F(FontAtlasTest, FontsThatCannotBeMadeGiveNoAtlas) {
    // Holds the expected messages for the count at the end. Each of these failures has to return
    // null instead of an atlas that cannot draw anything.
    LogCapture log;
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fonts.dir.file("missing.fnt")), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMapFile(fonts.dir.file("missing.png"), 4, 4, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMapTexture(nullptr, 4, 4, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("fonts/missing.ttf", 20)), nullptr);
    // A description whose page picture is missing.
    const std::string fnt = fonts.write("nopage.fnt", fixture::fntText(fixture::glyphs(), {}, "nowhere.png"));
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(fnt), nullptr);
    // One without characters or line height.
    const std::string empty = fonts.write("empty.fnt", "info face=\"x\"\n");
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(empty), nullptr);
    EXPECT_GE(log.count(), 5u);
}

TEST_F(FontAtlasTest, BitmapFontAtlasesHoldThePageAndTheDefinitionsInPoints) {
    const std::string fnt = fonts.writeFixtureFont();
    FontFNT* font = FontFNT::create(fnt, Vec2(4, 2));
    ASSERT_NE(font, nullptr);
    // Kerning belongs to an ordered pair: "Wo" moves closer by 1 while "oW" has no entry and gives
    // 0.
    EXPECT_EQ(font->getHorizontalKerningForChars('W', 'o'), -1);
    EXPECT_EQ(font->getHorizontalKerningForChars('o', 'W'), 0);
    // One number per character, each telling how far it moves relative to the one before. The
    // first has no predecessor and gets 0, and the -1 of "Wo" stands at the o.
    EXPECT_EQ(font->getHorizontalKerningForText(u"Wor"), (std::vector<int>{0, -1, 0}));
    EXPECT_TRUE(font->getHorizontalKerningForText(u"").empty());
    EXPECT_EQ(font->getFontMaxHeight(), 0);

    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), fixture::kLineHeight);
    EXPECT_EQ(atlas->getPageCount(), 1);
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'W', &d));
    // The glyph lies at (21, 0) on the page, and the image offset of (4, 2) is added to its
    // position without changing its size.
    EXPECT_TRUE((Rect(d.U, d.V, d.width, d.height)).equals(Rect(21 + 4, 0 + 2, 7, 7)));
    EXPECT_EQ(d.offsetY, 1);
    EXPECT_EQ(d.xAdvance, 8);
    atlas->release();

    // At a content scale of 2 the rectangle and the image offset are in points, the rest in pixels.
    environment.scale = 2.0f;
    FontFNT* scaled = FontFNT::create(fnt, Vec2(4, 2));
    atlas = scaled->createFontAtlas();
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'W', &d));
    EXPECT_TRUE((Rect(d.U, d.V, d.width, d.height)).equals(Rect(10.5f + 2, 0 + 1, 3.5f, 3.5f)));
    EXPECT_EQ(d.offsetY, 1);
    EXPECT_EQ(d.xAdvance, 8);
    atlas->release();
}

TEST_F(FontAtlasTest, BitmapFontIdsAboveTheCodeRangeLandOnTheirLow16Bits) {
    // 0x10041 does not fit in 16 bits, and its low half, 0x41, is the code of 'A'. The letter is
    // therefore looked up as 'A' below.
    std::vector<FixtureGlyph> glyphs = {{0x10041, 0, 0, 3, 3, 0, 0, 4, Color4B::WHITE}};
    fonts.writePage("big.png", fixture::page(glyphs));
    const std::string fnt = fonts.write("big.fnt", fixture::fntText(glyphs, {}, "big.png"));
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(fnt);
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition d;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'A', &d));
    EXPECT_EQ(d.xAdvance, 4);
    FontAtlasCache::releaseFontAtlas(atlas);
}

}  // namespace
}  // namespace ember::test
