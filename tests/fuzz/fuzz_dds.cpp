#include "tests/fuzz/CompressedImageFuzz.h"

// DDS: header fields, level sizes and the block decoders behind them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::fuzz::decodeWithMagic(data, size, 0, "DDS ", 4);
    return 0;
}
