#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__) && !defined(EMBER_NO_SIMD)
#include <emmintrin.h>
#endif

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
    // none does. (Asked for every sprite of a frame: kept inline.)
    bool isCovered(int x0, int y0, int x1, int y1) const {
        x0 = x0 > 0 ? x0 : 0;
        y0 = y0 > 0 ? y0 : 0;
        x1 = x1 < _width ? x1 : _width;
        y1 = y1 < _height ? y1 : _height;
        if (x1 <= x0 || y1 <= y0) return true;
        // Non-negative from here: cells by shifts.
        const unsigned firstRow = static_cast<unsigned>(y0) / CELL, lastRow = static_cast<unsigned>(y1 - 1) / CELL;
        if (firstRow < static_cast<unsigned>(_dirtyLow) || lastRow >= static_cast<unsigned>(_dirtyHigh)) return false;
        const unsigned first = static_cast<unsigned>(x0) / CELL, last = static_cast<unsigned>(x1 - 1) / CELL;
        const unsigned firstWord = first / 64, lastWord = last / 64;
        const int rows = static_cast<int>(lastRow - firstRow) + 1;
        const uint64_t head = ~uint64_t{0} << (first % 64), tail = ~uint64_t{0} >> (63 - last % 64);
        const uint64_t* words = column(static_cast<int>(firstWord)) + firstRow;
        if (firstWord == lastWord) return (setInAll(words, rows) & (head & tail)) == (head & tail);
        return coveredAcross(words, rows, firstWord, lastWord, head, tail);
    }
    // Covers the cells whose pixels inside the viewport all lie in [x0, x1) x [y0, y1).
    void cover(int x0, int y0, int x1, int y1);

private:
    // The bits set in all count words.
    static uint64_t setInAll(const uint64_t* words, int count) {
        int i = 0;
#if defined(__SSE2__) && !defined(EMBER_NO_SIMD)
        // Two words a lane pair, four a step.
        __m128i a = _mm_set1_epi32(-1), b = a;
        for (; i + 4 <= count; i += 4) {
            a = _mm_and_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)));
            b = _mm_and_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 2)));
        }
        a = _mm_and_si128(a, b);
        uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), a);
        uint64_t all = halves[0] & halves[1];
#else
        uint64_t all = ~uint64_t{0};
#endif
        for (; i < count; ++i) all &= words[i];
        return all;
    }
    // isCovered over more than one column of words, words being the first column's first row.
    bool coveredAcross(const uint64_t* words, int rows, unsigned firstWord, unsigned lastWord, uint64_t head,
                       uint64_t tail) const;

    // Word w of row r is _bits[w * _rows + r]: the rows of a column of words lie side by side, so that
    // a rectangle is read and written as a few runs of consecutive words.
    uint64_t* column(int word) { return _bits.data() + static_cast<size_t>(word) * static_cast<size_t>(_rows); }
    const uint64_t* column(int word) const {
        return _bits.data() + static_cast<size_t>(word) * static_cast<size_t>(_rows);
    }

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
