#pragma once

#include "ember/core/Plane.h"

namespace ember {

// The six clipping planes of a camera's view volume.
struct Frustum {
    Plane planes[6];
    bool clipZ = true;
};

}  // namespace ember
