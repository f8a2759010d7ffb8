/*
 * Provides inline float arithmetic for 3-D vectors. The operators return new vectors, the compound
 * forms and normalize change the vector in place, and the static cross and subtract write through
 * a pointer that must not be null. Length and distance are built on their squared forms, which
 * avoid the square root when only a comparison is needed.
 */
#pragma once

#include <cmath>

namespace ember {

// A 3-D point or direction of 32-bit floats.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    // Only declared here, because the type is still incomplete inside its own body; the definition
    // follows the struct.
    static const Vec3 ZERO;

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    constexpr Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Exact comparison.
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    // A vector with a NaN component is unequal even to itself.
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    constexpr float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static constexpr float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    constexpr float distanceSquared(const Vec3& v) const { return (*this - v).lengthSquared(); }
    float distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }

    // The x axis crossed with the y axis gives (0, 0, 1); swapping a and b flips the sign.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        // Through temporaries: dst may be a or b.
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        dst->x = cx;
        dst->y = cy;
        dst->z = cz;
    }
    // Needs no temporaries even when dst is a or b, as each component depends only on its own
    // counterpart.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
    }

    // Scales to unit length; a vector already of length 1, or too short to divide by, is left as it is.
    void normalize() {
        float n = x * x + y * y + z * z;
        if (n == 1.0f) return;
        n = std::sqrt(n);
        // Also catches components around 1e-23, whose squares become 0 in a float. Otherwise (3,
        // 0, 4) has length 5 and becomes (0.6, 0, 0.8).
        if (n < 2e-37f) return;
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
    }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

// Being inline, the constant is one object however many sources include the header.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};

}  // namespace ember
