/*
 * Reads a node's start angle and sets start plus difference times t, in the form chosen by is3D,
 * which must be the same for both calls.
 */
#include "ember/scene/RotationSupport.h"

#include "ember/scene/Node.h"

namespace ember::rotation {

Vec3 startAngle(const Node* target, bool is3D) {
    if (is3D) return target->getRotation3D();
    return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

void apply(Node* target, bool is3D, const Vec3& start, const Vec3& difference, float t) {
    if (is3D) {
        target->setRotation3D(
            Vec3(start.x + difference.x * t, start.y + difference.y * t, start.z + difference.z * t));
    } else if (start.x == start.y && difference.x == difference.y) {
        // Equal starts and equal differences keep X and Y equal at every t, so X stands for both.
        target->setRotation(start.x + difference.x * t);
    } else {
        target->setRotationSkewX(start.x + difference.x * t);
        target->setRotationSkewY(start.y + difference.y * t);
    }
}

}  // namespace ember::rotation
