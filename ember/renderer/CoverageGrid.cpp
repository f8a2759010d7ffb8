/*
 * Keeps one bit per cell for what is painted over, so that a rectangle is tested or marked by
 * whole words. A size comes first through reset; cover then widens the range of rows that may hold
 * bits, isCovered answers from that range, and clear wipes just those rows.
 */
#include "ember/renderer/CoverageGrid.h"

#include <algorithm>
#include <cstring>

namespace ember {

void CoverageGrid::reset(int width, int height) {
    if (std::max(width, 0) == _width && std::max(height, 0) == _height) {
        clear();
        return;
    }
    _width = std::max(width, 0);
    _height = std::max(height, 0);
    _columns = (_width + CELL - 1) / CELL;
    _rows = (_height + CELL - 1) / CELL;
    _wordsPerRow = (_columns + 63) / 64;
    const size_t words = static_cast<size_t>(_wordsPerRow) * static_cast<size_t>(_rows);
    // Grows once for the largest viewport, then only clears.
    if (_bits.size() < words) _bits.resize(words);
    // The word layout depends on the size, so old bits mean nothing now: marking all rows dirty
    // makes clear wipe the whole new layout.
    _dirtyLow = 0;
    _dirtyHigh = _rows;
    clear();
}

void CoverageGrid::clear() {
    if (_dirtyHigh > _dirtyLow) {
        for (int w = 0; w < _wordsPerRow; ++w)
            std::memset(column(w) + _dirtyLow, 0, sizeof(uint64_t) * static_cast<size_t>(_dirtyHigh - _dirtyLow));
    }
    _dirtyLow = _rows;
    _dirtyHigh = 0;
}

// The first word counts only from head and the last only up to tail; the words between must be
// full.
bool CoverageGrid::coveredAcross(const uint64_t* words, int rows, unsigned firstWord, unsigned lastWord,
                                 uint64_t head, uint64_t tail) const {
    if ((setInAll(words, rows) & head) != head) return false;
    for (unsigned w = firstWord + 1; w < lastWord; ++w)
        if (setInAll(words + static_cast<size_t>(w - firstWord) * static_cast<size_t>(_rows), rows) != ~uint64_t{0})
            return false;
    return (setInAll(words + static_cast<size_t>(lastWord - firstWord) * static_cast<size_t>(_rows), rows) & tail) ==
           tail;
}

void CoverageGrid::cover(int x0, int y0, int x1, int y1) {
    // A cell cut by the viewport's edge has only its pixels inside to cover.
    const int first = std::max(x0, 0) + CELL - 1, firstRowPixel = std::max(y0, 0) + CELL - 1;
    // Starts round up and ends round down, except at the edge: in a width of 5, pixels 1 to 4
    // cover cells 1 and 2.
    const int columnEnd = x1 >= _width ? _columns : std::max(x1, 0) / CELL;
    const int rowEnd = y1 >= _height ? _rows : std::max(y1, 0) / CELL;
    const int columnStart = first / CELL, row = firstRowPixel / CELL;
    if (columnEnd <= columnStart || rowEnd <= row) return;
    const int firstWord = columnStart >> 6, lastWord = (columnEnd - 1) >> 6;
    for (int w = firstWord; w <= lastWord; ++w) {
        uint64_t mask = ~uint64_t{0};
        if (w == firstWord) mask &= ~uint64_t{0} << (columnStart & 63);
        // Keeps the bits up to the last cell; for cells 1 and 2 the two masks leave binary 110.
        if (w == lastWord) mask &= ~uint64_t{0} >> (63 - ((columnEnd - 1) & 63));
        uint64_t* bits = column(w);
        for (int r = row; r < rowEnd; ++r) bits[r] |= mask;
    }
    _dirtyLow = std::min(_dirtyLow, row);
    _dirtyHigh = std::max(_dirtyHigh, rowEnd);
}

}  // namespace ember
