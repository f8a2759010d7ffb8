/*
 * Decodes ATC blocks by expanding two end colours to 8 bits a channel, building a four-colour
 * palette from them and letting the shared block helpers pick the pixels and add alpha.
 * decodeATCImage walks the image and hands each block to decodeATCBlock. The flag must match the
 * data, since it decides both the block size and how alpha is read.
 */
#include "ember/renderer/ATITC.h"

#include "ember/renderer/BlockDecoding.h"

namespace ember {

using namespace blockdecoding;

namespace {

// c0 - c1 / 4 on each byte, stopping at 0 instead of borrowing from the next byte.
uint32_t lowerColor(uint32_t c0, uint32_t c1) {
    // The top byte stays 0, so alpha can be added later without a carry.
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((c0 >> shift) & 0xFF);
        // The division comes first: bytes 100 and 83 give 100 - 20 = 80, while 10 and 80 give 0.
        const int b = static_cast<int>((c1 >> shift) & 0xFF) / 4;
        result |= static_cast<uint32_t>(a > b ? a - b : 0) << shift;
    }
    return result;
}

}  // namespace

void decodeATCBlock(const uint8_t* colorBlock, uint64_t alpha, ATITCDecodeFlag flag, uint32_t out[16]) {
    const uint16_t c0 = readLE16(colorBlock);
    const uint16_t c1 = readLE16(colorBlock + 2);
    const uint32_t indices = static_cast<uint32_t>(colorBlock[4]) | (colorBlock[5] << 8) |
                             (colorBlock[6] << 16) | (static_cast<uint32_t>(colorBlock[7]) << 24);
    // Without an alpha block decodeBlocks passes alpha 0, so opacity has to come from this base.
    // With one, the base must be 0, because writePixels adds alpha and would overflow the top
    // byte.
    const uint32_t alphaBase = flag == ATITCDecodeFlag::ATC_RGB ? 0xFF000000u : 0u;

    // c0 holds 5-5-5 bits and the mode in bit 15; c1 holds 5-6-5 bits.
    const uint32_t first0 = (c0 & 0x1F) << 3;
    const uint32_t third0 = ((c0 >> 10) & 0x1F) << 3;
    const uint32_t second0 = (((c0 >> 4) & 0x3F) << 2) | ((c0 >> 8) & 0x3);
    const uint32_t color0 = first0 | (second0 << 8) | (third0 << 16);

    const uint32_t first1 = (c1 & 0x1F) << 3;
    // The outer channels are only shifted up, so 31 becomes 248, not 255.
    const uint32_t third1 = static_cast<uint32_t>(c1 >> 11) << 3;
    const uint32_t g6 = (c1 >> 5) & 0x3F;
    // Green repeats its top two bits at the bottom, so 63 becomes 252 | 3 = 255.
    const uint32_t color1 = first1 | (((g6 << 2) | (g6 >> 4)) << 8) | (third1 << 16);

    uint32_t colors[4];
    if ((c0 & 0x8000) == 0) {
        colors[0] = color0;
        // Channel values of 248 and 0 give 162 here and 81 in the next entry.
        colors[1] = twoThirds(color0, color1);
        colors[2] = twoThirds(color1, color0);
        colors[3] = color1;
    } else {
        // In this mode the end colours sit at indices 2 and 3, and index 1 is a darkened color0.
        colors[0] = 0;  // black
        colors[1] = lowerColor(color0, color1);
        colors[2] = color0;
        colors[3] = color1;
    }
    for (uint32_t& c : colors) c += alphaBase;

    writePixels(colors, indices, alpha, flag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA, out);
}

void decodeATCImage(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCDecodeFlag flag) {
    decodeBlocks(encoded, decoded, width, height, flag != ATITCDecodeFlag::ATC_RGB,
                 [flag](const uint8_t* colorBlock, uint64_t alpha, uint32_t* block) {
                     decodeATCBlock(colorBlock, alpha, flag, block);
                 });
}

}  // namespace ember
