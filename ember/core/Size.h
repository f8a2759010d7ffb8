#pragma once

#include <cfloat>
#include <cmath>

namespace ember {

// A width and a height in 32-bit floats.
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    static const Size ZERO;

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    constexpr Size operator/(float s) const { return Size(width / s, height / s); }

    // Both dimensions closer than the float epsilon (strictly).
    bool equals(const Size& other) const {
        return std::fabs(width - other.width) < FLT_EPSILON && std::fabs(height - other.height) < FLT_EPSILON;
    }
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace ember
