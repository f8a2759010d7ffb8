#pragma once

namespace ember {

// Where text sits across the width it is given.
enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };

// Where text sits down the height it is given.
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

}  // namespace ember
