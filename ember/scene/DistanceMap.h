#pragma once

#include <vector>

namespace ember {

// Signed distance maps of coverage bitmaps, for labels that scale their glyphs smoothly: the glyph
// edge maps to 128, and every pixel of distance moves the value by 16 (down outside, up inside).
class DistanceMap {
public:
    // Pixels added on each side of the bitmap.
    static constexpr int Spread = 3;

    // The (width + 2 * Spread) x (height + 2 * Spread) map of a width x height 8-bit coverage bitmap.
    // Empty for an empty bitmap.
    static std::vector<unsigned char> make(const unsigned char* coverage, int width, int height);

    // The distance, in pixels, from every pixel of a coverage image (0..1) to the nearest edge; 0 for
    // covered pixels. An anti-aliased Euclidean transform: partly covered pixels place the edge inside
    // themselves along their gradient.
    static std::vector<double> transform(const std::vector<double>& image, int width, int height);
};

}  // namespace ember
