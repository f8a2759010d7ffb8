#pragma once

#include <string>
#include <vector>

#include "ember/core/Rect.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"

namespace ember {

// Geometry text as property lists write it: {x,y}, {w,h} and {{x,y},{w,h}}. Numbers are read with
// atofTrimmed (at most seven digits after the point); spaces before a number are skipped.

// The two pieces between the first "{" and the first "}", split at ",". True with exactly two
// non-empty pieces in `out`; otherwise false with `out` empty.
bool splitBracedPair(const std::string& text, std::vector<std::string>& out);

// {x,y}; (0, 0) when the text has another form.
Vec2 vec2FromString(const std::string& text);
// {w,h}; (0, 0) when the text has another form.
Size sizeFromString(const std::string& text);
// {{x,y},{w,h}}; the zero rectangle when the text has another form.
Rect rectFromString(const std::string& text);

}  // namespace ember
