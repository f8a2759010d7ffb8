#pragma once

#include <cstdint>
#include <cstring>

// Helpers shared by the block decoders (not part of the engine's interface).
namespace ember::blockdecoding {

inline uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint64_t readLE64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The DXT5 (and interpolated ATC) alpha palette from its two end points.
inline void alphaPalette(unsigned a0, unsigned a1, uint32_t palette[8]) {
    palette[0] = a0;
    palette[1] = a1;
    if (a0 >= a1) {
        for (unsigned i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
}

// Writes a 4 x 4 block of packed words as RGBA bytes at block (bx, by), dropping pixels outside
// the image.
inline void storeBlock(const uint32_t block[16], uint8_t* out, int width, int height, int bx, int by) {
    const int x0 = bx * 4;
    const int y0 = by * 4;
    const int w = width - x0 < 4 ? width - x0 : 4;
    const int h = height - y0 < 4 ? height - y0 : 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out + (static_cast<size_t>(y0 + y) * width + x0) * 4;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = block[y * 4 + x];
            row[x * 4 + 0] = static_cast<uint8_t>(c);
            row[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
            row[x * 4 + 3] = static_cast<uint8_t>(c >> 24);
        }
    }
}

// ((2a + b) * 21) >> 6 on every byte of two packed colours, in two passes so that no byte's
// product reaches its neighbour.
inline uint32_t twoThirds(uint32_t a, uint32_t b) {
    const uint32_t rb = (((a & 0xFF00FF) * 2 + (b & 0xFF00FF)) * 21 >> 6) & 0xFF00FF;
    const uint32_t g = (((a & 0xFF00) * 2 + (b & 0xFF00)) * 21 >> 6) & 0xFF00;
    return rb | g;
}

}  // namespace ember::blockdecoding
