/*
 * Decodes each pixel from two smooth colour fields and a weight that mixes them. Decoder::decode
 * blends the A and B colours of the four surrounding blocks, then asks modulationWeight how far to
 * go from A to B. Both paths find their blocks through word, which wraps coordinates around the
 * grid and turns them into a Morton index. Nothing is cached between pixels, and the compressed
 * data is only read.
 */
#include "ember/renderer/PVRTC.h"

#include <cstddef>

namespace ember {

namespace {

// Both block colour layouts are expanded to these ranges, so blend can mix opaque and translucent
// blocks without knowing which is which.
struct Color {
    int r, g, b, a;  // 5-bit colour channels, 4-bit alpha
};

// Assembling the bytes one by one works for unaligned data and on hosts of either byte order. The
// top byte is cast first because shifting it as an int could reach the sign bit.
uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Copying the top bit into the new low bit keeps the ends of the range: 0 stays 0, 8 becomes 17
// and 15 becomes 31.
int widen4To5(int v) {
    return (v << 1) | (v >> 3);
}

// Colour A: the low half of the colour word, bit 0 being the block's modulation mode.
Color colorA(uint32_t word) {
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) {
        // Blue has only four bits here, already one place up because bit 0 is the mode; its top
        // bit fills the gap, so 0x1E becomes 31.
        const int b = static_cast<int>(c & 0x1E);
        return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F), b | (b >> 4), 0xF};
    }
    // Three bits of blue, again one place up: 0xE becomes 28 | 3 = 31. The three alpha bits are
    // doubled, so this layout reaches at most 14 and is never fully opaque.
    const int b = static_cast<int>(c & 0xE);
    return {widen4To5((c >> 8) & 0xF), widen4To5((c >> 4) & 0xF), (b << 1) | (b >> 2),
            static_cast<int>((c >> 12) & 7) << 1};
}

// Colour B: the high half.
Color colorB(uint32_t word) {
    // No mode bit is taken from this half, so blue keeps one bit more than in colour A.
    const uint32_t c = word >> 16;
    if (c & 0x8000)
        return {static_cast<int>((c >> 10) & 0x1F), static_cast<int>((c >> 5) & 0x1F),
                static_cast<int>(c & 0x1F), 0xF};
    return {widen4To5((c >> 8) & 0xF), widen4To5((c >> 4) & 0xF), widen4To5(c & 0xF),
            static_cast<int>((c >> 12) & 7) << 1};
}

// Says whether a pixel's weight is stored in its block or averaged from all four neighbours, the
// left and right ones, or the upper and lower ones.
enum Interpolation { kStored, kAll, kHorizontal, kVertical };

class Decoder {
public:
    // The grid is at least two blocks each way, so a small level still reads 2 * 2 blocks of data.
    Decoder(const uint8_t* data, bool do2bit, int width, int height)
        : _data(data),
          _blockWidth(do2bit ? 8 : 4),
          _do2bit(do2bit),
          _blocksWide(width / _blockWidth > 2 ? width / _blockWidth : 2),
          _blocksHigh(height / 4 > 2 ? height / 4 : 2) {}

    void decode(int width, int height, uint8_t* out) const {
        const int shift = _do2bit ? 5 : 4;  // log2 of the bilinear weights' sum
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The four blocks whose centres surround the pixel, and its offsets from the first.
                const int px = x - _blockWidth / 2;
                const int py = y - 2;
                // Pixels before the first block centre belong to block -1, hence the rounding
                // down. At 4 bpp, x = 0 gives px = -2, bx = -1 and fx = 2: halfway between the
                // wrapped last block and block 0.
                const int bx = floorDiv(px, _blockWidth);
                const int by = floorDiv(py, 4);
                const int fx = px - bx * _blockWidth;
                const int fy = py - by * 4;
                const uint32_t p = colorWord(bx, by), q = colorWord(bx + 1, by);
                const uint32_t r = colorWord(bx, by + 1), s = colorWord(bx + 1, by + 1);
                // The four weights add up to 4 * block width, which is 16 or 32 and so matches 1
                // << shift.
                const int wp = (_blockWidth - fx) * (4 - fy), wq = fx * (4 - fy);
                const int wr = (_blockWidth - fx) * fy, ws = fx * fy;
                int a[4], b[4];
                blend(colorA(p), colorA(q), colorA(r), colorA(s), wp, wq, wr, ws, shift, a);
                blend(colorB(p), colorB(q), colorB(r), colorB(s), wp, wq, wr, ws, shift, b);

                bool punchThrough = false;
                const int w = modulationWeight(x, y, &punchThrough);
                uint8_t* o = out + (static_cast<size_t>(y) * width + x) * 4;
                // Weight 0 gives A and 8 gives B; from 0 to 255 with weight 3 the result is 765 >>
                // 3 = 95.
                for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>((a[c] * 8 + (b[c] - a[c]) * w) >> 3);
                if (punchThrough) o[3] = 0;
            }
        }
    }

