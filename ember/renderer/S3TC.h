#pragma once

#include <cstdint>

namespace ember {

enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes one level of DXT1 (8-byte blocks) or DXT3/DXT5 (16-byte blocks) into RGBA8888 rows of
// width * 4 bytes, top row first. `encoded` holds ceil(width / 4) * ceil(height / 4) blocks in
// row order; pixels of the blocks that stick out past the right or bottom edge are dropped.
void decodeS3TCImage(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCDecodeFlag flag);

// One block: 16 pixels as words holding R in bits 0-7, G 8-15, B 16-23 and A 24-31, row by row.
// `colorBlock` is the 8-byte colour part; `alpha` the little-endian alpha part (DXT3 and DXT5).
void decodeS3TCBlock(const uint8_t* colorBlock, uint64_t alpha, S3TCDecodeFlag flag, uint32_t out[16]);

}  // namespace ember
