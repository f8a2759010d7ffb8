#pragma once

#include <cstddef>
#include <cstdint>

namespace ember {

enum TGAStatus : int32_t {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,
    TGA_ERROR_UNSUPPORTED = 5,
};

// A parsed TGA file. The record and its pixels come from the C allocator; the caller frees both.
struct TGAImage {
    int32_t status;
    uint8_t type;        // 2 true colour, 3 gray, 10 run-length true colour
    uint8_t pixelDepth;  // bits per pixel
    uint16_t width;
    uint16_t height;
    uint8_t* imageData;  // rows top row first, each left to right; 24- and 32-bit pixels as R, G, B(, A)
    bool flipped;        // the file stores its rows top row first
};

// The 18-byte header, then the identification field and colour map, which are skipped.
constexpr size_t kTGAHeaderSize = 18;

// Parses a TGA file held in memory. Null bytes give null; any other failure gives a record whose
// status says why (with no pixels).
TGAImage* loadTGABuffer(const uint8_t* bytes, ptrdiff_t length);

}  // namespace ember
