#pragma once

#include <cstdint>

namespace ember {

enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes one level of ATC (8-byte blocks for ATC_RGB, 16 with alpha) into RGBA8888 rows of
// width * 4 bytes, top row first. `encoded` holds ceil(width / 4) * ceil(height / 4) blocks in row
// order; pixels of blocks past the right or bottom edge are dropped.
void decodeATCImage(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCDecodeFlag flag);

// One block into 16 packed words (first byte in bits 0-7, alpha in 24-31), row by row.
void decodeATCBlock(const uint8_t* colorBlock, uint64_t alpha, ATITCDecodeFlag flag, uint32_t out[16]);

}  // namespace ember
