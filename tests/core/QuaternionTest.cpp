/*
 * Checks the default value, the axis-and-angle constructor and normalize() of the quaternion
 * against tables of hand-computed components. Each table row holds an input and the four expected
 * numbers, compared by expectQuat() with a small tolerance because sines and square roots round in
 * float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "ember/core/Quaternion.h"

using ember::Quaternion;
using ember::Vec3;

static_assert(std::is_trivially_copyable<Quaternion>::value && sizeof(Quaternion) == 16,
              "Quaternion is four plain floats");

namespace {

constexpr float kPi = 3.14159265358979f;

void expectQuat(const Quaternion& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

TEST(QuaternionTest, StartsAsTheIdentity) {
    const Quaternion q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(QuaternionTest, FromAxisAndAngleNormalizesTheAxis) {
    struct Case {
        Vec3 axis;
        float angle;
        float x, y, z, w;
    };
    // A quarter turn is halved to 45 degrees, where sine and cosine are both 0.7071, so this one
    // value serves as x and w.
    const float r = 0.70710678f;
    const Case cases[] = {
        {{1, 0, 0}, kPi / 2, r, 0, 0, r},
        {{0, 0, 2}, kPi, 0, 0, 1, 0},
        // Half of 120 degrees: sin 60 = 0.8660254, cos 60 = 0.5; the axis (0, 0.6, 0.8) after normalizing.
        {{0, 3, 4}, 2 * kPi / 3, 0, 0.6f * 0.8660254f, 0.8f * 0.8660254f, 0.5f},
        {{0, -1, 0}, 0, 0, 0, 0, 1},
        // A zero axis stays zero: only the scalar part carries the angle.
        {{0, 0, 0}, kPi, 0, 0, 0, 0},
    };
    for (const Case& c : cases) expectQuat(Quaternion(c.axis, c.angle), c.x, c.y, c.z, c.w);
}

TEST(QuaternionTest, NormalizeScalesToUnitLengthExceptWhenItCannot) {
    struct Case {
        Quaternion in;
        float x, y, z, w;
    };
    // The expected values are the input divided by its length: (1, 1, 1, 1) has length 2 and gives
    // halves, (3, 0, 4, 0) has length 5 and gives 0.6 and 0.8.
    const Case cases[] = {
        {{0, 0, 0, 2}, 0, 0, 0, 1},
        {{1, 1, 1, 1}, 0.5f, 0.5f, 0.5f, 0.5f},
        {{3, 0, 4, 0}, 0.6f, 0, 0.8f, 0},
        {{0, 1, 0, 0}, 0, 1, 0, 0},
        // Length below 1e-6: left as it is.
        {{0, 0, 0, 5e-7f}, 0, 0, 0, 5e-7f},
        {{0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Quaternion q = c.in;
        q.normalize();
        expectQuat(q, c.x, c.y, c.z, c.w);
    }
}

}  // namespace
