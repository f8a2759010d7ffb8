#pragma once

#include <cstdint>

namespace ember {

// Decodes ETC1 data ((width + 3) / 4 * (height + 3) / 4 blocks of 8 bytes, in row order) into
// rows of `stride` bytes: pixelSize 3 writes R, G, B; pixelSize 2 writes little-endian RGB565.
// Pixels outside the image are not written. Returns 0, or -1 for another pixel size.
int decodeETC1Image(const uint8_t* encoded, uint8_t* out, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride);

// PKM files: a 16-byte header ("PKM 10", format 0, padded and real sizes, big-endian) then the
// ETC1 blocks.
constexpr int kPKMHeaderSize = 16;
bool isValidPKMHeader(const uint8_t* header);
uint16_t pkmWidth(const uint8_t* header);
uint16_t pkmHeight(const uint8_t* header);

}  // namespace ember
