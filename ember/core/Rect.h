/*
 * Holds a rectangle as an origin and a size and computes its edges on each call, so a change to
 * either member moves them at once. Negative sizes are kept as given: x 10 with width -5 has a
 * maximum x of 5, below its minimum, and contains no point.
 */
#pragma once

#include <cfloat>
#include <cmath>

#include "ember/core/Size.h"
#include "ember/core/Vec2.h"

namespace ember {

// An axis-aligned rectangle from origin to origin + size (y grows upwards).
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    // Defined after the struct, because the type is incomplete until its closing brace.
    static const Rect ZERO;

    void setRect(float x, float y, float width, float height) {
        origin.x = x;
        origin.y = y;
        size.width = width;
        size.height = height;
    }

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& other) const {
        // The tolerance is absolute, so two widths of 1 or more match only when identical.
        return origin.equals(other.origin) && std::fabs(size.width - other.size.width) < FLT_EPSILON &&
               std::fabs(size.height - other.size.height) < FLT_EPSILON;
    }

    // All four edges belong to the rectangle.
    constexpr bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace ember
