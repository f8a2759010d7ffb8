#pragma once

#include <vector>

#include "ember/core/Vec3.h"

namespace ember {

class Physics3DObject;

// One contact between two physics objects.
struct Physics3DContactPoint {
    Vec3 localPositionOnA;
    Vec3 worldPositionOnA;
    Vec3 localPositionOnB;
    Vec3 worldPositionOnB;
    Vec3 worldNormalOnB;
};

// What a collision callback is told: the two objects (each kept alive while the callbacks run) and
// every contact point of their manifold.
struct Physics3DCollision {
    Physics3DObject* objectA = nullptr;
    Physics3DObject* objectB = nullptr;
    std::vector<Physics3DContactPoint> contactPoints;
};

}  // namespace ember
