/*
 * Pins down a two-float size type: its layout and zero constant at compile time, then
 * construction, copying, setting and division, and last the tolerance of equals.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "ember/core/Size.h"

using ember::Size;

static_assert(std::is_trivially_copyable<Size>::value && sizeof(Size) == 8, "Size is two plain floats");
static_assert(Size::ZERO.width == 0.0f && Size::ZERO.height == 0.0f, "ZERO is a compile-time constant");

namespace {

TEST(SizeTest, ConstructsSetsAndDivides) {
    const Size zero;
    EXPECT_EQ(zero.width, 0.0f);
    EXPECT_EQ(zero.height, 0.0f);

    Size s(10, 4);
    const Size copy = s;
    s.setSize(3, 7);
    EXPECT_EQ(s.width, 3.0f);
    EXPECT_EQ(s.height, 7.0f);
    EXPECT_EQ(copy.width, 10.0f);

    const Size half = copy / 2;
    EXPECT_EQ(half.width, 5.0f);
    EXPECT_EQ(half.height, 2.0f);
}

TEST(SizeTest, EqualsWithinStrictlyLessThanTheFloatEpsilon) {
    struct Case {
        Size a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {1e-7f, 0}, true},   {{0, 0}, {2e-7f, 0}, false},         {{0, 0}, {0, 1e-7f}, true},
        {{0, 0}, {0, -2e-7f}, false}, {{0, 0}, {1.1920929e-7f, 0}, false}, {{800, 480}, {800, 480}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << " x " << c.b.height;
        // Comparing in both directions catches a signed difference: 0 - 2e-7 is negative and would
        // pass a plain less-than. The bound itself, 1.1920929e-7, already counts as different,
        // while 1e-7 still passes.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

}  // namespace
