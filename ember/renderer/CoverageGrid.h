#pragma once

#include <cstdint>
#include <vector>

namespace ember {

// The parts of a viewport that something drawn later is certain to paint over with opaque texels, in
// square cells of CELL pixels, one bit each. Pixel rectangles are in viewport pixels and may reach
// outside it; nothing is ever drawn outside, so those pixels count as painted over.
class CoverageGrid {
public:
    static constexpr int CELL = 2;

    // Forgets all coverage and takes the viewport's size in pixels (none when not positive).
    void reset(int width, int height);
    // Forgets all coverage, keeping the size.
    void clear();

    // Whether every pixel of [x0, x1) x [y0, y1) inside the viewport lies in a covered cell; true when
    // none does.
    bool isCovered(int x0, int y0, int x1, int y1) const;
    // Covers the cells whose pixels inside the viewport all lie in [x0, x1) x [y0, y1).
    void cover(int x0, int y0, int x1, int y1);

private:
    // Whether bits first..last (inclusive) of the row are all set.
    bool rowCovered(const uint64_t* row, int first, int last) const;

    int _width = 0;
    int _height = 0;
    int _columns = 0;
    int _rows = 0;
    int _wordsPerRow = 0;
    // The rows with a bit set: [_dirtyLow, _dirtyHigh).
    int _dirtyLow = 0;
    int _dirtyHigh = 0;
    std::vector<uint64_t> _bits;
};

}  // namespace ember
