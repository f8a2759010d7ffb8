#pragma once

namespace ember {

// A homogeneous 4-D vector of 32-bit floats.
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }
};

}  // namespace ember
