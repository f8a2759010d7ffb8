// Unpacks EMZ containers, with a key set so that enciphered ones are deciphered too. Half of the
// inputs are taken as they come; the other half become a plain container around their compressed
// tail, with the header's fields, the declared length and the stream's end chosen by the head.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ember/core/ZipUtils.h"

namespace {

void unpack(std::vector<unsigned char>& buffer) {
    const auto length = static_cast<ssize_t>(buffer.size());
    ember::ZipUtils::isEMZBuffer(buffer.data(), length);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int unpacked = ember::ZipUtils::inflateEMZBuffer(buffer.data(), length, &out);
    if (unpacked < 0) {
        if (out != nullptr) std::abort();
        return;
    }
    volatile unsigned char sink = 0;
    for (int i = 0; i < unpacked; i += 4096) sink = sink ^ out[i];
    sink = sink ^ out[unpacked - 1];
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool keyed = [] {
        ember::ZipUtils::setEMZCipherKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
        return true;
    }();
    (void)keyed;

    if (size < 6 || (data[0] & 1) == 0) {
        // Deciphering works in place: a copy of exactly the input's size.
        std::vector<unsigned char> buffer(data, data + size);
        unpack(buffer);
        return 0;
    }
    const uint8_t* payload = data + 6;
    const size_t payloadSize = size - 6;
    uLongf streamSize = compressBound(payloadSize);
    std::vector<unsigned char> container(16 + streamSize);
    if (compress2(container.data() + 16, &streamSize, payload, payloadSize, Z_BEST_SPEED) != Z_OK) return 0;
    std::memcpy(container.data(), (data[0] & 2) ? "EMZp" : "EMZ!", 4);
    container[5] = (data[0] >> 2) & 1;  // compression type
    container[7] = data[1] & 3;         // version
    // Declared length: the true one, or off by a little either way.
    const uint32_t declared = static_cast<uint32_t>(payloadSize) + static_cast<int8_t>(data[2]) / 32;
    for (int i = 0; i < 4; ++i) container[12 + i] = (declared >> (24 - 8 * i)) & 0xFF;
    const size_t keep = 16 + streamSize - (data[3] % (streamSize + 1));
    container.resize(keep);
    if (data[0] & 8) container[data[4] % keep] ^= data[5] | 1;
    unpack(container);
    return 0;
}
