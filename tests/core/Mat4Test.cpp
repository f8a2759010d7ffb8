/*
 * Checks the 4 by 4 float matrix against results worked out by hand. Elements are listed in column
 * order, so each group of four numbers in an expected array is a column and the translation sits
 * in elements 12 to 14. The helpers build inputs and compare either exactly, within a tolerance or
 * bit by bit. Destinations are often filled with junk first, so that an element a function forgets
 * to write shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "ember/core/Mat4.h"

using ember::Mat4;
using ember::Quaternion;
using ember::Vec3;
using ember::Vec4;

// fromColumns and expectSameBits copy and compare the raw bytes, which needs a trivially copyable
// type without padding: 16 floats of 4 bytes make 64.
static_assert(std::is_trivially_copyable<Mat4>::value && sizeof(Mat4) == 64, "Mat4 is sixteen plain floats");
static_assert(Mat4::IDENTITY.m[0] == 1.0f && Mat4::IDENTITY.m[1] == 0.0f && Mat4::IDENTITY.m[15] == 1.0f,
              "IDENTITY is a compile-time constant");

namespace {

constexpr float kPi = 3.14159265358979f;

Mat4 fromColumns(const float (&v)[16]) {
    Mat4 r;
    std::memcpy(r.m, v, sizeof(v));
    return r;
}

// Mostly used to dirty a destination: a leftover 7 reveals an element that was not written.
Mat4 filled(float value) {
    Mat4 r;
    for (float& e : r.m) e = value;
    return r;
}

// Relies on a new matrix being the identity, so only the diagonal has to be set.
Mat4 scaling(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// A = 1..16 and B = 16..1, both in column order.
Mat4 sequenceA() {
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(i + 1);
    return r;
}
Mat4 sequenceB() {
    Mat4 r;
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(16 - i);
    return r;
}

// A tolerance of 0 means exact equality, under which 0 and -0 still count as equal.
void expectMat(const Mat4& actual, const float (&expected)[16], float tolerance = 0.0f) {
    for (int i = 0; i < 16; ++i) {
        if (tolerance == 0.0f)
            EXPECT_EQ(actual.m[i], expected[i]) << "element " << i;
        else
            EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
    }
}

// Stricter than expectMat: even 0 and -0 differ here. It serves to show that a matrix was left
// alone or that two ways of computing agree to the last bit.
void expectSameBits(const Mat4& a, const Mat4& b) {
    EXPECT_EQ(std::memcmp(a.m, b.m, sizeof(a.m)), 0);
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(Mat4Test, StartsAsTheIdentityAndKeepsTranslationInTheLastColumn) {
    expectMat(Mat4(), kIdentity);
    expectMat(Mat4::IDENTITY, kIdentity);
    Mat4 t = filled(7);
    Mat4::createTranslation(1, 2, 3, &t);
    expectMat(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
}

TEST(Mat4Test, MultipliesColumnMajorMatrices) {
    Mat4 r;
    // Element 0 is row 0 of A times column 0 of B: 1*16 + 5*15 + 9*14 + 13*13 = 386.
    Mat4::multiply(sequenceA(), sequenceB(), &r);
    expectMat(r, {386, 444, 502, 560, 274, 316, 358, 400, 162, 188, 214, 240, 50, 60, 70, 80});
    // The other order gives 16*1 + 12*2 + 8*3 + 4*4 = 80 for element 0, so swapped operands cannot
    // go unnoticed.
    Mat4::multiply(sequenceB(), sequenceA(), &r);
    expectMat(r, {80, 70, 60, 50, 240, 214, 188, 162, 400, 358, 316, 274, 560, 502, 444, 386});

    // translation * scale scales first; scale * translation scales the translation too.
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4::multiply(t, scaling(2, 3, 4), &r);
    expectMat(r, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    // The translation (1, 2, 3) comes out as (2, 6, 12).
    Mat4::multiply(scaling(2, 3, 4), t, &r);
    expectMat(r, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});

    Mat4 a = sequenceA();
    // The member form multiplies from the right: this becomes this * argument.
    a.multiply(sequenceB());
    expectMat(a, {386, 444, 502, 560, 274, 316, 358, 400, 162, 188, 214, 240, 50, 60, 70, 80});
    expectMat(sequenceB() * sequenceA(),
              {80, 70, 60, 50, 240, 214, 188, 162, 400, 358, 316, 274, 560, 502, 444, 386});
}

TEST(Mat4Test, MultiplyToleratesADestinationThatIsAnOperand) {
    const float ab[16] = {386, 444, 502, 560, 274, 316, 358, 400, 162, 188, 214, 240, 50, 60, 70, 80};
    Mat4 a = sequenceA();
    // Writing straight into the destination would overwrite elements of A that later sums still
    // need.
    Mat4::multiply(a, sequenceB(), &a);
    expectMat(a, ab);

    Mat4 b = sequenceB();
    Mat4::multiply(sequenceA(), b, &b);
    expectMat(b, ab);

    Mat4 s = sequenceA();
    // Both operands and the destination are one object. Element 0 is 1*1 + 5*2 + 9*3 + 13*4 = 90.
    Mat4::multiply(s, s, &s);
    expectMat(s, {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600});
}

TEST(Mat4Test, MultipliesByAScalar) {
    Mat4 r;
    Mat4::multiply(sequenceA(), 0.5f, &r);
    // Halves of small integers are exact in a float, so no tolerance is needed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], (i + 1) * 0.5f);
    // Works on the halved matrix, so the overall factor is 0.5 * 4 = 2.
    r.multiply(4.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], (i + 1) * 2.0f);
}

TEST(Mat4Test, TranslateAppliesTheTranslationFirst) {
    Mat4 m;
    m.translate(1, 2, 3);
    expectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

    // this * translation: the offset is scaled by the matrix.
    Mat4 s = scaling(2, 3, 4);
    // An existing offset must be kept and added to: x becomes 10 + 2*1 = 12, while y and z get 3
    // and 4.
    s.m[12] = 10;
    s.translate(1, 1, 1);
    expectMat(s, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 12, 3, 4, 1});

    Mat4 a = sequenceA(), t, expected;
    Mat4::createTranslation(-2, 0.5f, 3, &t);
    Mat4::multiply(a, t, &expected);
    a.translate(-2, 0.5f, 3);
    // translate() must give the very bits of the full multiplication, whichever way it computes
    // them.
    expectSameBits(a, expected);
}

TEST(Mat4Test, TransposeSwapsRowsAndColumns) {
    Mat4 m = sequenceA();
    m.transpose();
    expectMat(m, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
}

TEST(Mat4Test, Determinant) {
    struct Case {
        const char* what;
        Mat4 m;
        float det;
    };
    // Upper triangular (in rows) with the diagonal 2, 3, 4, 5.
    const Mat4 triangular = fromColumns({2, 0, 0, 0, 7, 3, 0, 0, -1, 8, 4, 0, 6, 2, 9, 5});
    // Rows 0 and 1 swapped.
    const Mat4 swapped = fromColumns({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The rows cover a plain product of the diagonal, a sign change by swapping rows, and a matrix
    // whose columns depend on each other, where the terms must cancel to 0.
    const Case cases[] = {
        {"identity", Mat4(), 1},
        {"scale", scaling(2, 3, 4), 24},
        {"triangular", triangular, 120},
        {"row swap", swapped, -1},
        {"rank two", sequenceA(), 0},
        {"general", fromColumns({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 5, -2, 3, 1}), 24},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.m.determinant(), c.det) << c.what;
}

TEST(Mat4Test, InverseOfInvertibleMatrices) {
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    // Inverts in place and reports success; undoing a translation negates its offset.
    ASSERT_TRUE(t.inverse());
    expectMat(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1});

    Mat4 s = scaling(2, 4, 8);
    ASSERT_TRUE(s.inverse());
    expectMat(s, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1});

    const Mat4 general = fromColumns({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 5, -2, 3, 1});
    Mat4 g = general;
    ASSERT_TRUE(g.inverse());
    // Needs a tolerance because fractions such as 1/24 have no exact float.
    expectMat(g,
              {1.f / 8, 1.f / 8, -1.f / 8, 1.f / 8, -1.f / 24, 7.f / 24, 1.f / 24, -1.f / 24, 3.f / 4,
               -1.f / 4, 1.f / 4, -1.f / 4, -71.f / 24, 17.f / 24, -1.f / 24, 25.f / 24},
              1e-6f);
    // Multiplied from both sides, since a mistake could cancel out in one order. The product adds
    // rounding of its own, hence the wider tolerance.
    expectMat(general * g, kIdentity, 1e-5f);
    expectMat(g * general, kIdentity, 1e-5f);

    // Tiny but above the threshold: the determinant is 1e-36.
    Mat4 small = scaling(1e-12f, 1e-12f, 1e-12f);
    ASSERT_TRUE(small.inverse());
    EXPECT_FLOAT_EQ(small.m[0], 1e12f);
}

TEST(Mat4Test, SingularMatrixIsLeftAsItWas) {
    struct Case {
        const char* what;
        Mat4 m;
    };
    Mat4 zeroColumn = sequenceA();
    // Elements 4 to 7 are the second column.
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = zeroColumn.m[7] = 0;
    const Case cases[] = {
        {"zero column", zeroColumn},
        {"rank two", sequenceA()},
        {"all zero", filled(0)},
        // The determinant, 1e-39, is below 2e-37.
        {"nearly singular", scaling(1e-13f, 1e-13f, 1e-13f)},
    };
    for (const Case& c : cases) {
        Mat4 m = c.m;
        EXPECT_FALSE(m.inverse()) << c.what;
        // A failed inversion must not leave a half-computed result behind.
        expectSameBits(m, c.m);
        // getInversed() has no way to report failure: for a singular matrix it returns an
        // unchanged copy.
        expectSameBits(c.m.getInversed(), c.m);
    }
}

TEST(Mat4Test, GetInversedReturnsAnInvertedCopy) {
    Mat4 t;
    Mat4::createTranslation(4, 5, 6, &t);
    const Mat4 inv = t.getInversed();
    expectMat(inv, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -4, -5, -6, 1});
    // The source has to keep its translation; only the returned copy is inverted.
    expectMat(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
}

TEST(Mat4Test, OrthographicOffCenter) {
    Mat4 m = filled(7);
    // The scales are 2 over the extent of each axis: 2/800, 2/480 and, with the sign flipped,
    // -2/2048 = -1/1024. The z offset is 0 because near and far lie symmetrically around it.
    Mat4::createOrthographicOffCenter(0, 800, 0, 480, -1024, 1024, &m);
    expectMat(m, {2.0f / 800, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1});

    // The box maps onto the cube from -1 to 1.
    Vec3 p;
    m.transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_LT(p.distance(Vec3(-1, -1, 0)), 1e-6f);
    // The z axis is reversed: z = 1024 ends at -1 and z = -1024 at 1.
    m.transformPoint(Vec3(800, 480, 1024), &p);
    EXPECT_LT(p.distance(Vec3(1, 1, -1)), 1e-6f);
    m.transformPoint(Vec3(400, 240, -1024), &p);
    EXPECT_LT(p.distance(Vec3(0, 0, 1)), 1e-6f);

    // A box off the centre in each axis. For x the extent is 8, which gives the scale 2/8 = 0.25
    // and the offset -(6 - 2)/8 = -0.5; for z, -2/(3 - 1) = -1 and -(3 + 1)/(3 - 1) = -2.
    Mat4::createOrthographicOffCenter(-2, 6, 1, 5, 1, 3, &m);
    expectMat(m, {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -0.5f, -1.5f, -2, 1});
}

TEST(Mat4Test, Perspective) {
    Mat4 m = filled(7);
    // tan 30 = 0.57735027; 1 / tan 30 = 1.7320508.
    Mat4::createPerspective(60, 800.0f / 480.0f, 10, 1000, &m);
    // The angle is the vertical field of view: y is scaled by 1 / tan 30, and x by that divided by
    // the aspect 800/480, which is the factor 0.6. The depth terms are -(1000 + 10)/990 and
    // -2*1000*10/990.
    expectMat(
        m,
        {1.7320508f * 0.6f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, -1010.0f / 990, -1, 0, 0, -20000.0f / 990, 0},
        1e-5f);

    // With 90 degrees tan 45 = 1 leaves x and y unscaled, and the depth terms become -(3 + 1)/2 =
    // -2 and -2*3*1/2 = -3.
    Mat4::createPerspective(90, 1, 1, 3, &m);
    expectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}, 1e-6f);

    // The near plane lands at -1 and the far plane at 1 after the divide by w.
    Vec4 nearPoint(0, 0, -1, 1), farPoint(0, 0, -3, 1);
    // Near: z = -2*-1 - 3 = -1 with w = 1. Far: z = -2*-3 - 3 = 3 with w = 3, so the quotient is
    // 1.
    m.transformVector(&nearPoint);
    m.transformVector(&farPoint);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-6f);
}

TEST(Mat4Test, PerspectiveWithAQuarterTurnMultipleLeavesTheDestinationUntouched) {
    // Half of these angles is a multiple of 90 degrees, where the tangent is zero or has no value
    // and no scale can be formed.
    for (float fov : {180.0f, 0.0f, 360.0f, -180.0f}) {
        Mat4 m = sequenceA();
        Mat4::createPerspective(fov, 1.5f, 1, 100, &m);
        expectSameBits(m, sequenceA());
    }
}

TEST(Mat4Test, LookAt) {
    Mat4 m = filled(7);
    // The eye already looks down -z with y up, so no rotation is left and only the distance of 10
    // appears.
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &m);
    expectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1});

    // From +x towards the origin, with an up vector that is not of unit length: the camera's x axis is -z,
    // its z axis +x.
    Mat4::createLookAt(Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 2, 0), &m);
    expectMat(m, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1}, 1e-6f);
    Vec3 p;
    // The eye itself must land at the origin of camera space.
    m.transformPoint(Vec3(10, 0, 0), &p);
    EXPECT_NEAR(p.distance(Vec3(0, 0, 0)), 0, 1e-6f);
    m.transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_NEAR(p.distance(Vec3(0, 0, -10)), 0, 1e-6f);  // ahead of the eye, down its -z

    // The default camera's view over an 800 x 480 screen.
    Mat4::createLookAt(Vec3(400, 240, 415.69f), Vec3(400, 240, 0), Vec3(0, 1, 0), &m);
    // Looking straight down -z, the view matrix is just the translation by the negated eye
    // position, and it must come out exact.
    expectMat(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -400, -240, -415.69f, 1});
}

TEST(Mat4Test, RotationFromAQuaternionAsItComes) {
    // The sine and cosine of 45 degrees: a quaternion holds half the angle, so (0, 0, r, r) turns
    // by 90 degrees.
    const float r = 0.70710678f;
    Mat4 m = filled(7);
    Mat4::createRotation(Quaternion(0, 0, r, r), &m);  // a quarter turn about z
    expectMat(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
    Vec3 v;
    // Shows the direction of the turn: x goes to y, counterclockwise about z.
    m.transformVector(Vec3(1, 0, 0), &v);
    EXPECT_NEAR(v.distance(Vec3(0, 1, 0)), 0, 1e-6f);

    Mat4::createRotation(Quaternion(1, 0, 0, 0), &m);  // half a turn about x
    expectMat(m, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});

    // Not normalized first: (1, 0, 0, 1) has length sqrt 2 and gives a scaled, sheared matrix.
    Mat4::createRotation(Quaternion(1, 0, 0, 1), &m);
    // Element 5 is 1 - 2*x*x = -1 and element 6 is 2*x*w = 2. With a unit quaternion, x = w = r,
    // they would be 0 and 1.
    expectMat(m, {1, 0, 0, 0, 0, -1, 2, 0, 0, -2, -1, 0, 0, 0, 0, 1});

    // The same rotation as from the axis and the angle.
    Mat4::createRotation(Quaternion(Vec3(0, 0, 1), kPi / 2), &m);
    expectMat(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
}

TEST(Mat4Test, DecomposeSplitsScaleRotationAndTranslation) {
    Vec3 scale, translation;
    // Starts with values no result here has, so the checks on x, y, z and w prove that each was
    // written.
    Quaternion rotation(9, 9, 9, 9);
    // The determinant is negative, so this is a mirroring and no rotation can express it. The sign
    // ends up in the z scale and the rotation stays the identity.
    ASSERT_TRUE(scaling(2, 3, -4).decompose(&scale, &rotation, &translation));
    EXPECT_EQ(scale, Vec3(2, 3, -4));
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.y, 0.0f);
    EXPECT_EQ(rotation.z, 0.0f);
    EXPECT_EQ(rotation.w, 1.0f);
    EXPECT_EQ(translation, Vec3(0, 0, 0));

    // translation(5, 6, 7) * quarter turn about z * scale(2, 3, 4).
    const float r = 0.70710678f;
    Mat4 t, q, m;
    Mat4::createTranslation(5, 6, 7, &t);
    Mat4::createRotation(Quaternion(0, 0, r, r), &q);
    // Read from the right: scale, then turn, then move. decompose() has to split the product in
    // this same order.
    m = t * q * scaling(2, 3, 4);
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    EXPECT_NEAR(scale.distance(Vec3(2, 3, 4)), 0, 1e-5f);
    EXPECT_NEAR(rotation.x, 0, 1e-6f);
    EXPECT_NEAR(rotation.y, 0, 1e-6f);
    EXPECT_NEAR(rotation.z, r, 1e-6f);
    EXPECT_NEAR(rotation.w, r, 1e-6f);
    // Exact, because neither the turn nor the scale touches the translation column.
    EXPECT_EQ(translation, Vec3(5, 6, 7));

    Quaternion only;
    // getRotation() must agree with the rotation that decompose() gives, with the scale taken out
    // here too.
    ASSERT_TRUE(m.getRotation(&only));
    EXPECT_NEAR(only.z, r, 1e-6f);
    EXPECT_NEAR(only.w, r, 1e-6f);
}

TEST(Mat4Test, DecomposeHalfTurnsThroughEachBranch) {
    // Half turns about a unit axis n: the matrix is 2nn' - I, its trace -1, and the quaternion (n, 0).
    struct Case {
        const char* what;
        // In column order. For n = (2, 1, 0) / sqrt 5 the first elements are 2*4/5 - 1 = 0.6 and
        // 2*2*1/5 = 0.8.
        float m[16];
        float x, y, z, w;
    };
    const float h = 0.70710678f;
    // With w = 0 the quaternion cannot be recovered by dividing by w, so it has to come from the
    // largest diagonal element. The rows reach x, y and z in turn, including ties between two of
    // them.
    const Case cases[] = {
        {"about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 1, 0, 0, 0},
        {"about y", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 0, 1, 0, 0},
        {"about z", {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, 0, 1, 0},
        // n = (2, 1, 0) / sqrt 5: x dominates the diagonal.
        {"about (2,1,0)",
         {0.6f, 0.8f, 0, 0, 0.8f, -0.6f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1},
         0.89442719f,
         0.44721360f,
         0,
         0},
        // n = (0, 2, 1) / sqrt 5: y dominates the diagonal.
        {"about (0,2,1)",
         {-1, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, 0.8f, -0.6f, 0, 0, 0, 0, 1},
         0,
         0.89442719f,
         0.44721360f,
         0},
        // n = (1, 1, 0) / sqrt 2: y is reached after x ties with it.
        {"about (1,1,0)", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, h, h, 0, 0},
        // n = (0, 1, 1) / sqrt 2 and (1, 0, 1) / sqrt 2: ties fall through to z.
        {"about (0,1,1)", {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, h, h, 0},
        {"about (1,0,1)", {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, h, 0, h, 0},
    };
    for (const Case& c : cases) {
        Quaternion q;
        ASSERT_TRUE(fromColumns(c.m).getRotation(&q)) << c.what;
        // The signs are checked as well: q and -q describe the same rotation, but the nonzero
        // parts are expected to be positive here.
        EXPECT_NEAR(q.x, c.x, 1e-6f) << c.what;
        EXPECT_NEAR(q.y, c.y, 1e-6f) << c.what;
        EXPECT_NEAR(q.z, c.z, 1e-6f) << c.what;
        EXPECT_NEAR(q.w, c.w, 1e-6f) << c.what;
    }
}

TEST(Mat4Test, DecomposeWithAZeroScaleCannotGiveARotation) {
    // The zero scale wipes out the y column, so there is no direction left to derive a rotation
    // from.
    const Mat4 flat = scaling(2, 0, 3);
    Quaternion q(9, 9, 9, 9);
    Vec3 scale, translation(1, 1, 1);
    EXPECT_FALSE(flat.decompose(&scale, &q, &translation));
    // The rotation output is untouched on failure, while scale and translation are still written,
    // even though the call returns false.
    EXPECT_EQ(q.x, 9.0f);
    EXPECT_EQ(q.w, 9.0f);
    EXPECT_EQ(scale, Vec3(2, 0, 3));
    EXPECT_EQ(translation, Vec3(0, 0, 0));

    // Without a rotation output the same matrix decomposes.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));
    EXPECT_EQ(scale, Vec3(2, 0, 3));
    // Each output is optional by passing null, and the zero scale matters only when a rotation is
    // asked for.
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &translation));
    EXPECT_FALSE(flat.getRotation(&q));
}

TEST(Mat4Test, TransformsDirectionsPointsAndVectors) {
    Mat4 t;
    Mat4::createTranslation(5, 6, 7, &t);
    Vec3 v;
    t.transformVector(Vec3(1, 2, 3), &v);
    EXPECT_EQ(v, Vec3(1, 2, 3));  // a direction ignores the translation
    t.transformPoint(Vec3(1, 2, 3), &v);
    EXPECT_EQ(v, Vec3(6, 8, 10));
    // The fourth number is w, which multiplies the translation: 1 + 2*5 = 11, 2 + 2*6 = 14, 3 +
    // 2*7 = 17.
    t.transformVector(1, 2, 3, 2, &v);
    EXPECT_EQ(v, Vec3(11, 14, 17));
    v = Vec3(1, 2, 3);
    t.transformPoint(&v);  // in place
    EXPECT_EQ(v, Vec3(6, 8, 10));
    // The result adds the offset once more to (6, 8, 10), giving (11, 14, 17).
    t.transformVector(v.x, v.y, v.z, 1, &v);  // the destination feeds the source
    EXPECT_EQ(v, Vec3(11, 14, 17));

    const Mat4 general = fromColumns({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 1, 5, -2, 3, 1});
    Vec4 out;
    // Each result is a row times the vector: x = 2*1 + 1*2 + 0*3 + 5*4 = 24 and w = 0*1 + 0*2 +
    // 1*3 + 1*4 = 7.
    general.transformVector(Vec4(1, 2, 3, 4), &out);
    EXPECT_EQ(out.x, 24.0f);
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.z, 25.0f);
    EXPECT_EQ(out.w, 7.0f);
    Vec4 inPlace(1, 2, 3, 4);
    // Source and destination are the same vector, so all four inputs must be read before the first
    // result is stored.
    general.transformVector(&inPlace);
    EXPECT_EQ(inPlace.x, 24.0f);
    EXPECT_EQ(inPlace.y, 1.0f);
    EXPECT_EQ(inPlace.z, 25.0f);
    EXPECT_EQ(inPlace.w, 7.0f);
}

}  // namespace
