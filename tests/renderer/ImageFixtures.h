#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ember/renderer/GPUTextureSupport.h"
#include "tests/support/LogCapture.h"

// Picture files made by the tests: encoded with the image libraries themselves, or, for the
// formats the engine reads on its own, written byte by byte.
namespace ember::test {

using Bytes = std::string;

// ---- library-encoded files

struct PngLayout {
    int width = 0;
    int height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;     // packed rows as the file stores them, top first
    std::vector<uint8_t> palette;  // R, G, B triples
    std::vector<uint8_t> trns;     // palette alphas, or one gray / RGB sample (16-bit values)
};
Bytes encodePNG(const PngLayout& layout);
// 8-bit RGBA (or RGB when `channels` is 3) rows.
Bytes encodePNGPixels(int width, int height, int channels, const std::vector<uint8_t>& pixels,
                      bool interlaced = false);

// components 1 (gray) or 3 (RGB).
Bytes encodeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels,
                 int quality = 100);

// RGBA with unassociated alpha (samplesPerPixel 4) or RGB (3), stored as given (width x height, top
// row first) under the orientation tag given (1 to 8, ORIENTATION_*).
Bytes encodeTIFF(int width, int height, int samplesPerPixel, const std::vector<uint8_t>& pixels,
                 int orientation = 1);

Bytes encodeWebPLossless(int width, int height, const std::vector<uint8_t>& rgba);
Bytes encodeWebPLossy(int width, int height, const std::vector<uint8_t>& rgba, float quality = 95);

// ---- hand-written files

void putLE16(Bytes& b, size_t offset, uint32_t v);
void putLE32(Bytes& b, size_t offset, uint32_t v);
void putLE64(Bytes& b, size_t offset, uint64_t v);
void putBE16(Bytes& b, size_t offset, uint32_t v);

// PVR version 2: header and the pixel bytes.
Bytes makePVR2(uint32_t pixelType, uint32_t width, uint32_t height, const Bytes& pixels,
               uint32_t mipmapCount = 0);
// PVR version 3.
Bytes makePVR3(uint64_t pixelFormat, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& pixels,
               uint32_t flags = 0, const Bytes& metadata = Bytes());
uint64_t pvr3Channels(const char* letters, int b0, int b1 = 0, int b2 = 0, int b3 = 0);

Bytes makeDDS(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& blocks);
// KTX with each level preceded by its 4-byte size.
Bytes makeKTX(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
              uint32_t mipmapCount, const Bytes& keyValue = Bytes());
Bytes makePKM(uint32_t width, uint32_t height, const Bytes& blocks);
// TGA with an identification field of `id` and the pixel bytes as given.
Bytes makeTGA(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
              const Bytes& pixels, const Bytes& id = Bytes());

// Block builders.
Bytes dxtColorBlock(uint16_t c0, uint16_t c1, uint32_t indices);
uint16_t rgb565(int r, int g, int b);
// An ETC1 block in individual mode with two 4-bit base colours.
Bytes etc1IndividualBlock(int r1, int g1, int b1, int r2, int g2, int b2, int table1, int table2, bool flip,
                          uint16_t msb, uint16_t lsb);
// An ETC1 block in differential mode (5-bit base, 3-bit signed deltas).
Bytes etc1DifferentialBlock(int r, int g, int b, int dr, int dg, int db, int table1, int table2, bool flip,
                            uint16_t msb, uint16_t lsb);

// Deterministic pseudo-random bytes.
Bytes randomBytes(size_t count, uint32_t seed);
std::vector<uint8_t> gradientRGBA(int width, int height);

// ---- helpers

// Pins what the GPU is said to support while it lives.
class ScopedGPUSupport {
public:
    explicit ScopedGPUSupport(const GPUTextureSupport& support) { setGPUTextureSupportOverride(&support); }
    ~ScopedGPUSupport() { setGPUTextureSupportOverride(nullptr); }
    ScopedGPUSupport(const ScopedGPUSupport&) = delete;
    ScopedGPUSupport& operator=(const ScopedGPUSupport&) = delete;
};

// Writes RGBA8888 pixels as a PNG for looking at (in the build folder's test-output).
void savePNGForViewing(const std::string& name, int width, int height, const uint8_t* rgba);

inline const uint8_t* bytesOf(const Bytes& b) {
    return reinterpret_cast<const uint8_t*>(b.data());
}

}  // namespace ember::test
