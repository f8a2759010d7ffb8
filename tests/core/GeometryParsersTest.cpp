/*
 * Tests the parsers that turn text such as "{1,2}" into string pieces, points, sizes and
 * rectangles. Each test is a table mixing well-formed and malformed text, and the text is streamed
 * into each table check so that a failure names its row. Malformed text is not an error to the
 * numeric parsers: it yields zeros.
 */
#include "ember/core/GeometryParsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GeometryParsersTest, SplitsBracedPairs) {
    struct Case {
        const char* text;
        // Does double duty: the pieces expected and, by being empty or not, the expected return
        // value.
        std::vector<std::string> pieces;  // empty: false
    };
    const Case cases[] = {
        {"{1,2}", {"1", "2"}},
        {"{ 1 , 2 }", {" 1 ", " 2 "}},
        {"x{a,b}y", {"a", "b"}},
        {"{1,2},{3,4}", {"1", "2"}},
        {"", {}},
        {"{}", {}},
        {"{1}", {}},
        {"{1,2,3}", {}},
        {"{,2}", {}},
        {"{1,}", {}},
        {"{{1,2}", {}},
        {"}1,2{", {}},
        {"1,2", {}},
        {"{1,2", {}},
    };
    for (const Case& c : cases) {
        // Starts with a leftover entry, so a failed split must also clear the output, and a good
        // one must replace it rather than append.
        std::vector<std::string> out = {"stale"};
        EXPECT_EQ(ember::splitBracedPair(c.text, out), !c.pieces.empty()) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

TEST(GeometryParsersTest, PointsAndSizes) {
    struct Case {
        const char* text;
        float x, y;
    };
    const Case cases[] = {
        {"{3.5,-2}", 3.5f, -2.0f},
        {"{ 1 , 2 }", 1.0f, 2.0f},
        {"{3.5}", 0, 0},
        {"{3.5,-2,1}", 0, 0},
        {"3.5,-2", 0, 0},
        {"{,2}", 0, 0},
        {"{0.123456789,1}", 0.1234567f, 1.0f},
    };
    for (const Case& c : cases) {
        const ember::Vec2 v = ember::vec2FromString(c.text);
        EXPECT_FLOAT_EQ(v.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(v.y, c.y) << c.text;
        // The same text goes through both parsers, with x standing for the width and y for the
        // height.
        const ember::Size s = ember::sizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.y) << c.text;
    }
    // Seven digits are kept, the rest dropped rather than rounded.
    EXPECT_EQ(ember::vec2FromString("{0.123456789,1}").x, static_cast<float>(0.1234567));
}

TEST(GeometryParsersTest, Rectangles) {
    struct Case {
        const char* text;
        float x, y, w, h;
    };
    const Case cases[] = {
        {"{{0,0},{64,32}}", 0, 0, 64, 32},
        {"{{1.5, -2},{ 3 , 4.25 }}", 1.5f, -2, 3, 4.25f},
        {"{{0,0},{64,32}", 0, 0, 0, 0},
        {"{{0,0}{64,32}}", 0, 0, 0, 0},
        {"{{0,0,1},{64,32}}", 0, 0, 0, 0},
        {"{{0},{64,32}}", 0, 0, 0, 0},
        {"{0,0},{64,32}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One bad part voids the whole rectangle: "{{0},{64,32}}" gives no 64 by 32 size, although
        // that half is well formed.
        const ember::Rect r = ember::rectFromString(c.text);
        EXPECT_FLOAT_EQ(r.origin.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(r.origin.y, c.y) << c.text;
        EXPECT_FLOAT_EQ(r.size.width, c.w) << c.text;
        EXPECT_FLOAT_EQ(r.size.height, c.h) << c.text;
    }
}

}  // namespace
