/*
 * Pins down what the 2D vector promises: exact arithmetic and lengths, rotation to within 1e-5,
 * and line intersection reported through two output parameters. Layout and the constant ZERO are
 * settled while compiling, the rest at run time. Apart from the arithmetic test, each test loops
 * over one table of cases, so a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "ember/core/Vec2.h"

using ember::Vec2;

static_assert(std::is_trivially_copyable<Vec2>::value, "Vec2 is copied as plain bytes");
static_assert(sizeof(Vec2) == 8, "Vec2 is two floats");
// Reading ZERO here compiles only if it is a constant expression, so no start-up order can show
// other code an unset ZERO.
static_assert(Vec2::ZERO.x == 0.0f && Vec2::ZERO.y == 0.0f, "ZERO is a compile-time constant");

namespace {

constexpr float kPi = 3.14159265358979f;

// Exact comparison works because the inputs and results are small integers and halves, which a
// float holds without rounding.
TEST(Vec2Test, StartsAtZeroAndDoesTheUsualArithmetic) {
    const Vec2 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);

    const Vec2 a(1, 2), b(3, 5);
    EXPECT_EQ(a + b, Vec2(4, 7));
    EXPECT_EQ(b - a, Vec2(2, 3));
    EXPECT_EQ(-a, Vec2(-1, -2));
    EXPECT_EQ(a * 3, Vec2(3, 6));
    EXPECT_EQ(3 * a, Vec2(3, 6));
    EXPECT_EQ(b / 2, Vec2(1.5f, 2.5f));
    Vec2 c = a;
    // The compound operators run in sequence on one value: (4, 7), (3, 6), (6, 12), then (1.5, 3).
    c += b;
    c -= Vec2(1, 1);
    c *= 2;
    c /= 4;
    EXPECT_EQ(c, Vec2(1.5f, 3));
    EXPECT_NE(a, b);

    EXPECT_EQ(Vec2(1, 2).dot(Vec2(3, 4)), 11.0f);
    EXPECT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_EQ(Vec2(3, 4).lengthSquared(), 25.0f);
    EXPECT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
    EXPECT_EQ(Vec2(1, 1).distanceSquared(Vec2(4, 5)), 25.0f);
}

TEST(Vec2Test, EqualsWithinStrictlyLessThanTheFloatEpsilon) {
    struct Case {
        Vec2 a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {1e-7f, 0}, true},  {{0, 0}, {2e-7f, 0}, false},       {{0, 0}, {0, -1e-7f}, true},
        {{0, 0}, {0, 2e-7f}, false}, {{0, 0}, {FLT_EPSILON, 0}, false},  // strictly less
        {{5, -5}, {5, -5}, true},    {{1, 1}, {1, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal)
            << "(" << c.a.x << "," << c.a.y << ") vs (" << c.b.x << "," << c.b.y << ")";
        // Equality must not depend on which vector is the receiver, so each pair is tried both
        // ways round.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

TEST(Vec2Test, RotatesCounterClockwiseAboutThePivot) {
    struct Case {
        Vec2 point, pivot;
        float angle;
        Vec2 expected;
    };
    const Case cases[] = {
        {{1, 0}, {0, 0}, kPi / 2, {0, 1}},
        {{3, 2}, {1, 2}, kPi, {-1, 2}},
        {{2, 1}, {1, 1}, -kPi / 2, {1, 0}},
        {{4, 6}, {1, 2}, 0, {4, 6}},
        // (3, 4) from the pivot turned a quarter: (-4, 3).
        {{4, 6}, {1, 2}, kPi / 2, {-3, 5}},
    };
    for (const Case& c : cases) {
        const Vec2 r = c.point.rotateByAngle(c.pivot, c.angle);
        // kPi is a rounded float, so a quarter turn leaves a tiny residue where the exact answer
        // is 0; hence a tolerance.
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << "angle " << c.angle;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << "angle " << c.angle;
    }
}

TEST(Vec2Test, IntersectsLinesAndReportsBothParameters) {
    struct Case {
        Vec2 A, B, C, D;
        float s, t;
    };
    // s runs along AB and t along CD, with 0 at the first point and 1 at the second. In the second
    // row the lines meet at (1.5, 1.5): 1.5 / 4 gives s = 0.375 and 1.5 / 3 gives t = 0.5.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0.5f, 0.5f},
        {{0, 0}, {4, 4}, {0, 3}, {3, 0}, 0.375f, 0.5f},
        // Lines, not segments: the hit lies beyond B and before C.
        {{0, 0}, {1, 0}, {3, 1}, {3, 2}, 3.0f, -1.0f},
    };
    for (const Case& c : cases) {
        // 99 is no row's answer, so an output that was never written fails the comparison.
        float s = 99, t = 99;
        ASSERT_TRUE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t));
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(t, c.t);
        // The outputs are optional.
        EXPECT_TRUE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D));
        EXPECT_TRUE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, nullptr, &t));
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST(Vec2Test, DegenerateOrParallelLinesDoNotIntersectAndLeaveTheOutputsAlone) {
    struct Case {
        const char* what;
        Vec2 A, B, C, D;
    };
    const Case cases[] = {
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {"same line", {0, 0}, {1, 1}, {2, 2}, {3, 3}},
        {"A equals B", {1, 1}, {1, 1}, {0, 0}, {0, 5}},
        {"C equals D", {0, 0}, {5, 0}, {2, 2}, {2, 2}},
    };
    for (const Case& c : cases) {
        // Two different markers, compared exactly afterwards, show that a refused call wrote to
        // neither output.
        float s = 42, t = 43;
        EXPECT_FALSE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t)) << c.what;
        EXPECT_EQ(s, 42.0f) << c.what;
        EXPECT_EQ(t, 43.0f) << c.what;
    }
}

}  // namespace
