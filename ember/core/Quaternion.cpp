/*
 * Builds a rotation from an axis and an angle, and rescales quaternions to unit length.
 */
#include "ember/core/Quaternion.h"

#include <cmath>

namespace ember {

Quaternion::Quaternion(const Vec3& axis, float angle) {
    // A quarter turn about z gives z and w of about 0.7071.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    Vec3 n = axis;
    n.normalize();
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = std::cos(half);
}

void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) return;
    n = std::sqrt(n);
    if (n < 0.000001f) return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

}  // namespace ember
