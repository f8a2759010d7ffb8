// Inflates zlib or gzip data from a tiny buffer (every growth step) and from a page-sized one.
// Half of the inputs are taken as they come; the other half are compressed first and then cut
// short or damaged, so that the damage lands inside streams that were valid.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "ember/core/ZipUtils.h"

namespace {

std::vector<unsigned char> compressed(const uint8_t* data, size_t size, bool gzip) {
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<unsigned char> out(deflateBound(&s, size) + 32);
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void inflateAll(const unsigned char* data, size_t size) {
    const auto length = static_cast<ssize_t>(size);
    ember::ZipUtils::isGZipBuffer(data, length);
    // Small hints: large blocks cost a map and an unmap each under the sanitizer.
    for (ssize_t hint : {ssize_t(1), ssize_t(4096)}) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const ssize_t inflated = ember::ZipUtils::inflateMemoryWithHint(data, length, &out, hint);
        if (inflated < 0 || (inflated > 0) != (out != nullptr)) std::abort();
        if (out) {
            // Touch the result's ends and every page: a wrong length shows up as an overrun.
            volatile unsigned char sink = 0;
            for (ssize_t i = 0; i < inflated; i += 4096) sink = sink ^ out[i];
            sink = sink ^ out[inflated - 1];
            std::free(out);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || (data[0] & 1) == 0) {
        inflateAll(data, size);
        return 0;
    }
    std::vector<unsigned char> stream = compressed(data + 4, size - 4, data[0] & 2);
    if (stream.empty()) return 0;
    const size_t cut = stream.size() - (data[1] % stream.size());  // keep 1 .. all bytes
    stream.resize(cut);
    if (data[0] & 4) stream[data[2] % stream.size()] ^= data[3] | 1;
    inflateAll(stream.data(), stream.size());
    return 0;
}
