#pragma once

namespace ember {

// Where text sits across the box it is laid out in.
enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

// Where text sits down the box it is laid out in.
enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

}  // namespace ember
