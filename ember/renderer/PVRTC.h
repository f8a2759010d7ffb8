#pragma once

#include <cstdint>

namespace ember {

// Decodes one level of PVRTC 1 (4 bits per pixel, or 2 with `do2bit`) into RGBA8888 rows of
// width * 4 bytes. Width and height are powers of two; the data holds max(width / 4, 2) *
// max(height / 4, 2) 8-byte blocks (max(width / 8, 2) across at 2 bpp) in Morton order.
// Returns width * height / 2.
int decompressPVRTC(const uint8_t* compressed, bool do2bit, int width, int height, uint8_t* out);

// The Morton index of block (x, y) in a grid of xSize * ySize blocks (powers of two): the bits
// both coordinates share interleaved (y in the even positions), the larger one's remaining high
// bits above them.
uint32_t pvrtcTwiddle(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y);

}  // namespace ember
