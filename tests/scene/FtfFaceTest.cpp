/*
 * Checks how FtfFace turns glyph records into outlines, using tables built byte by byte so that
 * every expected coordinate can be worked out by hand. Each test fills in an ftf::Header, builds
 * records with contourSet and component, and wraps them in a Face, which joins the tables and
 * opens them. Decoding then gives points in 1/64 pixel, with y measured down from a fixed
 * ascender. The tests go from plain scaling through references, part edits and snapping to headers
 * and records that must be refused. Record 0 is left empty, so the glyphs under test start at
 * index 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/scene/FtfFace.h"
#include "tests/scene/FtfBytes.h"

namespace ember::test {
namespace {

using ftf::SetPoint;

// In 1/64 pixel, and a whole number of pixels. Subtracting a y from it therefore leaves the `% 64`
// checks below meaningful: a result on a pixel edge still gives 0.
constexpr int64_t kAscender = 28 * 64;

// A face over the header and the records, glyph i being records[i].
struct Face {
    Face(const ftf::Header& header, const std::vector<std::string>& records)
        : headerBytes(header.bytes()), glyphBytes(ftf::join(records)), locaBytes(ftf::locations(records)) {
        error = face.open(reinterpret_cast<const uint8_t*>(headerBytes.data()), headerBytes.size(),
                          reinterpret_cast<const uint8_t*>(glyphBytes.data()), glyphBytes.size(),
                          reinterpret_cast<const uint8_t*>(locaBytes.data()), locaBytes.size(), true);
    }
    int decode(uint32_t glyph, int px, int py, FtfOutline* out) const {
        return face.decodeGlyph(glyph, px, py, kAscender, out);
    }

    // These strings must stay declared before `face`: members are built in this order and
    // destroyed in reverse, so the pointers handed to open() stay valid for as long as `face`
    // exists.
    std::string headerBytes, glyphBytes, locaBytes;
    FtfFace face;
    int error = -1;
};

TEST(FtfFaceTest, APointWithoutAnchorsLiesOnTheGridScaledFromTheAscender) {
    // In a point's flags, bit 0 becomes the outline tag and bit 7 ends a contour, so 0x80 gives
    // tag 0 and still closes. At 32 ppem on the 256 grid one unit is 32 * 64 / 256 = 8, so 128
    // becomes 1024, or 16 pixels.
    const Face f(ftf::Header(), {"", ftf::contourSet({}, {{128, 0, 0x81}, {0, 128, 0x81}, {64, 64, 0x80}})});
    ASSERT_EQ(f.error, FtfFace::Ok);
    FtfOutline out;
    ASSERT_EQ(f.decode(1, 32, 32, &out), FtfFace::Ok);
    ASSERT_EQ(out.x.size(), 3u);
    EXPECT_EQ(out.x[0], 16 * 64) << "x = 16 pixels";
    EXPECT_EQ(out.y[0], kAscender) << "on the ascender line";
    EXPECT_EQ(out.x[1], 0);
    EXPECT_EQ(out.y[1], kAscender - 16 * 64) << "y runs down from the ascender";
    EXPECT_EQ(out.tags, (std::vector<uint8_t>{1, 1, 0}));
    // Every point ends a contour here; the last point of a set always does.
    EXPECT_EQ(out.contourEnds, (std::vector<int16_t>{0, 1, 2}));
}

TEST(FtfFaceTest, HeaderOffsetsAndComponentTransformsMoveThePoints) {
    ftf::Header header;
    header.offsetX = 8;
    header.offsetY = -8;
    std::string values;
    // One-byte transform values count in 64ths: 96 / 64 = 1.5. The mask names only xx and dx, so y
    // keeps its scale of 1. The header offset is added after scaling; scaling it too would give
    // 1.5 * (10 + 8) + 16 = 43 instead of 39.
    ftf::value(values, 96, 1);  // xx = 1.5
    ftf::value(values, 16, 2);   // dx, grid units
    const Face f(header, {"", ftf::contourSet({}, {{10, 20, 0x81}}), ftf::component(1, 0x01 | 0x10, values)});
    ASSERT_EQ(f.error, FtfFace::Ok);
    FtfOutline out;
    ASSERT_EQ(f.decode(2, 256, 256, &out), FtfFace::Ok);
    ASSERT_EQ(out.x.size(), 1u);
    // At 256 ppem a grid unit is one pixel: x = 8 + 16 + 1.5 * 10, y = ascender - (-8 + 20).
    EXPECT_EQ(out.x[0], (8 + 16 + 15) * 64);
    EXPECT_EQ(out.y[0], kAscender - 12 * 64);
}

TEST(FtfFaceTest, AReversedPartOutputsItsPointsBackwardsAndEndsAtTheFirst) {
    // Only the last point carries the end bit. Reversed, that point comes out first, so the end
    // has to be placed anew at index 3; if it travelled with its point, a contour would close at
    // index 0.
    const std::string square =
        ftf::contourSet({}, {{0, 0, 0x01}, {0, 64, 0x01}, {64, 64, 0x01}, {64, 0, 0x81}});
    std::string parts;
    ftf::u8(parts, 0);     // set 0, last part
    ftf::u8(parts, 0x10);  // reverse, no transform, no edits
    const Face f(ftf::Header(), {"", square, ftf::component(1, 0x80, "", parts)});
    FtfOutline plain, reversed;
    ASSERT_EQ(f.decode(1, 256, 256, &plain), FtfFace::Ok);
    ASSERT_EQ(f.decode(2, 256, 256, &reversed), FtfFace::Ok);
    ASSERT_EQ(reversed.x.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reversed.x[i], plain.x[3 - i]);
        EXPECT_EQ(reversed.y[i], plain.y[3 - i]);
    }
    EXPECT_EQ(plain.contourEnds, (std::vector<int16_t>{3}));
    EXPECT_EQ(reversed.contourEnds, (std::vector<int16_t>{3}));
}

TEST(FtfFaceTest, PointEditsMoveRetagCopyAndInsert) {
    // Points: anchor-less set of three; edits: move point 0 by (4, 4), make point 1 on-curve, insert
    // (50, 60) after point 2, copy point 0's neighbour into it... in that order.
    const std::string set = ftf::contourSet({}, {{0, 0, 0x01}, {10, 10, 0x00}, {20, 0, 0x81}});
    std::string parts;
    ftf::u8(parts, 0);
    ftf::u8(parts, 4);  // four edits, no transform
    // An edit byte holds the kind in its top two bits, a variant in the next two and the point
    // index in the low four: 0xB0 is 10 11 0000. The single value 4 that follows serves as both dx
    // and dy.
    ftf::u8(parts, 0xB0);  // kind 2, point 0, one value for both
    ftf::value(parts, 4, 2);
    ftf::u8(parts, 0x51);  // kind 1, point 1, flag 1
    ftf::u8(parts, 0xC2);  // kind 3, point 2, two values
    ftf::value(parts, 50, 2);
    ftf::value(parts, 60, 2);
    // Edits apply in order, so index 3 exists only because the edit before inserted it. The copy
    // takes point 2 at (20, 0), which replaces the inserted x of 50.
    ftf::u8(parts, 0x03);  // kind 0, point 3 (the inserted one): copy the previous point
    const Face f(ftf::Header(), {"", set, ftf::component(1, 0x80, "", parts)});
    FtfOutline out;
    ASSERT_EQ(f.decode(2, 256, 256, &out), FtfFace::Ok);
    ASSERT_EQ(out.x.size(), 4u);
    EXPECT_EQ(out.x[0], 4 * 64);
    EXPECT_EQ(out.y[0], kAscender - 4 * 64);
    EXPECT_EQ(out.tags[1], 1);
    EXPECT_EQ(out.x[3], 20 * 64) << "the inserted point took its neighbour's place";
    // The set's own end was at index 2; a point inserted after it has to carry the final contour
    // end along to 3.
    EXPECT_EQ(out.contourEnds.back(), 3);
}

// One set with an anchor at (10, 10) (snappable both ways) and two offsets from it.
std::string anchoredSet() {
    // Both index bytes name anchor 0, so the points lie at (15, 17) and (7, 12) on the grid when
    // nothing snaps.
    return ftf::contourSet({{10, 10, 0x03}}, {{5, 7, 0x01}, {-3, 2, 0x81}}, {0, 0});
}

TEST(FtfFaceTest, ASizeRuleOfCentresPutsAnchorsAndOffsetsOnPixelCentres) {
    ftf::Header header;
    header.firstPpem = 10;
    header.sizeRules = {0x80, 0x00};  // ppem 10: centres; 11 and above: nothing
    const Face f(header, {"", anchoredSet()});
    FtfOutline snapped, free;
    ASSERT_EQ(f.decode(1, 10, 10, &snapped), FtfFace::Ok);
    ASSERT_EQ(f.decode(1, 11, 11, &free), FtfFace::Ok);
    ASSERT_EQ(snapped.x.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // A centre is an odd multiple of 32, so two of them add up to a multiple of 64. Unsnapped,
        // the first x would be 25 + 12 = 37, and snapping the anchor alone would give 32 + 12 =
        // 44; both fail here.
        EXPECT_EQ(snapped.x[i] % 64, 0) << "centre plus centre is an edge";
        EXPECT_EQ(snapped.y[i] % 64, 0);
    }
    // Unsnapped: anchor (10, 10) at 11 ppem on a 256 grid plus the scaled offset.
    EXPECT_EQ(free.x[0], (11 * 64 * 10 >> 8) + (11 * 64 * 5 >> 8));
    // Anchor and offset are rounded down separately before they are added. For x that is 27 + 13 =
    // 40, where scaling the sum 15 at once would give 41; for y it is 1764 - 20 = 1744, not 1745.
    EXPECT_EQ(free.y[0], ((kAscender * 256 - 11 * 64 * 10) >> 8) + ((-11 * 64 * 7) >> 8));
}

TEST(FtfFaceTest, AGlyphRuleTakesOverTheSizeRulesAtSmallSizes) {
    ftf::Header header;
    header.firstPpem = 10;
    header.sizeRules = {0x80, 0x80, 0x80, 0x80, 0x80};  // 10 to 14: centres
    header.firstRuleGlyph = 1;
    // The low bits hold the largest ppem the rule covers and 0x80 asks for y centres. The list
    // starts at firstRuleGlyph, so its single entry belongs to glyph 1.
    header.glyphRules = {0x80 | 12};  // glyph 1: at y ppem 12 and below, y centres only
    const Face f(header, {"", anchoredSet()});
    FtfOutline small, large;
    ASSERT_EQ(f.decode(1, 12, 12, &small), FtfFace::Ok);
    ASSERT_EQ(f.decode(1, 13, 13, &large), FtfFace::Ok);
    // 30 and 15, so x is 45. That is no multiple of 64, which shows that the size rule for 12
    // ppem, which would snap x as well, was set aside.
    const int64_t anchorX = 12 * 64 * 10 >> 8;
    const int64_t offsetX = 12 * 64 * 5 >> 8;
    EXPECT_EQ(small.x[0], anchorX + offsetX) << "no x snapping";
    EXPECT_EQ(small.y[0] % 64, 0) << "y anchor and offset on centres";
    EXPECT_EQ(large.x[0] % 64, 0) << "the size rule again";
    EXPECT_EQ(large.y[0] % 64, 0);
}

TEST(FtfFaceTest, EmptyRecordsGiveEmptyOutlines) {
    // All location entries are 0 here, so the record has no length; that counts as a glyph without
    // contours, not as an error.
    const Face f(ftf::Header(), {"", ""});
    FtfOutline out;
    EXPECT_EQ(f.decode(1, 32, 32, &out), FtfFace::Ok);
    EXPECT_TRUE(out.x.empty());
    EXPECT_TRUE(out.contourEnds.empty());
}

TEST(FtfFaceTest, HeadersThatCannotBeUsedAreRefused) {
    ftf::Header version;
    version.version = 0x00020000;
    EXPECT_EQ(Face(version, {""}).error, FtfFace::InvalidVersion);
    ftf::Header grid;
    grid.grid = 250;
    EXPECT_EQ(Face(grid, {""}).error, FtfFace::InvalidPpem);
    ftf::Header shift;
    shift.shift = 40;
    shift.grid = 0;
    EXPECT_EQ(Face(shift, {""}).error, FtfFace::InvalidPpem) << "a shift past the grid's width";
    ftf::Header sizes;
    sizes.coordinateSize = 3;
    EXPECT_EQ(Face(sizes, {""}).error, FtfFace::InvalidTable);
    // The default header takes 23 bytes: 16 fixed, 2 for the ppem range, 1 size rule and 4 for the
    // glyph rule count. The loop tries lengths 0 to 22 and leaves the particular error open.
    const std::string whole = ftf::Header().bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        FtfFace face;
        EXPECT_NE(face.open(reinterpret_cast<const uint8_t*>(whole.data()), cut, nullptr, 0, nullptr, 0, true),
                  FtfFace::Ok)
            << "cut at " << cut;
    }
}

TEST(FtfFaceTest, MalformedRecordsFailWithoutAnOutline) {
    const std::string square = ftf::contourSet({}, {{0, 0, 1}, {0, 64, 1}, {64, 64, 1}, {64, 0, 0x81}});
    // Four bytes announcing 255 anchors and 65535 points, with no data behind them.
    std::string huge;
    ftf::u8(huge, 0x80);
    ftf::u8(huge, 255);
    ftf::u16(huge, 0xFFFF);
    std::string badAnchor = ftf::contourSet({{0, 0, 0}}, {{1, 1, 0x81}}, {7});
    struct Case {
        const char* what;
        std::vector<std::string> records;
        uint32_t glyph;
        int error;
    } cases[] = {
        {"a glyph past the count", {"", square}, 9, FtfFace::InvalidGlyphIndex},
        {"a cut record", {"", square.substr(0, square.size() - 3)}, 1, FtfFace::InvalidComposite},
        {"a record that promises more", {"", ftf::contourSet({}, {{0, 0, 0x81}}, {}, true)}, 1,
         FtfFace::InvalidComposite},
        {"a reference past the count", {"", ftf::component(200, 0, "")}, 1, FtfFace::InvalidGlyphIndex},
        {"a reference to itself", {"", ftf::component(1, 0, "")}, 1, FtfFace::InvalidComposite},
        {"more points than the budget", {"", huge}, 1, FtfFace::InvalidComposite},
        {"an anchor index past the anchors", {"", badAnchor}, 1, FtfFace::InvalidComposite},
        {"a part cut short", {"", square, ftf::component(1, 0x80, "")}, 2, FtfFace::InvalidComposite},
    };
    for (const Case& c : cases) {
        const Face f(ftf::Header(), c.records);
        // Opening has to succeed for each case, so that the error comes from decoding the record
        // and not from the tables around it.
        ASSERT_EQ(f.error, FtfFace::Ok) << c.what;
        FtfOutline out;
        // A leftover point from earlier use: a failing decode has to clear the outline, not merely
        // leave it untouched.
        out.x.push_back(1);
        EXPECT_EQ(f.decode(c.glyph, 32, 32, &out), c.error) << c.what;
        EXPECT_TRUE(out.x.empty()) << c.what;
    }
}

TEST(FtfFaceTest, TransformsThatOverflowAreRefused) {
    // Each level doubles the scale by 127/64; sixteen levels of 2-byte values overflow 64 bits.
    ftf::Header header;
    header.transformSize = 2;
    // Above the highest index used, 16. With the default count of 4 the glyph would be refused for
    // its index before any transform was combined.
    header.glyphCount = 20;
    std::vector<std::string> records = {"", ftf::contourSet({}, {{100, 100, 0x81}})};
    std::string values;
    ftf::value(values, 32767, 2);
    ftf::value(values, 32767, 2);
    // Glyph g refers to g - 1, down to the contour set in glyph 1, so decoding glyph 16 multiplies
    // the scales of the whole chain.
    for (unsigned g = 2; g < 17; ++g) records.push_back(ftf::component(g - 1, 0x09, values));
    const Face f(header, records);
    FtfOutline out;
    EXPECT_EQ(f.decode(16, 32, 32, &out), FtfFace::InvalidComposite);
    EXPECT_TRUE(out.x.empty());
}

}  // namespace
}  // namespace ember::test
