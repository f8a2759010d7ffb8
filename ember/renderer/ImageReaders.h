#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Byte helpers shared by the image readers (not part of the engine's interface).
namespace ember::imagereaders {

// Pixels are handled as 32-bit words with red in the low byte in places.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the image readers expect a little-endian CPU");

// Whether PVR version 2 files hold premultiplied colour (Image::setPVRPremultipliedAlpha).
extern std::atomic<bool> g_pvrHaveAlphaPremultiplied;

inline uint32_t readLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const unsigned char* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

inline bool isPowerOfTwo(uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using MallocPtr = std::unique_ptr<unsigned char, FreeDeleter>;

inline MallocPtr allocate(size_t size) {
    return MallocPtr(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
}

// c = c * (a + 1) >> 8 for r, g and b of each RGBA8888 pixel; alpha stays. Works on whole pixels:
// red and blue share one multiplication (each product fits in 16 bits), so the loop vectorises.
inline void premultiplyRGBA(unsigned char* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);  // little-endian: R in bits 0-7, A in 24-31
        const uint32_t a = (v >> 24) + 1;
        const uint32_t rb = (((v & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
        const uint32_t g = (((v & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
        v = rb | g | (v & 0xFF000000u);
        std::memcpy(p, &v, 4);
    }
}

// The bytes libtiff reads through the client procedures, with that decode's last error message.
struct TiffMemorySource {
    const unsigned char* data;
    uint64_t size;
    uint64_t offset;
    char error[256];
};

// The seek procedure: POSIX semantics from the start, the current position or the end (a negative
// offset, as a two's complement value, goes back). A position before the start gives -1 and leaves
// the position; one past the end is allowed and reads nothing.
uint64_t tiffMemorySeek(TiffMemorySource* source, uint64_t offset, int whence);

}  // namespace ember::imagereaders
