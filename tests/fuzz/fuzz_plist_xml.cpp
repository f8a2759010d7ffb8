/*
 * Decodes the input as an XML property list and round-trips the root object when decoding
 * succeeds.
 */
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/PlistRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::host::PlistObject root;
    if (ember::host::decodeXMLPropertyList(data, size, root)) ember::fuzz::checkRoundTrip(root);
    return 0;
}
