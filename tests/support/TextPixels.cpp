/*
 * Measures where an RGBA bitmap has visible pixels and saves such bitmaps as PNG files for
 * viewing. Both functions expect tightly packed rows of width * 4 bytes.
 */
#include "tests/support/TextPixels.h"

#include <sys/stat.h>

#include <algorithm>

#include "tests/support/PngFile.h"

namespace ember::test {

InkBox inkBox(const unsigned char* rgba, int width, int height, int threshold) {
    // Starts inside out, so the first qualifying pixel sets all four edges: a lone pixel at (3, 5)
    // gives 3, 5, 4, 6.
    InkBox box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] <= threshold) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    // With no qualifying pixel the box is still inside out; zeros keep width() and height() from
    // going negative.
    return box.empty() ? InkBox{} : box;
}

std::string saveBitmapPNG(const std::string& name, const unsigned char* rgba, int width, int height) {
    const std::string folder = std::string(EMBER_BINARY_DIR) + "/test-output";
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name + ".png";
    PngImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    writePng(path, image);
    return path;
}

}  // namespace ember::test
