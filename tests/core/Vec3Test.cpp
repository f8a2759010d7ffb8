/*
 * Covers the 3D vector's arithmetic, products and normalisation, and the starting values of the 4D
 * vector and the plane. Static assertions first fix the sizes and plain-byte copying of the three
 * types. Results that floats represent exactly are compared with ==, while normalised vectors go
 * through a helper with a tolerance.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "ember/core/Plane.h"
#include "ember/core/Vec3.h"
#include "ember/core/Vec4.h"

using ember::Plane;
using ember::Vec3;
using ember::Vec4;

static_assert(std::is_trivially_copyable<Vec3>::value && sizeof(Vec3) == 12, "Vec3 is three plain floats");
static_assert(std::is_trivially_copyable<Vec4>::value && sizeof(Vec4) == 16, "Vec4 is four plain floats");
static_assert(std::is_trivially_copyable<Plane>::value && sizeof(Plane) == 16,
              "Plane is a normal and a float");
static_assert(Vec3::ZERO.x == 0.0f && Vec3::ZERO.z == 0.0f, "ZERO is a compile-time constant");

namespace {

// Compares each component on its own, so a failure names the axis. The default tolerance absorbs
// the rounding in values such as 1/3 or 0.6.
void expectVec3(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Vec3Test, StartsAtZeroAndDoesTheUsualArithmetic) {
    const Vec3 zero;
    EXPECT_EQ(zero, Vec3(0, 0, 0));
    const Vec3 a(1, 2, 3), b(4, 6, 8);
    EXPECT_EQ(a + b, Vec3(5, 8, 11));
    EXPECT_EQ(b - a, Vec3(3, 4, 5));
    EXPECT_EQ(-a, Vec3(-1, -2, -3));
    EXPECT_EQ(a * 2, Vec3(2, 4, 6));
    EXPECT_EQ(2 * a, Vec3(2, 4, 6));
    EXPECT_EQ(b / 2, Vec3(2, 3, 4));
    Vec3 c = a;
    // Step by step c is (5, 8, 11), (4, 8, 10), (8, 16, 20) and finally (1, 2, 2.5).
    c += b;
    c -= Vec3(1, 0, 1);
    c *= 2;
    c /= 8;
    EXPECT_EQ(c, Vec3(1, 2, 2.5f));
    EXPECT_EQ(Vec3(2, 3, 6).length(), 7.0f);
    EXPECT_EQ(Vec3(1, 1, 1).distance(Vec3(3, 4, 7)), 7.0f);
    EXPECT_NE(a, b);
}

TEST(Vec3Test, DotCrossAndSubtract) {
    const Vec3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a.dot(b), 32.0f);
    EXPECT_EQ(Vec3::dot(a, b), 32.0f);

    Vec3 r;
    Vec3::cross(Vec3(1, 0, 0), Vec3(0, 1, 0), &r);
    EXPECT_EQ(r, Vec3(0, 0, 1));
    // Swapping the operands flips the sign, which fixes the handedness: x cross y is +z.
    Vec3::cross(Vec3(0, 1, 0), Vec3(1, 0, 0), &r);
    EXPECT_EQ(r, Vec3(0, 0, -1));
    Vec3::cross(a, b, &r);
    EXPECT_EQ(r, Vec3(-3, 6, -3));
    // The destination may be an operand.
    Vec3 c = a;
    // All three components must be computed before the first is stored. Writing x = -3 straight
    // into c would make y come out as 3*4 - (-3)*6 = 30 instead of 6.
    Vec3::cross(c, b, &c);
    EXPECT_EQ(c, Vec3(-3, 6, -3));

    Vec3::subtract(Vec3(5, 7, 9), b, &r);
    EXPECT_EQ(r, Vec3(1, 2, 3));
}

TEST(Vec3Test, NormalizeScalesToUnitLengthExceptWhenItCannot) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    // Zero and too-short vectors must come back unchanged instead of being divided by a zero
    // length; 1e-38 squared is far below the smallest float and becomes 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{1, 0, 0}, {1, 0, 0}},
        {{0, 0, -5}, {0, 0, -1}},
        {{1, 2, 2}, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
        // The squared length underflows: too short to divide by, left as it is.
        {{1e-38f, 0, 0}, {1e-38f, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        expectVec3(v, c.out.x, c.out.y, c.out.z);
    }
}

TEST(Vec4Test, StartsAtZeroAndScalesAllFourComponents) {
    const Vec4 zero;
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    // w is scaled along with x, y and z, from 0.5 to 1; it gets no special treatment as a
    // homogeneous coordinate.
    Vec4 v(1, -2, 3, 0.5f);
    v.scale(2);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, -4.0f);
    EXPECT_EQ(v.z, 6.0f);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(PlaneTest, StartsFacingZAtTheOrigin) {
    const Plane p;
    EXPECT_EQ(p.normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.distance, 0.0f);
}

}  // namespace
