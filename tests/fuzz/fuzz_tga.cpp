#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ember/renderer/TGA.h"

// Where the checksum of the pixels goes, so that reading them is not optimised away.
volatile unsigned g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::TGAImage* tga = ember::loadTGABuffer(data, static_cast<ptrdiff_t>(size));
    if (tga && tga->status == ember::TGA_OK) {
        unsigned sum = 0;
        const size_t bytes = static_cast<size_t>(tga->width) * tga->height * (tga->pixelDepth / 8);
        for (size_t i = 0; i < bytes; ++i) sum += tga->imageData[i];
        g_sink = sum;
    }
    if (tga) std::free(tga->imageData);
    std::free(tga);
    return 0;
}
