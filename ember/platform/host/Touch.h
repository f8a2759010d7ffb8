#pragma once

#include <cstdint>

namespace ember::host {

class View;

// One finger on the screen while it is down: the same record (same id) from its start to its end.
struct Touch {
    enum class Phase { BEGAN, MOVED, ENDED, CANCELLED };

    intptr_t id = 0;
    Phase phase = Phase::BEGAN;
    // On the screen, in points.
    float x = 0.0f;
    float y = 0.0f;
    // The view it started on, which receives all of it.
    View* view = nullptr;
};

}  // namespace ember::host
