#pragma once

#include <string>

namespace ember::test {

// The smallest box holding every pixel whose alpha is above `threshold`, in pixels of an RGBA
// bitmap with rows from the top; right and bottom are exclusive. Empty when no pixel qualifies.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

InkBox inkBox(const unsigned char* rgba, int width, int height, int threshold = 0);

// Writes an RGBA bitmap (rows from the top) to the build tree's test output folder as a PNG; returns
// its path.
std::string saveBitmapPNG(const std::string& name, const unsigned char* rgba, int width, int height);

}  // namespace ember::test
