#include <cstddef>
#include <cstdint>

#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/Image.h"

// Where the checksum of the pixels goes, so that reading them is not optimised away.
volatile unsigned g_sink;

// Any bytes through format detection and the matching reader (or the TGA parser).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A GPU of modest size, so that lying headers cannot ask for gigabytes.
    static const ember::GPUTextureSupport support = [] {
        ember::GPUTextureSupport s;
        s.maxTextureSize = 4096;
        return s;
    }();
    ember::setGPUTextureSupportOverride(&support);
    ember::Image* image = new ember::Image();
    if (image->initWithData(data, static_cast<ssize_t>(size))) {
        // Touch every byte the image claims to own.
        unsigned sum = 0;
        for (ssize_t i = 0; i < image->getDataLen(); ++i) sum += image->getData()[i];
        for (int m = 0; m < image->getNumberOfMipmaps(); ++m) {
            const ember::Image::MipmapLevel& level = image->getMipmaps()[m];
            for (int i = 0; i < level.len; ++i) sum += level.address[i];
        }
        g_sink = sum;
    }
    image->release();
    return 0;
}
