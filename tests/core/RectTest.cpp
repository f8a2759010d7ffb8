/*
 * Checks construction, edges, point containment and approximate equality of the rectangle, which
 * stores an origin and a size. The maximum edges are not stored but come from origin plus size, so
 * the tests mix negative and offset origins. Containment and equality run through tables that
 * probe values just inside and just outside each limit.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "ember/core/Rect.h"

using ember::Rect;
using ember::Size;
using ember::Vec2;

static_assert(std::is_trivially_copyable<Rect>::value && sizeof(Rect) == 16, "Rect is four plain floats");
static_assert(Rect::ZERO.size.width == 0.0f && Rect::ZERO.origin.x == 0.0f,
              "ZERO is a compile-time constant");

namespace {

TEST(RectTest, ConstructsAndReportsItsEdges) {
    const Rect zero;
    EXPECT_EQ(zero.origin, Vec2(0, 0));
    EXPECT_EQ(zero.size.width, 0.0f);
    EXPECT_EQ(zero.size.height, 0.0f);

    const Rect r(1, 2, 3, 4);
    // Width and height are added to the origin: 1 + 3 = 4 for the right edge and 2 + 4 = 6 for the
    // top.
    EXPECT_EQ(r.getMinX(), 1.0f);
    EXPECT_EQ(r.getMaxX(), 4.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    EXPECT_EQ(r.getMaxY(), 6.0f);

    const Rect fromParts(Vec2(-5, 5), Size(10, 2));
    EXPECT_EQ(fromParts.getMinX(), -5.0f);
    EXPECT_EQ(fromParts.getMaxX(), 5.0f);
    EXPECT_EQ(fromParts.getMaxY(), 7.0f);

    Rect set = r;
    set.setRect(7, 8, 9, 10);
    EXPECT_EQ(set.origin, Vec2(7, 8));
    EXPECT_EQ(set.size.width, 9.0f);
    EXPECT_EQ(set.size.height, 10.0f);
    EXPECT_EQ(r.getMinX(), 1.0f);  // the copy is its own
}

TEST(RectTest, ContainsPointIncludesAllFourEdges) {
    struct Case {
        Vec2 p;
        bool inside;
    };
    const Rect r(0, 0, 10, 10);
    const Case cases[] = {
        {{10, 10}, true},      {{0, 0}, true},        {{0, 10}, true},
        {{10, 0}, true},       {{5, 5}, true},        {{10.001f, 5}, false},
        {{-0.001f, 5}, false}, {{5, 10.001f}, false}, {{5, -0.001f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y;

    // Offset origin: y grows upwards from origin.y.
    const Rect offset(100, 50, 20, 30);
    // The far corner, 100 + 20 and 50 + 30, still counts as inside.
    EXPECT_TRUE(offset.containsPoint(Vec2(120, 80)));
    EXPECT_FALSE(offset.containsPoint(Vec2(110, 49)));
    EXPECT_FALSE(offset.containsPoint(Vec2(99, 60)));
}

TEST(RectTest, EqualsWithinStrictlyLessThanTheFloatEpsilon) {
    struct Case {
        Rect other;
        bool equal;
    };
    // The float epsilon is about 1.19e-7, so 1e-7 is within it and 2e-7 is not. The base is zero
    // because floats near zero can hold such small differences, which would round away beside
    // larger numbers.
    const Rect base(0, 0, 0, 0);
    const Case cases[] = {
        {{0, 0, 0, 0}, true},       {{1e-7f, 0, 0, 0}, true},   {{2e-7f, 0, 0, 0}, false},
        {{0, -2e-7f, 0, 0}, false}, {{0, 0, 1e-7f, 0}, true},   {{0, 0, 2e-7f, 0}, false},
        {{0, 0, 0, 1e-7f}, true},   {{0, 0, 0, -2e-7f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.equals(c.other), c.equal) << c.other.origin.x << " " << c.other.origin.y << " "
                                                 << c.other.size.width << " " << c.other.size.height;
        // Swapping the two sides flips the sign of the difference, and the answer must not change.
        EXPECT_EQ(c.other.equals(base), c.equal);
    }
}

}  // namespace