private:
    static int floorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

    // Bilinear blend of four colours, widened to 8 bits (5-bit channels times 8.25, alpha times 17).
    static void blend(Color p, Color q, Color r, Color s, int wp, int wq, int wr, int ws, int shift,
                      int out[4]) {
        const int vr = p.r * wp + q.r * wq + r.r * wr + s.r * ws;
        const int vg = p.g * wp + q.g * wq + r.g * wr + s.g * ws;
        const int vb = p.b * wp + q.b * wq + r.b * wr + s.b * ws;
        const int va = p.a * wp + q.a * wq + r.a * wr + s.a * ws;
        // The two shifts divide out the weights and scale to 8 bits together. With shift 4, a full
        // channel sums to 31 * 16 = 496, giving 248 + 7 = 255.
        out[0] = (vr >> (shift - 3)) + (vr >> (shift + 2));
        out[1] = (vg >> (shift - 3)) + (vg >> (shift + 2));
        out[2] = (vb >> (shift - 3)) + (vb >> (shift + 2));
        out[3] = (va >> (shift - 4)) + (va >> shift);
    }

    const uint8_t* word(int bx, int by) const {
        // The remainder of a negative number is negative in C++, so the size is added and the
        // remainder taken again: -1 becomes the last block.
        bx = ((bx % _blocksWide) + _blocksWide) % _blocksWide;
        by = ((by % _blocksHigh) + _blocksHigh) % _blocksHigh;
        return _data + static_cast<size_t>(pvrtcTwiddle(_blocksWide, _blocksHigh, bx, by)) * 8;
    }
    // The colour word is the second half of the 8-byte block; the modulation bits fill the first.
    uint32_t colorWord(int bx, int by) const { return readLE32(word(bx, by) + 4); }

    // The weight (0..8) of colour B at a pixel; pixel coordinates wrap around the block grid.
    int modulationWeight(int x, int y, bool* punchThrough) const {
        Interpolation how = kStored;
        const int w = storedWeight(x, y, punchThrough, &how);
        if (how == kStored) return w;
        bool unused;
        Interpolation ignored;
        // The direct neighbours of an unstored pixel lie on the other colour of the checkerboard,
        // across block edges too, so their weights are real ones even when their block uses
        // another mode.
        const int up = storedWeight(x, y - 1, &unused, &ignored);
        const int down = storedWeight(x, y + 1, &unused, &ignored);
        const int left = storedWeight(x - 1, y, &unused, &ignored);
        const int right = storedWeight(x + 1, y, &unused, &ignored);
        if (how == kHorizontal) return (left + right + 1) / 2;
        if (how == kVertical) return (up + down + 1) / 2;
        return (up + down + left + right + 2) / 4;
    }

    int storedWeight(int x, int y, bool* punchThrough, Interpolation* how) const {
        static const int kWeights[4] = {0, 3, 5, 8};
        const int virtualWidth = _blocksWide * _blockWidth;
        const int virtualHeight = _blocksHigh * 4;
        x = ((x % virtualWidth) + virtualWidth) % virtualWidth;
        y = ((y % virtualHeight) + virtualHeight) % virtualHeight;
        const uint8_t* block = word(x / _blockWidth, y / 4);
        uint32_t bits = readLE32(block);
        const bool mode = (readLE32(block + 4) & 1) != 0;
        const int lx = x % _blockWidth;
        const int ly = y % 4;
        *punchThrough = false;
        *how = kStored;
        if (!_do2bit) {
            // Two bits per pixel in raster order: pixel (1, 2) is number 9 and sits at bits 18 and
            // 19.
            const int value = static_cast<int>((bits >> (2 * (ly * 4 + lx))) & 3);
            if (!mode) return kWeights[value];
            // Value 2 mixes the colours half and half like value 1, but also makes decode clear
            // the alpha.
            if (value == 2) *punchThrough = true;
            static const int kPunchWeights[4] = {0, 4, 4, 8};
            return kPunchWeights[value];
        }
        if (!mode) return ((bits >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // Interpolated mode: every other pixel (checkerboard) stores two bits. The low bit of the
        // first value and of the centre value choose how the others are filled in.
        Interpolation fill = kAll;
        // Bit 0 asks for a single direction and bit 20, in the value of pixel (4, 2), picks it.
        // Both flags must be read before they are overwritten. Each borrowed bit then takes a copy
        // of its upper neighbour, so those values become 0 or 3.
        if (bits & 1) {
            fill = (bits & (1u << 20)) ? kVertical : kHorizontal;
            bits = (bits & (1u << 21)) ? bits | (1u << 20) : bits & ~(1u << 20);
        }
        bits = (bits & 2) ? bits | 1u : bits & ~1u;
        if (((lx ^ ly) & 1) != 0) {
            *how = fill;
            // Only a placeholder: modulationWeight sees that the pixel is not stored and averages
            // its neighbours instead.
            return 0;
        }
        const int index = (ly * 8 + lx) / 2;  // stored pixels, in raster order
        return kWeights[(bits >> (2 * index)) & 3];
    }

    const uint8_t* _data;
    // The block width must stay declared before the block counts, as members are initialised in
    // declaration order and the counts divide by it.
    int _blockWidth;
    bool _do2bit;
    int _blocksWide;
    int _blocksHigh;
};

}  // namespace

// In an 8 * 4 grid, block (5, 2) shares two bits per coordinate: x gives 2, y gives 4, and the
// remaining x bit lands at 16, so the index is 22.
uint32_t pvrtcTwiddle(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y) {
    const uint32_t minSize = xSize < ySize ? xSize : ySize;
    uint32_t rest = xSize < ySize ? y : x;
    uint32_t twiddled = 0;
    int shared = 0;
    for (uint32_t bit = 1; bit < minSize; bit <<= 1, ++shared) {
        if (y & bit) twiddled |= 1u << (2 * shared);
        if (x & bit) twiddled |= 2u << (2 * shared);
    }
    rest >>= shared;
    return twiddled | (rest << (2 * shared));
}

// Missing buffers or a size that is not positive give 0 with nothing written. The output needs
// width * height * 4 bytes.
int decompressPVRTC(const uint8_t* compressed, bool do2bit, int width, int height, uint8_t* out) {
    if (!compressed || !out || width <= 0 || height <= 0) return 0;
    Decoder(compressed, do2bit, width, height).decode(width, height, out);
    return width * height / 2;
}

}  // namespace ember
