// Base64: any bytes decoded into a new buffer and into one of the documented size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ember/core/Base64.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const unsigned int length = static_cast<unsigned int>(size);
    unsigned char* out = nullptr;
    const int decoded = ember::Base64Utils(data, length, &out);
    if (decoded < 0 || (decoded > 0 && !out)) __builtin_trap();

    // The caller's buffer of length * 3 / 4 + 1 bytes is enough, and both ways agree.
    std::vector<unsigned char> buffer(length * 3 / 4 + 1);
    unsigned int written = 0;
    const int errors = ember::base64Decode(data, length, buffer.data(), &written);
    if (errors != 0 && errors != 1) __builtin_trap();
    if (written > buffer.size()) __builtin_trap();
    if (errors == 0 && out && (written != static_cast<unsigned int>(decoded) || std::memcmp(buffer.data(), out, written) != 0))
        __builtin_trap();
    if (errors == 1 && out) __builtin_trap();
    std::free(out);
    return 0;
}
