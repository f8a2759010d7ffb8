#pragma once

#include "ember/core/Vec3.h"

namespace ember {

class Node;

// What the turning actions share: the angles they start from and how they apply one.
namespace rotation {

// The node's rotation: about the three axes when three-dimensional, else the X and Y skew
// rotations (Z 0).
Vec3 startAngle(const Node* target, bool is3D);
// Sets the angle the same three ways: about three axes; as one rotation when both skews agree; or as
// two skew rotations.
void apply(Node* target, bool is3D, const Vec3& start, const Vec3& difference, float t);

}  // namespace rotation
}  // namespace ember
