#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Byte helpers shared by the image readers (not part of the engine's interface).
namespace ember::imagereaders {

// Whether PVR version 2 files hold premultiplied colour (Image::setPVRPremultipliedAlpha).
extern std::atomic<bool> g_pvrHaveAlphaPremultiplied;

inline uint32_t readLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const unsigned char* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

inline bool isPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using MallocPtr = std::unique_ptr<unsigned char, FreeDeleter>;

inline MallocPtr allocate(size_t size) { return MallocPtr(static_cast<unsigned char*>(std::malloc(size ? size : 1))); }

// c = c * (a + 1) >> 8 for r, g and b of each RGBA8888 pixel; alpha stays.
inline void premultiplyRGBA(unsigned char* p, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

}  // namespace ember::imagereaders
