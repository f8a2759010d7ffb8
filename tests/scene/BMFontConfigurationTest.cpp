/*
 * Checks how a bitmap font description becomes a configuration, from text and from the binary form
 * that starts with BMF, and how finished configurations are cached. Most tests pass bytes straight
 * to the parser under an invented path, which matters because the picture's name is joined to the
 * folder of that path. The others write a font to disk and load it by name, and both forms of the
 * fixture font go through one shared set of expectations. Malformed input is expected to give a
 * configuration holding what could be read, while empty input gives null. The cache outlives a
 * single test, so it is purged after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/scene/BMFontConfiguration.h"
#include "ember/scene/FontFNT.h"
#include "tests/scene/FontTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

using fixture::BinaryFont;

// GoogleTest builds a new fixture object for each test, so the font files are never shared between
// tests, but the configuration cache and the autorelease pool are. Teardown therefore has to empty
// both.
class BMFontConfigurationTest : public testing::Test {
protected:
    void TearDown() override {
        // The cache and the pool each hold a reference of their own. Purging drops the first and
        // clearing the pool drops the second; with only one of the two steps a configuration would
        // live on into the next test.
        FontFNT::purgeCachedData();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The length is passed separately, so a zero byte inside the string is part of the input and
    // does not end it. No file has to exist under the given path. The result may be null and
    // belongs to the autorelease pool, so a test that needs it after a clear must retain it.
    static BMFontConfiguration* parse(const std::string& bytes, const std::string& file = "/fonts/a.fnt") {
        return BMFontConfiguration::createWithData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   bytes.size(), file);
    }

    FontFiles files;
};

// The assertions here end only this function, not the test that called it, because GoogleTest's
// fatal checks return from the function they stand in.
void expectFixtureRead(const BMFontConfiguration* config, const std::string& pagePath) {
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), fixture::kLineHeight);
    // The four sides have different values, so a reader that swaps two of them is noticed.
    EXPECT_EQ(config->getPadding().top, 1);
    EXPECT_EQ(config->getPadding().right, 2);
    EXPECT_EQ(config->getPadding().bottom, 3);
    EXPECT_EQ(config->getPadding().left, 4);
    EXPECT_EQ(config->getAtlasName(), pagePath);
    const auto glyphs = fixture::glyphs();
    // This must be fatal, since the loop below indexes the definitions by the position of the
    // fixture glyph. The comparison by position also fixes that definitions keep the order of the
    // file.
    ASSERT_EQ(config->getFontDefs().size(), glyphs.size());
    EXPECT_EQ(config->getCharacterSet().size(), glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const BMFontDef& d = config->getFontDefs()[i];
        const FixtureGlyph& g = glyphs[i];
        EXPECT_EQ(d.charID, g.id);
        EXPECT_TRUE((d.rect).equals(Rect(g.x, g.y, g.width, g.height))) << "glyph " << g.id;
        EXPECT_EQ(d.xOffset, g.xOffset);
        EXPECT_EQ(d.yOffset, g.yOffset);
        EXPECT_EQ(d.xAdvance, g.xAdvance);
    }
    const auto& kernings = config->getKerningDictionary();
    ASSERT_EQ(kernings.size(), 1u);
    // The key is made from both characters in order, first then second, and the amount is negative
    // so that losing the sign would show.
    EXPECT_EQ(kernings.at(BMFontConfiguration::kerningKey('W', 'o')), -1);
}

TEST_F(BMFontConfigurationTest, TheTextFormReadsEveryStatement) {
    const std::string fnt = files.writeFixtureFont();
    BMFontConfiguration* config = BMFontConfiguration::create(fnt);
    expectFixtureRead(config, files.dir.file("fixture.png"));
    // This goes through the lookup by character id, where the shared check goes by position. An id
    // that the font does not define gives null rather than an empty definition.
    EXPECT_TRUE((config->getFontDef('l')->rect).equals(Rect(12, 0, 2, 7)));
    EXPECT_EQ(config->getFontDef('z'), nullptr);
}

TEST_F(BMFontConfigurationTest, TheByteFormReadsTheSameFont) {
    const std::string fnt =
        files.write("binary.fnt", fixture::fntBinary(fixture::glyphs(), fixture::kernings(), "fixture.png"));
    // The binary font is built from the same glyphs and kernings, so passing the same check means
    // both readers agree value for value.
    expectFixtureRead(BMFontConfiguration::create(fnt), files.dir.file("fixture.png"));
}

TEST_F(BMFontConfigurationTest, ALastLineWithoutALineFeedIsRead) {
    // Dropping it would lose the character at the end of the file.
    BMFontConfiguration* config = parse(
        "common lineHeight=9\nchar id=65 x=1 y=2 width=3 height=4 xoffset=5 "
        "yoffset=6 xadvance=7");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 9);
    ASSERT_NE(config->getFontDef(65), nullptr);
    // The advance is the last value of the unterminated line, so it would also reveal a line that
    // is read but loses its tail.
    EXPECT_EQ(config->getFontDef(65)->xAdvance, 7);

    // A file of one line and no line feed at all.
    config = parse("common lineHeight=12");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 12);
}

TEST_F(BMFontConfigurationTest, LinesAreToldApartByHowTheyBegin) {
    BMFontConfiguration* config = parse(
        "chars count=2\n"
        "kernings count=5\n"
        "char id=66 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=2\n"
        "charx id=67 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=2\n"
        " char id=68 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=2\n"
        "kerning first=66 second=67 amount=3\n"
        "kerningx first=1 second=2 amount=4\n");
    // Of the four lines that contain a character id, 66 and 67 count. The one for 68 starts with a
    // space and so does not begin with the keyword. The kerningx line adds no pair either, which
    // leaves 66 with 67 as the only entry.
    ASSERT_NE(config, nullptr);
    // "chars count" is skipped and a line that begins "char" is a character, whatever follows.
    EXPECT_EQ(config->getFontDefs().size(), 2u);
    EXPECT_NE(config->getFontDef(66), nullptr);
    EXPECT_NE(config->getFontDef(67), nullptr);
    EXPECT_EQ(config->getFontDef(68), nullptr);
    // "kernings count" is not a pair; "kerning first" is.
    EXPECT_EQ(config->getKerningDictionary().size(), 1u);
    EXPECT_EQ(config->getKerningDictionary().at(BMFontConfiguration::kerningKey(66, 67)), 3);
}

TEST_F(BMFontConfigurationTest, AMissingKeyLeavesItAndTheFollowingValuesUnread) {
    struct Case {
        const char* line;
        // Zero is the expected value wherever a key was not read, which is why the values in the
        // lines themselves are never zero.
        float x, width;
        int16_t xAdvance;
    };
    // In the second row width is still found behind height and gives 5, but the advance stays 0
    // although the line holds 9. In the fourth row the missing x leaves width and advance at 0
    // too. A value that is no number, such as nan or abc, counts like a missing key: with
    // width=abc the x of 3 is kept and everything from width on is 0.
    const Case cases[] = {
        {"char id=70 x=3 y=4 width=5 height=6 xoffset=1 yoffset=2 xadvance=9", 3, 5, 9},
        {"char id=70 x=3 y=4 height=6 width=5 xoffset=1 yoffset=2 xadvance=9", 3, 5, 0},  // keys out of order
        {"char id=70 x=3 y=4 width=5 height=6 xoffset=1 yoffset=2", 3, 5, 0},
        {"char id=70 y=4 width=5 height=6 xoffset=1 yoffset=2 xadvance=9", 0, 0, 0},
        {"char id=70 x=nan y=4 width=5 height=6 xoffset=1 yoffset=2 xadvance=9", 0, 0, 0},
        {"char id=70 x=3 y=4 width=abc height=6 xoffset=1 yoffset=2 xadvance=9", 3, 0, 0},
    };
    for (const Case& c : cases) {
        BMFontConfiguration* config = parse(std::string(c.line) + "\n");
        ASSERT_NE(config, nullptr) << c.line;
        const BMFontDef* d = config->getFontDef(70);
        ASSERT_NE(d, nullptr) << c.line;
        EXPECT_EQ(d->rect.origin.x, c.x) << c.line;
        EXPECT_EQ(d->rect.size.width, c.width) << c.line;
        EXPECT_EQ(d->xAdvance, c.xAdvance) << c.line;
    }
}

TEST_F(BMFontConfigurationTest, TheTextFormsLimitsHold) {
    // A line keeps its first 511 bytes: a value past them is not read.
    const std::string padded =
        "char id=71 x=1 y=1 width=1 height=1" + std::string(480, ' ') + " xadvance=5\n";
    BMFontConfiguration* config = parse(padded);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getFontDef(71)->xAdvance, 0);

    // 16-bit fields keep their low 16 bits; ids above 65535 are kept whole here.
    config = parse("char id=70000 x=0 y=0 width=1 height=1 xoffset=65537 yoffset=-2 xadvance=70000\n");
    ASSERT_NE(config, nullptr);
    const BMFontDef* d = config->getFontDef(70000);
    ASSERT_NE(d, nullptr);
    // 65537 is 65536 + 1, so the low 16 bits give 1. The advance of 70000 becomes 70000 - 65536 =
    // 4464, which still fits a signed 16-bit value, while the id 70000 is found under its full
    // number.
    EXPECT_EQ(d->xOffset, 1);
    EXPECT_EQ(d->yOffset, -2);
    EXPECT_EQ(d->xAdvance, static_cast<int16_t>(70000 & 0xffff));

    // A later definition of the same id replaces the first, in its place.
    config = parse("char id=1 x=1\nchar id=2 x=2\nchar id=1 x=3\n");
    // The three lines fill two slots: id 1 in slot 0, id 2 in slot 1, then the third line
    // overwrites slot 0, whose x goes from 1 to 3.
    ASSERT_EQ(config->getFontDefs().size(), 2u);
    EXPECT_EQ(config->getFontDefs()[0].rect.origin.x, 3);

    // The page name stops at its closing quote or after 254 bytes; an empty name is not taken.
    config = parse("page id=0 file=\"" + std::string(300, 'p') + "\"\n", "/f/a.fnt");
    // Of the 300 letters 254 remain, and the folder of the font file is put in front without
    // counting towards that limit.
    EXPECT_EQ(config->getAtlasName(), "/f/" + std::string(254, 'p'));
    config = parse("page id=0 file=\"\"\n");
    // Not even the folder is stored when the name is empty, so callers can test the atlas name for
    // emptiness.
    EXPECT_EQ(config->getAtlasName(), "");
    config = parse("page id=0 file=\"unterminated.png\n", "/f/a.fnt");
    // With no closing quote the name runs to the end of the line, and the line feed is not part of
    // it.
    EXPECT_EQ(config->getAtlasName(), "/f/unterminated.png");
}

TEST_F(BMFontConfigurationTest, OnlyPageZeroNamesThePicture) {
    // The capture has to exist before the parse to see what the parser logs; both pages together
    // cause one message.
    LogCapture log;
    BMFontConfiguration* config = parse("page id=0 file=\"a.png\"\npage id=1 file=\"b.png\"\n", "/f/x.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getAtlasName(), "/f/a.png");
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(BMFontConfigurationTest, EmptyFilesAndAZeroFirstByteGiveNoConfiguration) {
    EXPECT_EQ(parse(""), nullptr);
    // The length of 21 counts the leading zero byte. Without it the literal would end at that byte
    // and this would only repeat the empty case above.
    EXPECT_EQ(parse(std::string("\0common lineHeight=3\n", 21)), nullptr);
    EXPECT_EQ(BMFontConfiguration::create(files.dir.file("missing.fnt")), nullptr);
    // Text without line feeds or statements is an empty configuration.
    BMFontConfiguration* config = parse("nothing here");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->getFontDefs().empty());
}

TEST_F(BMFontConfigurationTest, ByteFormRecordsAreCountedByWholeRecords) {
    std::vector<FixtureKerning> pairs = {{1, 2, 3}, {4, 5, -6}, {7, 8, 9}};
    // 30 bytes of kerning: three pairs.
    BMFontConfiguration* config = parse(BinaryFont().block(5, BinaryFont::kerningPairs(pairs)).bytes());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getKerningDictionary().size(), 3u);
    // The middle pair has a negative amount, so the amount has to be read as signed.
    EXPECT_EQ(config->getKerningDictionary().at(BMFontConfiguration::kerningKey(4, 5)), -6);

    // 45 bytes of characters: two, the five extra bytes ignored.
    const auto glyphs = fixture::glyphs();
    // A character record takes 20 bytes, so 45 / 20 gives 2 whole records and a remainder of 5.
    const std::string chars = BinaryFont::chars({glyphs[0], glyphs[1]}) + "12345";
    config = parse(BinaryFont().block(4, chars).bytes());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getFontDefs().size(), 2u);

    // Ids above 65535 are read whole.
    FixtureGlyph big = glyphs[0];
    // 0x10041 is 65536 + 65, so a reader that kept only 16 bits would file the glyph under 65.
    big.id = 0x10041;
    config = parse(BinaryFont().block(4, BinaryFont::chars({big})).bytes());
    ASSERT_NE(config->getFontDef(0x10041), nullptr);
}

TEST_F(BMFontConfigurationTest, MalformedByteFormsAreReadOnlyAsFarAsTheyHold) {
    const auto glyphs = fixture::glyphs();
    const std::string chars = BinaryFont::chars({glyphs[0]});
    struct Case {
        const char* name;
        std::string bytes;
        size_t definitions;
        int commonHeight;
        int paddingTop;
        std::string atlas;
    };
    // A block counts only if its whole announced size is there: the one that claims 40 bytes but
    // has 20 gives no glyph, while the common block before it keeps its height of 7. The size
    // 0xfffffffb is 2^32 - 5, so adding a five-byte block header in 32 bits would wrap to 0 and
    // seem to fit. Padding is taken whole or not at all: its four bytes are at offsets 7 to 10, so
    // 11 bytes suffice, and with 8 even the top side, though present, stays 0.
    const Case cases[] = {
        {"only the magic", "BMF", 0, 0, 0, ""},
        {"magic and version", "BMF\x03", 0, 0, 0, ""},
        {"a header cut short", BinaryFont().block(4, chars).raw("\x04\x01\x00").bytes(), 1, 0, 0, ""},
        {"a block past the end",
         BinaryFont().block(2, BinaryFont::common(7)).truncatedBlock(4, 40, chars).bytes(), 0, 7, 0, ""},
        {"a block size near 2^32", BinaryFont().truncatedBlock(4, 0xfffffffbu, chars).bytes(), 0, 0, 0, ""},
        {"an info block too short for the padding", BinaryFont().block(1, std::string(8, '\x05')).bytes(), 0,
         0, 0, ""},
        {"an info block just long enough", BinaryFont().block(1, std::string(11, '\x05')).bytes(), 0, 0, 5,
         ""},
        {"a common block of one byte", BinaryFont().block(2, "\x09").bytes(), 0, 0, 0, ""},
        {"an empty common block", BinaryFont().block(2, "").bytes(), 0, 0, 0, ""},
        {"a page name without its zero byte", BinaryFont().block(3, "page.png").bytes(), 0, 0, 0,
         "/f/page.png"},
        {"an empty page block", BinaryFont().block(3, "").bytes(), 0, 0, 0, ""},
        {"a chars block shorter than one record", BinaryFont().block(4, chars.substr(0, 19)).bytes(), 0, 0, 0,
         ""},
        {"unknown blocks skipped", BinaryFont().block(9, "xyz").block(2, BinaryFont::common(4)).bytes(), 0, 4,
         0, ""},
    };
    for (const Case& c : cases) {
        BMFontConfiguration* config = parse(c.bytes, "/f/x.fnt");
        // Once the input is not empty, even a bare magic gives a configuration; callers see damage
        // as missing contents and not as null.
        ASSERT_NE(config, nullptr) << c.name;
        EXPECT_EQ(config->getFontDefs().size(), c.definitions) << c.name;
        EXPECT_EQ(config->getCommonHeight(), c.commonHeight) << c.name;
        EXPECT_EQ(config->getPadding().top, c.paddingTop) << c.name;
        EXPECT_EQ(config->getAtlasName(), c.atlas) << c.name;
    }
}

TEST_F(BMFontConfigurationTest, MalformedTextFormsReadNoGarbage) {
    // The entry with an embedded zero byte needs its explicit length of 28, or the string would
    // end after x=1. The run of 2000 letters is a single line far longer than the 511 bytes a line
    // keeps.
    const std::string cases[] = {
        "info face padding=1,2",
        "info face padding=",
        "common lineHeight=",
        "common lineHeight=99999999999999999999",
        "page id=x file=\"a.png\"",
        "page id=0 file=a.png",
        "char",
        "char id=",
        "kerning first=1 second=",
        std::string(2000, 'c'),
        std::string("char id=65 x=1\0 y=2 width=3\n", 28),
        "\n\n\n\r\n",
    };
    for (const std::string& text : cases) {
        BMFontConfiguration* config = parse(text, "/f/x.fnt");
        ASSERT_NE(config, nullptr) << text.substr(0, 40);
        // The bound leaves open whether a character line without a readable id adds a definition;
        // it only rules out more than one from a single line.
        EXPECT_LE(config->getFontDefs().size(), 1u);
        EXPECT_TRUE(config->getAtlasName().empty()) << text.substr(0, 40);
    }
    // A partial padding line keeps what it read.
    EXPECT_EQ(parse("info face padding=1,2")->getPadding().right, 2);
    EXPECT_EQ(parse("info face padding=1,2")->getPadding().bottom, 0);
    // A number too large for an int stops at the largest int, 2^31 - 1, and does not wrap around.
    EXPECT_EQ(parse("common lineHeight=99999999999999999999")->getCommonHeight(), 2147483647);
}

TEST_F(BMFontConfigurationTest, TheCacheHoldsOneConfigurationPerNameAsAsked) {
    const std::string fnt = files.writeFixtureFont();
    BMFontConfiguration* first = BMFontConfiguration::getOrCreate(fnt);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BMFontConfiguration::getOrCreate(fnt), first);
    // The same file under another name is read again.
    const std::string other = files.dir.path() + "/./fixture.fnt";
    // Both paths lead to the same file on disk, but the cache compares the name as it was passed
    // and does not normalise it, so this makes a second object.
    BMFontConfiguration* second = BMFontConfiguration::getOrCreate(other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);

    // The extra reference keeps the first object alive through the purge. Its count can then still
    // be read, and its address cannot be reused by the object created afterwards, which would
    // spoil the comparison of pointers.
    first->retain();
    const uint32_t references = first->getReferenceCount();
    FontFNT::purgeCachedData();
    // The difference is checked and not a fixed count, because the pool has not been cleared here
    // and may hold references as well. The cache itself holds exactly one.
    EXPECT_EQ(first->getReferenceCount(), references - 1);
    EXPECT_NE(BMFontConfiguration::getOrCreate(fnt), first);
    first->release();
}

TEST_F(BMFontConfigurationTest, TheDirectorsResetPurgesTheCache) {
    const std::string fnt = files.writeFixtureFont();
    BMFontConfiguration* config = BMFontConfiguration::getOrCreate(fnt);
    ASSERT_NE(config, nullptr);
    config->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool emptied, the two references left are the cache's and the one taken by this
    // test, so the drop to 1 after the reset can only come from the cache.
    EXPECT_EQ(config->getReferenceCount(), 2u);
    Director::getInstance()->reset();
    EXPECT_EQ(config->getReferenceCount(), 1u);
    config->release();
}

}  // namespace
}  // namespace ember::test
