#pragma once

#include <cstring>

#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
#include <xmmintrin.h>
#endif

#include "ember/core/Quaternion.h"
#include "ember/core/Vec3.h"
#include "ember/core/Vec4.h"

namespace ember {

// A 4x4 matrix of 32-bit floats in column-major order: row r, column c is m[c * 4 + r] and the
// translation is m[12], m[13], m[14]. Matrices multiply column vectors from the left.
struct Mat4 {
    float m[16];

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    static const Mat4 IDENTITY;

    // Constructors writing *dst.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    // Leaves *dst untouched when half the field of view is a multiple of a right angle.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    // The quaternion is taken as it is, not normalized.
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    // dst = m1 * m2; dst may be m1 or m2.
    static inline void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // dst = m * scalar, element by element; dst may be &m.
    static inline void multiply(const Mat4& m, float scalar, Mat4* dst);
    void multiply(const Mat4& mat) { multiply(*this, mat, this); }
    void multiply(float scalar) { multiply(*this, scalar, this); }
    Mat4 operator*(const Mat4& mat) const {
        Mat4 r;
        multiply(*this, mat, &r);
        return r;
    }

    // this = this * translation(x, y, z).
    inline void translate(float x, float y, float z);
    inline void transpose();

    float determinant() const;
    // Replaces this by its inverse; a singular matrix (|determinant| <= 2e-37) is left as it is and
    // gives false.
    bool inverse();
    // A copy, inverted; an uninvertible matrix comes back unchanged.
    Mat4 getInversed() const {
        Mat4 r = *this;
        r.inverse();
        return r;
    }

    // Splits into scale, rotation and translation; each output is optional. False when a rotation is
    // asked for and an axis has (nearly) zero scale; the rotation is then not written.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }

    // dst = the first three rows of this * (x, y, z, w).
    inline void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // A direction: the translation does not apply.
    void transformVector(const Vec3& v, Vec3* dst) const { transformVector(v.x, v.y, v.z, 0.0f, dst); }
    inline void transformVector(const Vec4& v, Vec4* dst) const;
    void transformVector(Vec4* v) const { transformVector(*v, v); }
    // A point: the translation applies (w = 1).
    void transformPoint(const Vec3& p, Vec3* dst) const { transformVector(p.x, p.y, p.z, 1.0f, dst); }
    void transformPoint(Vec3* p) const { transformVector(p->x, p->y, p->z, 1.0f, p); }
};

inline constexpr Mat4 Mat4::IDENTITY{};

// Every element (r, c) of a product is m1(r,0)*m2(0,c) + m1(r,1)*m2(1,c) + m1(r,2)*m2(2,c) + m1(r,3)*m2(3,c),
// summed in that order, so the vector and the plain paths give the same bits.
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)

inline void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    const __m128 c0 = _mm_loadu_ps(m1.m);
    const __m128 c1 = _mm_loadu_ps(m1.m + 4);
    const __m128 c2 = _mm_loadu_ps(m1.m + 8);
    const __m128 c3 = _mm_loadu_ps(m1.m + 12);
    __m128 r[4];
    for (int c = 0; c < 4; ++c) {
        const float* b = m2.m + c * 4;
        __m128 s = _mm_mul_ps(c0, _mm_set1_ps(b[0]));
        s = _mm_add_ps(s, _mm_mul_ps(c1, _mm_set1_ps(b[1])));
        s = _mm_add_ps(s, _mm_mul_ps(c2, _mm_set1_ps(b[2])));
        r[c] = _mm_add_ps(s, _mm_mul_ps(c3, _mm_set1_ps(b[3])));
    }
    // Stored only once every column is formed: dst may alias either operand.
    _mm_storeu_ps(dst->m, r[0]);
    _mm_storeu_ps(dst->m + 4, r[1]);
    _mm_storeu_ps(dst->m + 8, r[2]);
    _mm_storeu_ps(dst->m + 12, r[3]);
}

inline void Mat4::multiply(const Mat4& m, float scalar, Mat4* dst) {
    const __m128 s = _mm_set1_ps(scalar);
    for (int i = 0; i < 16; i += 4) _mm_storeu_ps(dst->m + i, _mm_mul_ps(_mm_loadu_ps(m.m + i), s));
}

static_assert(sizeof(Vec4) == 4 * sizeof(float), "a Vec4 is stored as one vector");

inline void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    __m128 s = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(v.x));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(v.y)));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(v.z)));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(v.w)));
    _mm_storeu_ps(&dst->x, s);
}

inline void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    __m128 s = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y)));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z)));
    s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(w)));
    float r[4];
    _mm_storeu_ps(r, s);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
}

inline void Mat4::transpose() {
    __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
           c3 = _mm_loadu_ps(m + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(m, c0);
    _mm_storeu_ps(m + 4, c1);
    _mm_storeu_ps(m + 8, c2);
    _mm_storeu_ps(m + 12, c3);
}

#else

inline void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        const float* b = m2.m + c * 4;
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] =
                m1.m[row] * b[0] + m1.m[4 + row] * b[1] + m1.m[8 + row] * b[2] + m1.m[12 + row] * b[3];
    }
    // Stored only once every element is formed: dst may alias either operand.
    std::memcpy(dst->m, r, sizeof(r));
}

inline void Mat4::multiply(const Mat4& m, float scalar, Mat4* dst) {
    for (int i = 0; i < 16; ++i) dst->m[i] = m.m[i] * scalar;
}

inline void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z + m[12 + row] * v.w;
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
    dst->w = r[3];
}

inline void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // Through temporaries: dst may be the source of x, y, z.
    const float rx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float ry = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float rz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
}

inline void Mat4::transpose() {
    const float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                         m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    std::memcpy(m, t, sizeof(t));
}

#endif

inline void Mat4::translate(float x, float y, float z) {
    // The last column of this * translation; the other three are unchanged.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

inline void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
    const float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
    const float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;
    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;
    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;
    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

inline void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

}  // namespace ember
