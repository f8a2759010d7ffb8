/*
 * Turns ETC1 blocks into RGB888 or RGB565 pixels and checks the header of PKM files that hold
 * them. Each block is unpacked whole into a 16-pixel scratch array, then the part inside the image
 * is copied out row by row. A caller with a PKM file checks the header first, reads the sizes from
 * it and decodes what follows.
 */
#include "ember/renderer/ETC.h"

#include <cstring>

namespace ember {

namespace {

// A row is picked by a sub-block's 3-bit table number, a column by a pixel's 2-bit index: the high
// bit gives the sign, the low bit the larger step.
const int kModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

int clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
int extend4(int v) {
    return (v << 4) | v;
}
// Repeats the top bits at the bottom so that the ends of the range stay exact: 31 becomes 255, 16
// becomes 132.
int extend5(int v) {
    return (v << 3) | (v >> 2);
}

// Base colour of the second sub-block in differential mode: a 5-bit base plus a signed 3-bit
// delta, kept inside the 5-bit range.
int differential(int base5, int delta3) {
    const int delta = delta3 >= 4 ? delta3 - 8 : delta3;
    const int v = base5 + delta;
    return v < 0 ? 0 : (v > 31 ? 31 : v);
}

uint16_t readBE16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// 16 pixels, index x * 4 + y (column by column, as the block stores them), as R, G, B.
void decodeBlock(const uint8_t* b, uint8_t rgb[16][3]) {
    const bool diff = (b[3] & 2) != 0;
    const bool flip = (b[3] & 1) != 0;
    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        if (diff) {
            // Five bits of base and three of delta: 0xF3 gives base 30 and delta 3, which is held
            // at 31.
            const int b5 = b[c] >> 3;
            base[0][c] = extend5(b5);
            base[1][c] = extend5(differential(b5, b[c] & 7));
        } else {
            base[0][c] = extend4(b[c] >> 4);
            base[1][c] = extend4(b[c] & 0xF);
        }
    }
    const int table[2] = {b[3] >> 5, (b[3] >> 2) & 7};
    const uint32_t msb = (b[4] << 8) | b[5];
    const uint32_t lsb = (b[6] << 8) | b[7];
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int p = x * 4 + y;
            // With flip the sub-blocks are the top and bottom halves, otherwise the left and right
            // ones.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = static_cast<int>(((lsb >> p) & 1) | (((msb >> p) & 1) << 1));
            const int m = kModifiers[table[sub]][index];
            for (int c = 0; c < 3; ++c) rgb[p][c] = static_cast<uint8_t>(clamp255(base[sub][c] + m));
        }
    }
}

}  // namespace

int decodeETC1Image(const uint8_t* encoded, uint8_t* out, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    if (!encoded || !out) return 0;
    uint8_t block[16][3];
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4) {
            decodeBlock(encoded, block);
            encoded += 8;
            // A width of 5 takes two blocks per row, the second giving one column; its 8 bytes are
            // consumed all the same.
            const uint32_t w = width - bx < 4 ? width - bx : 4;
            const uint32_t h = height - by < 4 ? height - by : 4;
            for (uint32_t y = 0; y < h; ++y) {
                uint8_t* q = out + static_cast<size_t>(by + y) * stride + static_cast<size_t>(bx) * pixelSize;
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* px = block[x * 4 + y];
                    if (pixelSize == 3) {
                        q[0] = px[0];
                        q[1] = px[1];
                        q[2] = px[2];
                        q += 3;
                    } else {
                        const int r = px[0], g = px[1], bl = px[2];
                        // Low byte first: (255, 128, 0) is written as 0x00, 0xFC, which reads back
                        // as 0xFC00.
                        q[0] = static_cast<uint8_t>(((g >> 2) << 5) | (bl >> 3));
                        q[1] = static_cast<uint8_t>((r & 0xF8) | (g >> 5));
                        q += 2;
                    }
                }
            }
        }
    }
    return 0;
}

bool isValidPKMHeader(const uint8_t* header) {
    if (!header || std::memcmp(header, "PKM 10", 6) != 0) return false;
    if (readBE16(header + 6) != 0) return false;  // ETC1_RGB_NO_MIPMAPS
    const uint16_t encodedWidth = readBE16(header + 8);
    const uint16_t encodedHeight = readBE16(header + 10);
    const uint16_t width = pkmWidth(header);
    const uint16_t height = pkmHeight(header);
    // The padded size may exceed the real one by at most 3, as for 5 padded to 8.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

uint16_t pkmWidth(const uint8_t* header) {
    return readBE16(header + 12);
}
uint16_t pkmHeight(const uint8_t* header) {
    return readBE16(header + 14);
}

}  // namespace ember
