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

// The DXT5 (and interpolated ATC) alpha palette from its two end points. Equal end points take
// the six-value palette with 0 and 255, as GPUs decode it.
inline void alphaPalette(unsigned a0, unsigned a1, uint32_t palette[8]) {
    palette[0] = a0;
    palette[1] = a1;
    if (a0 > a1) {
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

// The sixteen pixels of a block from its four colours, its 2-bit colour indices and its alpha block:
// interpolated (3-bit indices into the palette of two end points) or explicit (4 bits a pixel).
inline void writePixels(const uint32_t colors[4], uint32_t indices, uint64_t alpha, bool interpolatedAlpha,
                        uint32_t out[16]) {
    if (interpolatedAlpha) {
        uint32_t palette[8];
        alphaPalette(alpha & 0xFF, (alpha >> 8) & 0xFF, palette);
        uint64_t alphaIndices = alpha >> 16;
        for (int i = 0; i < 16; ++i) {
            out[i] = colors[(indices >> (2 * i)) & 3] + (palette[alphaIndices & 7] << 24);
            alphaIndices >>= 3;
        }
    } else {
        for (int i = 0; i < 16; ++i) {
            const uint32_t nibble = static_cast<uint32_t>(alpha >> (4 * i)) & 0xF;
            out[i] = colors[(indices >> (2 * i)) & 3] + ((nibble * 0x11) << 24);
        }
    }
}

// Walks the 8- or 16-byte blocks of an image (an alpha block first when there is one), decoding each
// with decodeBlock(colour block, alpha block, 16 pixels) and storing what lies inside the image.
template <class DecodeBlock>
void decodeBlocks(const uint8_t* encoded, uint8_t* decoded, int width, int height, bool hasAlphaBlock,
                  DecodeBlock decodeBlock) {
    if (!encoded || !decoded || width <= 0 || height <= 0) return;
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    uint32_t block[16];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            uint64_t alpha = 0;
            if (hasAlphaBlock) {
                alpha = readLE64(encoded);
                encoded += 8;
            }
            decodeBlock(encoded, alpha, block);
            encoded += 8;
            storeBlock(block, decoded, width, height, bx, by);
        }
    }
}

}  // namespace ember::blockdecoding
