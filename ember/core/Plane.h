#pragma once

#include "ember/core/Vec3.h"

namespace ember {

// A plane by its normal and its distance from the origin along it.
struct Plane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;

    constexpr Plane() = default;
};

}  // namespace ember
