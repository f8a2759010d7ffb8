/*
 * Checks three colour types: three bytes, four bytes and four floats. Layout and constants are
 * asserted while compiling, and the tests cover defaults, conversion and comparison. Much of the
 * work concerns comparing bytes with floats, where the operand on the left decides the method:
 * bytes on the left scale and truncate the floats, floats on the left divide the bytes by 255. The
 * two can give different answers for the same colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "ember/core/Color.h"

using ember::Color3B;
using ember::Color4B;
using ember::Color4F;

// The exact sizes rule out padding, so arrays of these colours are tightly packed channels.
static_assert(std::is_trivially_copyable<Color3B>::value && sizeof(Color3B) == 3, "three bytes");
static_assert(std::is_trivially_copyable<Color4B>::value && sizeof(Color4B) == 4, "four bytes");
static_assert(std::is_trivially_copyable<Color4F>::value && sizeof(Color4F) == 16, "four floats");
// Constant-initialised: usable before any other file's static initialisation has run.
static_assert(Color3B::WHITE.r == 255 && Color3B::WHITE.g == 255 && Color3B::WHITE.b == 255, "");
static_assert(Color3B::BLACK.r == 0 && Color3B::BLACK.g == 0 && Color3B::BLACK.b == 0, "");
static_assert(Color4B::WHITE.r == 255 && Color4B::WHITE.a == 255, "");
static_assert(Color4F::WHITE.r == 1.0f && Color4F::WHITE.g == 1.0f && Color4F::WHITE.a == 1.0f, "");
static_assert(Color4F::BLACK.r == 0.0f && Color4F::BLACK.b == 0.0f && Color4F::BLACK.a == 1.0f, "");

namespace {

TEST(ColorTest, DefaultsAreBlackOrTransparentBlack) {
    const Color3B c3;
    EXPECT_TRUE(c3 == Color3B(0, 0, 0));
    const Color4B c4;
    // Unlike the three-byte type, whose default is plain black, this one defaults to alpha 0 as
    // well.
    EXPECT_FALSE(c4 != Color4B(0, 0, 0, 0));
    const Color4F f;
    EXPECT_EQ(f.r, 0.0f);
    EXPECT_EQ(f.g, 0.0f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 0.0f);
}

TEST(ColorTest, Color4BFromColor3BIsOpaque) {
    const Color4B c(Color3B(10, 20, 30));
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 255);
    EXPECT_FALSE(Color4B(Color3B::WHITE) != Color4B::WHITE);
}

TEST(ColorTest, ByteColoursCompareEveryChannel) {
    EXPECT_TRUE(Color3B(1, 2, 3) == Color3B(1, 2, 3));
    // Each candidate differs in a single channel, so a comparison that left one out would fail
    // here.
    for (const Color3B& other : {Color3B(0, 2, 3), Color3B(1, 0, 3), Color3B(1, 2, 0)}) {
        EXPECT_FALSE(Color3B(1, 2, 3) == other);
        EXPECT_TRUE(Color3B(1, 2, 3) != other);
    }
    const Color4B base(1, 2, 3, 4);
    EXPECT_FALSE(base != Color4B(1, 2, 3, 4));
    EXPECT_TRUE(base == Color4B(1, 2, 3, 4));
    for (const Color4B& other :
         {Color4B(0, 2, 3, 4), Color4B(1, 0, 3, 4), Color4B(1, 2, 0, 4), Color4B(1, 2, 3, 0)})
        EXPECT_TRUE(base != other);
}

TEST(ColorTest, Color4BAgainstColor4FTruncatesTheScaledFloats) {
    struct Case {
        Color4B bytes;
        Color4F floats;
        bool different;
    };
    // Each float is multiplied by 255 and cut to an integer before it is compared. The NaN row
    // must count as different even though its bytes are all 0.
    const Case cases[] = {
        // 0.5 * 255 = 127.5, truncated to 127.
        {{255, 127, 0, 255}, {1, 0.5f, 0, 1}, false},
        {{255, 128, 0, 255}, {1, 0.5f, 0, 1}, true},
        {{255, 255, 255, 255}, Color4F::WHITE, false},
        {{0, 0, 0, 255}, Color4F::BLACK, false},
        {{0, 0, 0, 254}, Color4F::BLACK, true},
        // Truncation goes toward zero: -0.255 becomes 0.
        {{0, 0, 0, 0}, {-0.001f, 0, 0, 0}, false},
        // 2 * 255 = 510 matches no byte.
        {{254, 0, 0, 0}, {2, 0, 0, 0}, true},
        {{0, 0, 0, 0}, {NAN, 0, 0, 0}, true},
    };
    // The bytes are cast to int so that a failure prints numbers and not characters.
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes != c.floats, c.different)
            << int(c.bytes.r) << "," << int(c.bytes.g) << "," << int(c.bytes.b) << "," << int(c.bytes.a);
}

TEST(ColorTest, Color4FAgainstColor4BNeedsTheExactQuotient) {
    struct Case {
        Color4F floats;
        Color4B bytes;
        bool different;
    };
    // Only quotients a float holds exactly can match: 255 / 255 is 1 and 0 / 255 is 0. The last
    // row differs in alpha alone.
    const Case cases[] = {
        // 127 / 255 is not exactly 0.5.
        {{1, 0.5f, 0, 1}, {255, 127, 0, 255}, true},
        {{1, 0, 0, 1}, {255, 0, 0, 255}, false},
        {Color4F::WHITE, Color4B::WHITE, false},
        // 0.2f is not exactly 51 / 255.0.
        {{0.2f, 0, 0, 0}, {51, 0, 0, 0}, true},
        {{1, 1, 1, 0}, {255, 255, 255, 255}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.floats != c.bytes, c.different) << c.floats.r << "," << c.floats.g;
}

// With 127 against 0.5 the left operand decides. Bytes first: 0.5 * 255 is 127.5, cut to 127, so
// they are equal. Floats first: 127 / 255 is about 0.498, so they differ. Swapping the operands of
// such a comparison therefore changes its meaning.
TEST(ColorTest, TheTwoMixedComparisonsCanDisagree) {
    const Color4B bytes(255, 127, 0, 255);
    const Color4F floats(1, 0.5f, 0, 1);
    EXPECT_FALSE(bytes != floats);
    EXPECT_TRUE(floats != bytes);
}

}  // namespace
