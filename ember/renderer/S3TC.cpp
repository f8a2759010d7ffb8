/*
 * Decodes S3TC-compressed blocks into 32-bit pixels. For a whole image, decodeBlocks walks the
 * blocks and hands each to decodeS3TCBlock, which builds a four-entry palette from two 565
 * endpoints; writePixels then resolves the 2-bit indices and the alpha part against it. Nothing is
 * kept from one block to the next.
 */
#include "ember/renderer/S3TC.h"

#include "ember/renderer/BlockDecoding.h"

namespace ember {

using namespace blockdecoding;

namespace {

// Each channel widened to 8 bits by repeating its top bits, as the GPU does.
uint32_t expand565(uint16_t c) {
    const uint32_t r5 = c >> 11;
    const uint32_t g6 = (c >> 5) & 0x3F;
    const uint32_t b5 = c & 0x1F;
    const uint32_t r = (r5 << 3) | (r5 >> 2);
    // Green has six bits, so only its top two are repeated: 32 becomes 128 | 2 = 130, and 63
    // becomes 255.
    const uint32_t g = (g6 << 2) | (g6 >> 4);
    const uint32_t b = (b5 << 3) | (b5 >> 2);
    return r | (g << 8) | (b << 16);
}

// (2a + b) / 3 on each byte.
uint32_t twoThirdsExact(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Divided per byte, since a remainder must not spill into the neighbouring channel: 255
        // and 0 give 170.
        const uint32_t v = (2 * ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 3;
        result |= v << shift;
    }
    return result;
}

}  // namespace

void decodeS3TCBlock(const uint8_t* colorBlock, uint64_t alpha, S3TCDecodeFlag flag, uint32_t out[16]) {
    const uint16_t c0 = readLE16(colorBlock);
    const uint16_t c1 = readLE16(colorBlock + 2);
    const uint32_t indices = static_cast<uint32_t>(colorBlock[4]) | (colorBlock[5] << 8) |
                             (colorBlock[6] << 16) | (static_cast<uint32_t>(colorBlock[7]) << 24);
    const uint32_t alphaBase = flag == S3TCDecodeFlag::DXT1 ? 0xFF000000u : 0u;

    uint32_t colors[4];
    const uint32_t e0 = expand565(c0);
    const uint32_t e1 = expand565(c1);
    colors[0] = e0 + alphaBase;
    colors[1] = e1 + alphaBase;
    // The raw 565 words are compared, not the widened colours; only DXT1 has the three-colour
    // mode, taken on equal endpoints too.
    if (c0 > c1 || flag != S3TCDecodeFlag::DXT1) {
        colors[2] = twoThirdsExact(e0, e1) + alphaBase;
        colors[3] = twoThirdsExact(e1, e0) + alphaBase;
    } else {
        // Red and blue are averaged in one word: the empty byte above each takes its carry, and
        // the mask drops the bit shifted below blue's byte.
        const uint32_t rb = (((e0 & 0xFF00FF) + (e1 & 0xFF00FF)) >> 1) & 0xFF00FF;
        const uint32_t g = (((e0 & 0xFF00) + (e1 & 0xFF00)) >> 1) & 0xFF00;
        colors[2] = (rb | g) + alphaBase;
        colors[3] = 0;  // transparent black
    }

    writePixels(colors, indices, alpha, flag == S3TCDecodeFlag::DXT5, out);
}

void decodeS3TCImage(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag) {
    decodeBlocks(encoded, decoded, width, height, flag != S3TCDecodeFlag::DXT1,
                 [flag](const uint8_t* colorBlock, uint64_t alpha, uint32_t* block) {
                     decodeS3TCBlock(colorBlock, alpha, flag, block);
                 });
}

}  // namespace ember
