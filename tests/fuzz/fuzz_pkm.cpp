#include "tests/fuzz/CompressedImageFuzz.h"

// PKM with format 0: header fields, level sizes and the block decoders behind them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::fuzz::decodeWithMagic(data, size, 0, "PKM 10\0\0", 8);
    return 0;
}
