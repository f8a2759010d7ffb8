#include "tests/fuzz/CompressedImageFuzz.h"

// KTX: header fields, level sizes and the block decoders behind them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::fuzz::decodeWithMagic(data, size, 0, "\xABKTX 11\xBB\r\n\x1A\n", 12);
    return 0;
}
