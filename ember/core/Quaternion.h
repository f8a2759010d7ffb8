#pragma once

#include "ember/core/Vec3.h"

namespace ember {

// A rotation as x, y, z (the vector part) and w (the scalar part).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // The rotation by angle radians about axis (which need not be of unit length).
    Quaternion(const Vec3& axis, float angle);

    // Scales to unit length; one already of length 1, or shorter than 1e-6, is left as it is.
    void normalize();
};

}  // namespace ember
