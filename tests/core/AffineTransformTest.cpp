/*
 * Checks a 2D affine transform kept as six floats. The expected values fix its convention: x' =
 * a*x + c*y + tx and y' = b*x + d*y + ty. Point mapping is tested first and then helps to measure
 * the rest, since a concatenation must map a point as its two parts do in turn and an inverse must
 * bring it back. Rects, singular transforms and the part taken from a 4x4 matrix are compared with
 * worked values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "ember/core/AffineTransform.h"

using ember::AffineTransform;
using ember::Mat4;
using ember::Rect;
using ember::Vec2;

// Six 4-byte floats fill exactly 24 bytes, so an added field or a virtual function stops the build
// here.
static_assert(std::is_trivially_copyable<AffineTransform>::value && sizeof(AffineTransform) == 24,
              "AffineTransform is six plain floats");
static_assert(AffineTransform::IDENTITY.a == 1.0f && AffineTransform::IDENTITY.b == 0.0f,
              "IDENTITY is a compile-time constant");

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place and takes -0 as equal to 0, a result that
// the negations in an inverse can give.
void expectTransform(const AffineTransform& t, float a, float b, float c, float d, float tx, float ty) {
    EXPECT_FLOAT_EQ(t.a, a);
    EXPECT_FLOAT_EQ(t.b, b);
    EXPECT_FLOAT_EQ(t.c, c);
    EXPECT_FLOAT_EQ(t.d, d);
    EXPECT_FLOAT_EQ(t.tx, tx);
    EXPECT_FLOAT_EQ(t.ty, ty);
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

// All zero is not the identity: applied as it stands, such a transform sends each point to the
// origin.
TEST(AffineTransformTest, StartsAtZero) {
    expectTransform(AffineTransform(), 0, 0, 0, 0, 0, 0);
}

TEST(AffineTransformTest, AppliesToPointsInDoublePrecision) {
    const AffineTransform t(2, 0, 0, 3, 1, -1);
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(4, 5), t), Vec2(9, 14));
    const AffineTransform shear(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(1, 1), shear), Vec2(9, 12));

    // 2^24 + 1 - 2^24: float sums would lose the 1.
    const AffineTransform big(1, 0, 1, 0, -16777216.0f, 0);
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(16777216.0f, 1), big), Vec2(1, 0));
}

// In the quarter turn x' = -y and y' = x, so the corner (2, 1) goes to (-1, 2) and the bounds
// become -1..0 by 0..2. In the mirrored case x' = 10 - x turns 1..4 into 6..9, and the origin must
// be the new minimum or the width would come out negative.
TEST(AffineTransformTest, AppliesToRectsAsTheBoundsOfTheCorners) {
    // A quarter turn counter-clockwise.
    expectRect(applyAffineTransformToRect(Rect(0, 0, 2, 1), AffineTransform(0, 1, -1, 0, 0, 0)), -1, 0, 1, 2);
    expectRect(applyAffineTransformToRect(Rect(1, 2, 3, 4), AffineTransform::IDENTITY), 1, 2, 3, 4);
    // Mirrored in x and moved.
    expectRect(applyAffineTransformToRect(Rect(1, 2, 3, 4), AffineTransform(-1, 0, 0, 1, 10, 0)), 6, 2, 3, 4);
    // An eighth of a turn: the unit square's bounds are sqrt 2 wide.
    const float r = std::sqrt(0.5f);
    const Rect turned = applyAffineTransformToRect(Rect(0, 0, 1, 1), AffineTransform(r, r, -r, r, 0, 0));
    EXPECT_NEAR(turned.origin.x, -r, 1e-6f);
    EXPECT_NEAR(turned.origin.y, 0, 1e-6f);
    EXPECT_NEAR(turned.size.width, 2 * r, 1e-6f);
    EXPECT_NEAR(turned.size.height, 2 * r, 1e-6f);
}

TEST(AffineTransformTest, ConcatenationAppliesTheFirstThenTheSecond) {
    const AffineTransform move(1, 0, 0, 1, 5, 0);
    const AffineTransform twice(2, 0, 0, 2, 0, 0);
    // Order matters: (1 + 5) * 2 = 12, but 1 * 2 + 5 = 7.
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(1, 0), concatAffineTransforms(move, twice)), Vec2(12, 0));
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(1, 0), concatAffineTransforms(twice, move)), Vec2(7, 0));

    // Composite against applying one after the other.
    const AffineTransform t1(1, 2, 3, 4, 5, 6), t2(0, 1, -1, 0, 7, -8);
    const Vec2 p(3, -2);
    EXPECT_EQ(applyAffineTransformToPoint(p, concatAffineTransforms(t1, t2)),
              applyAffineTransformToPoint(applyAffineTransformToPoint(p, t1), t2));
    expectTransform(concatAffineTransforms(t1, t2), -2, 1, -4, 3, 1, -3);
}

TEST(AffineTransformTest, InvertsAnInvertibleTransform) {
    // The inverse translation is scaled as well: -6 / 2 = -3 and -8 / 4 = -2.
    expectTransform(invertAffineTransform(AffineTransform(2, 0, 0, 4, 6, 8)), 0.5f, 0, 0, 0.25f, -3, -2);
    const AffineTransform turn(0, 1, -1, 0, 3, 4);
    const AffineTransform inv = invertAffineTransform(turn);
    expectTransform(inv, 0, -1, 1, 0, -4, 3);
    EXPECT_EQ(applyAffineTransformToPoint(applyAffineTransformToPoint(Vec2(1, 0), turn), inv), Vec2(1, 0));
    expectTransform(invertAffineTransform(AffineTransform::IDENTITY), 1, 0, 0, 1, 0, 0);
}

// a*d - b*c is 0 in each case (1*4 - 2*2 in the first), so dividing by it would give infinities or
// NaN. The input comes back instead, and the result alone does not tell a caller that no inverse
// exists.
TEST(AffineTransformTest, SingularTransformComesBackUnchanged) {
    struct Case {
        const char* what;
        AffineTransform t;
    };
    const Case cases[] = {
        {"dependent columns", {1, 2, 2, 4, 5, 6}},
        {"all zero", {0, 0, 0, 0, 0, 0}},
        {"flattened to a line", {3, 0, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const AffineTransform inv = invertAffineTransform(c.t);
        for (float v : {inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty}) EXPECT_TRUE(std::isfinite(v)) << c.what;
        expectTransform(inv, c.t.a, c.t.b, c.t.c, c.t.d, c.t.tx, c.t.ty);
    }
}

TEST(AffineTransformTest, TakesTheTwoDimensionalPartOfAMatrix) {
    Mat4 m;
    // Each element holds its index plus 1, so the expected 1, 2, 5, 6, 13, 14 show that elements
    // 0, 1, 4, 5, 12 and 13 are taken.
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
    AffineTransform t;
    mat4ToAffineTransform(m, &t);
    expectTransform(t, 1, 2, 5, 6, 13, 14);

    // A translated matrix maps points as the transform does.
    Mat4 moved;
    Mat4::createTranslation(3, 4, 5, &moved);
    mat4ToAffineTransform(moved, &t);
    EXPECT_EQ(applyAffineTransformToPoint(Vec2(1, 1), t), Vec2(4, 5));
}

}  // namespace
