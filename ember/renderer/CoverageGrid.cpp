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
    _dirtyLow = 0;
    _dirtyHigh = _rows;
    clear();
}

void CoverageGrid::clear() {
    if (_dirtyHigh > _dirtyLow) {
        std::memset(_bits.data() + static_cast<size_t>(_dirtyLow) * static_cast<size_t>(_wordsPerRow), 0,
                    sizeof(uint64_t) * static_cast<size_t>(_dirtyHigh - _dirtyLow) * static_cast<size_t>(_wordsPerRow));
    }
    _dirtyLow = _rows;
    _dirtyHigh = 0;
}

bool CoverageGrid::rowCovered(const uint64_t* row, int first, int last) const {
    const int firstWord = first >> 6, lastWord = last >> 6;
    const uint64_t headMask = ~uint64_t{0} << (first & 63);
    const uint64_t tailMask = ~uint64_t{0} >> (63 - (last & 63));
    if (firstWord == lastWord) {
        const uint64_t mask = headMask & tailMask;
        return (row[firstWord] & mask) == mask;
    }
    if ((row[firstWord] & headMask) != headMask) return false;
    for (int w = firstWord + 1; w < lastWord; ++w)
        if (row[w] != ~uint64_t{0}) return false;
    return (row[lastWord] & tailMask) == tailMask;
}

bool CoverageGrid::isCovered(int x0, int y0, int x1, int y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, _width);
    y1 = std::min(y1, _height);
    if (x1 <= x0 || y1 <= y0) return true;
    const int firstRow = y0 / CELL, lastRow = (y1 - 1) / CELL;
    if (firstRow < _dirtyLow || lastRow >= _dirtyHigh) return false;
    const int first = x0 / CELL, last = (x1 - 1) / CELL;
    for (int r = firstRow; r <= lastRow; ++r)
        if (!rowCovered(_bits.data() + static_cast<size_t>(r) * static_cast<size_t>(_wordsPerRow), first, last))
            return false;
    return true;
}

void CoverageGrid::cover(int x0, int y0, int x1, int y1) {
    // A cell cut by the viewport's edge has only its pixels inside to cover.
    const int first = std::max(x0, 0) + CELL - 1, firstRowPixel = std::max(y0, 0) + CELL - 1;
    const int columnEnd = x1 >= _width ? _columns : std::max(x1, 0) / CELL;
    const int rowEnd = y1 >= _height ? _rows : std::max(y1, 0) / CELL;
    const int column = first / CELL, row = firstRowPixel / CELL;
    if (columnEnd <= column || rowEnd <= row) return;
    const int firstWord = column >> 6, lastWord = (columnEnd - 1) >> 6;
    const uint64_t headMask = ~uint64_t{0} << (column & 63);
    const uint64_t tailMask = ~uint64_t{0} >> (63 - ((columnEnd - 1) & 63));
    for (int r = row; r < rowEnd; ++r) {
        uint64_t* bits = _bits.data() + static_cast<size_t>(r) * static_cast<size_t>(_wordsPerRow);
        if (firstWord == lastWord) {
            bits[firstWord] |= headMask & tailMask;
            continue;
        }
        bits[firstWord] |= headMask;
        for (int w = firstWord + 1; w < lastWord; ++w) bits[w] = ~uint64_t{0};
        bits[lastWord] |= tailMask;
    }
    _dirtyLow = std::min(_dirtyLow, row);
    _dirtyHigh = std::max(_dirtyHigh, rowEnd);
}

}  // namespace ember
