#pragma once

#include <cfloat>
#include <cmath>

namespace ember {

// A 2-D point or direction of 32-bit floats.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    static const Vec2 ZERO;

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    constexpr Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    // Exact comparison; use equals() for a tolerant one.
    constexpr bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vec2& v) const { return !(*this == v); }

    constexpr float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    constexpr float distanceSquared(const Vec2& v) const { return (*this - v).lengthSquared(); }
    float distance(const Vec2& v) const { return std::sqrt(distanceSquared(v)); }

    // Both components closer than the float epsilon (strictly).
    bool equals(const Vec2& v) const {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }

    // This point rotated about pivot by angle radians, counter-clockwise.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Intersects the lines through A-B and C-D. On a hit, *S receives the parameter along A-B and *T
    // along C-D (either may be null). Degenerate or parallel lines give false and touch neither.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);
};

constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};

}  // namespace ember
