#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/Image.h"

namespace ember::fuzz {

// Feeds one compressed-format reader: the input's first byte picks what the GPU is said to support
// (so that both the GPU and the software roads run), the rest is the file with its magic written
// in, so that the fuzzer does not have to find it.
inline volatile unsigned sink;

inline void decodeWithMagic(const uint8_t* data, size_t size, size_t magicOffset, const char* magic,
                            size_t magicLength) {
    if (size < 1) return;
    GPUTextureSupport support;
    support.maxTextureSize = 2048;
    support.pvrtc = data[0] & 1;
    support.npot = data[0] & 2;
    support.bgra8888 = data[0] & 4;
    setGPUTextureSupportOverride(&support);
    std::vector<uint8_t> file(data + 1, data + size);
    if (file.size() < magicOffset + magicLength) file.resize(magicOffset + magicLength);
    std::memcpy(file.data() + magicOffset, magic, magicLength);
    Image* image = new Image();
    if (image->initWithData(file.data(), static_cast<ssize_t>(file.size()))) {
        unsigned sum = 0;
        for (int m = 0; m < image->getNumberOfMipmaps(); ++m) {
            const Image::MipmapLevel& level = image->getMipmaps()[m];
            for (int i = 0; i < level.len; ++i) sum += level.address[i];
        }
        for (ssize_t i = 0; i < image->getDataLen(); ++i) sum += image->getData()[i];
        sink = sum;
    }
    image->release();
    setGPUTextureSupportOverride(nullptr);
}

}  // namespace ember::fuzz
