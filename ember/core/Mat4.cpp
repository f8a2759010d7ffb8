/*
 * Builds camera and projection matrices, and takes matrices apart by inverting them or splitting
 * them into scale, rotation and translation. The builders write straight into the matrix the
 * caller passes. The determinant and the inverse share one set of 2x2 minors, and decompose uses
 * the determinant's sign to detect mirroring. Indexing is column-major, so consecutive array
 * elements run down a column.
 */
#include "ember/core/Mat4.h"

#include <cmath>

namespace ember {

// Maps world space into the camera's frame, with the eye at the origin looking down negative z.
// The camera axes become the rows of the rotation part. An eye at (0, 0, 10) looking at the origin
// with up (0, 1, 0) gives m[14] = -10, so the target lands at z = -10. A usable result needs eye
// and target to differ and up not to be parallel to the view direction.
void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upv = up;
    upv.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

// The field of view is the vertical angle in degrees. With 60 and an aspect ratio of 2, factor is
// 1 / tan(30 degrees), about 1.732, so m[5] is 1.732 and m[0] is 0.866.
void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst) {
    // Half the field of view in radians, in single precision.
    const float theta = fieldOfView * 0.017453292f * 0.5f;
    // The tangent is zero or unbounded there.
    if (std::fabs(std::fmod(static_cast<double>(theta), 1.5707963705062866)) < 1e-6) return;

    const float divisor = std::tan(theta);
    const float factor = 1.0f / divisor;
    const float f = 1.0f / (zFarPlane - zNearPlane);
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -(zNearPlane + zFarPlane) * f;
    // Puts -z into w, so the later divide by w shrinks distant points; z = -zNearPlane ends at
    // depth -1 and z = -zFarPlane at 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * f;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    // Moves the centre of the box to zero: with left 0 and right 800, m[0] is 0.0025 and m[12] is
    // -1, so x = 0 maps to -1 and x = 800 to 1.
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

namespace {

// The 2x2 minors of the first two columns (a) and of the last two (b), by pairs of rows.
struct Minors {
    // The row pairs run 01, 02, 03, 12, 13, 23 in both sets, so the a and b minors whose indices
    // add up to 5 cover complementary rows.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

}  // namespace

float Mat4::determinant() const {
    return Minors(m).determinant();
}

bool Mat4::inverse() {
    const Minors k(m);
    const float det = k.determinant();
    if (std::fabs(det) <= 2e-37f) return false;

    // The adjugate is built in a separate matrix because its entries read m up to the last one.
    Mat4 adj;
    float* r = adj.m;
    r[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    r[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    r[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    r[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    r[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    r[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    r[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    r[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    r[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    r[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    r[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    r[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    r[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    r[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    r[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    r[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    multiply(adj, 1.0f / det, this);
    return true;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        translation->x = m[12];
        translation->y = m[13];
        translation->z = m[14];
    }
    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float sx = xaxis.length();
    const float sy = yaxis.length();
    float sz = zaxis.length();
    // A mirrored matrix: the flip goes on the z axis.
    if (determinant() < 0.0f) sz = -sz;

    if (scale) {
        scale->x = sx;
        scale->y = sy;
        scale->z = sz;
    }
    if (!rotation) return true;

    constexpr float kTiny = 2e-37f;
    if (sx < kTiny || sy < kTiny || std::fabs(sz) < kTiny) return false;

    xaxis /= sx;
    yaxis /= sy;
    // A negative sz turns the mirrored axis back, since a quaternion cannot express a reflection.
    zaxis /= sz;

    // For a rotation this equals 4 * w * w. The identity gives 4, so s is 0.25 and w is 1. Near a
    // half turn it approaches zero and dividing by it would lose precision, so the other branches
    // start from the largest of x, y and z.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > 1e-6f) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // For a half turn about x the diagonal is 1, -1, -1: the root is 2, s is 0.25 and x
        // becomes 1.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

}  // namespace ember
