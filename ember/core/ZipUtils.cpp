#include "ember/core/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ember/core/Log.h"

namespace ember {

namespace {

// 15 window bits, plus 32: zlib and gzip headers are both recognised.
constexpr int kAutoHeaderWindowBits = 15 + 32;

// Deflate cannot expand by more than 1032:1 (a 258-byte match in two bits), so a container whose
// declared length exceeds that over its stream is lying about it.
constexpr ssize_t kMaxDeflateRatio = 1032;

constexpr size_t kEMZHeaderSize = 16;
constexpr size_t kKeystreamWords = 1024;
// Words from offset 12 that are all enciphered; after them only every 64th one is.
constexpr size_t kFullyEncipheredWords = 512;
constexpr size_t kSparseStride = 64;

uint32_t readBigEndian16(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t readLittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeLittleEndian32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

// XXTEA (corrected block TEA) encipherment of n words in place.
void xxteaEncipher(uint32_t* v, size_t n, const uint32_t key[4]) {
    if (n < 2) return;
    constexpr uint32_t kDelta = 0x9E3779B9;
    unsigned rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        const unsigned e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            const uint32_t y = v[(p + 1) % n];
            const uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            z = v[p] += mx;
        }
    } while (--rounds);
}

struct CipherState {
    std::mutex mutex;
    bool hasKey = false;
    bool keystreamReady = false;
    uint32_t key[4] = {};
    uint32_t keystream[kKeystreamWords] = {};

    void wipe() {
        // volatile so the wipe is not optimised away as a dead store
        volatile uint32_t* k = key;
        for (size_t i = 0; i < 4; ++i) k[i] = 0;
        volatile uint32_t* s = keystream;
        for (size_t i = 0; i < kKeystreamWords; ++i) s[i] = 0;
        hasKey = false;
        keystreamReady = false;
    }
};

CipherState& cipherState() {
    static CipherState state;
    return state;
}

// Deciphers the words from offset 12 on. False when no key has been set.
bool decipherEMZ(unsigned char* buffer, size_t length) {
    CipherState& state = cipherState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.hasKey) return false;
    if (!state.keystreamReady) {
        std::fill(std::begin(state.keystream), std::end(state.keystream), 0u);
        xxteaEncipher(state.keystream, kKeystreamWords, state.key);
        state.keystreamReady = true;
    }

    unsigned char* words = buffer + 12;
    const size_t count = (length - 12) / 4;
    size_t next = 0;
    auto apply = [&](size_t index) {
        unsigned char* p = words + index * 4;
        writeLittleEndian32(p, readLittleEndian32(p) ^ state.keystream[next]);
        next = (next + 1) % kKeystreamWords;
    };
    const size_t dense = std::min(count, kFullyEncipheredWords);
    for (size_t i = 0; i < dense; ++i) apply(i);
    for (size_t i = kFullyEncipheredWords; i < count; i += kSparseStride) apply(i);
    return true;
}

ssize_t inflateFailed(unsigned char** out, unsigned char* buffer, ssize_t inLength, const char* reason) {
    std::free(buffer);
    *out = nullptr;
    log("ZipUtils::inflateMemory: cannot inflate data of %zd bytes: %s", inLength, reason);
    return 0;
}

// Why an inflate call that did not end the stream stopped the inflation, or null when the output
// buffer is merely full.
const char* inflateStepError(const z_stream& stream, int status) {
    if (status == Z_NEED_DICT) return "a preset dictionary is required";
    if (status == Z_MEM_ERROR) return "out of memory";
    if (status != Z_OK && status != Z_BUF_ERROR) return stream.msg ? stream.msg : "corrupt data";
    // Room left but no progress: the input ended before the stream did.
    if (stream.avail_out != 0) return "truncated data";
    return nullptr;
}

// Inflates into a buffer of `size` bytes that, when it grows, doubles up to the ceiling; one that does
// not grow cuts the stream where it is full.
ssize_t inflateInto(const unsigned char* in, ssize_t inLength, unsigned char** out, size_t size, bool grows) {
    if (!in || inLength <= 0) return inflateFailed(out, nullptr, inLength, "no input");
    if (static_cast<uint64_t>(inLength) > UINT32_MAX) {
        return inflateFailed(out, nullptr, inLength, "input too large");
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) return inflateFailed(out, nullptr, inLength, "out of memory");

    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(size);
    if (inflateInit2(&stream, kAutoHeaderWindowBits) != Z_OK) {
        return inflateFailed(out, buffer, inLength, "out of memory");
    }

    constexpr auto kCeiling = static_cast<size_t>(ZipUtils::kMaxInflatedSize);
    const char* error = nullptr;
    for (;;) {
        // All the input is there: a buffer that does not grow is filled in one call, and finishing
        // spares zlib its window.
        const int status = inflate(&stream, grows ? Z_NO_FLUSH : Z_FINISH);
        if (status == Z_STREAM_END) break;
        error = inflateStepError(stream, status);
        if (error || !grows) break;
        if (size == kCeiling) {
            // Full at the ceiling: only a stream that has nothing left to write may still end, so
            // keep going while inflate makes progress without room (header or trailer bytes).
            if (status == Z_OK) continue;
            error = "inflated size exceeds 256 MiB";
            break;
        }
        const size_t grown = std::min(size * 2, kCeiling);
        auto* larger = static_cast<unsigned char*>(std::realloc(buffer, grown));
        if (!larger) {
            error = "out of memory";
            break;
        }
        buffer = larger;
        stream.next_out = buffer + size;
        stream.avail_out = static_cast<uInt>(grown - size);
        size = grown;
    }
    const size_t produced = size - stream.avail_out;
    inflateEnd(&stream);
    if (error) return inflateFailed(out, buffer, inLength, error);
    if (produced == 0) {
        // A valid stream of nothing: no buffer to hand out, so 0 never comes with memory to free.
        std::free(buffer);
        *out = nullptr;
        return 0;
    }

    *out = buffer;
    return static_cast<ssize_t>(produced);
}

int emzFailed(unsigned char** out, ssize_t length, const char* reason) {
    *out = nullptr;
    log("ZipUtils::inflateEMZBuffer: cannot unpack EMZ data of %zd bytes: %s", length, reason);
    return -1;
}

}  // namespace

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    if (!out) {
        log("ZipUtils::inflateMemoryWithHint: cannot inflate data of %zd bytes: no output pointer", inLength);
        return 0;
    }
    const auto size = static_cast<size_t>(std::clamp<ssize_t>(outLengthHint, 1, kMaxInflatedSize));
    return inflateInto(in, inLength, out, size, true);
}

ssize_t ZipUtils::inflateMemoryWithCap(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t maxLength) {
    if (!out) {
        log("ZipUtils::inflateMemoryWithCap: cannot inflate data of %zd bytes: no output pointer", inLength);
        return 0;
    }
    if (in && inLength > 0 && maxLength <= 0) {
        return inflateFailed(out, nullptr, inLength, "no room for the output");
    }
    const auto size = static_cast<size_t>(std::clamp<ssize_t>(maxLength, 1, kMaxInflatedSize));
    return inflateInto(in, inLength, out, size, false);
}

bool ZipUtils::isEMZBuffer(const unsigned char* buffer, ssize_t length) {
    if (!buffer || length < static_cast<ssize_t>(kEMZHeaderSize)) return false;
    return std::memcmp(buffer, "EMZ!", 4) == 0 || std::memcmp(buffer, "EMZp", 4) == 0;
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int ZipUtils::inflateEMZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
    if (!out) {
        log("ZipUtils::inflateEMZBuffer: cannot unpack EMZ data of %zd bytes: no output pointer", length);
        return -1;
    }
    if (!buffer || length < static_cast<ssize_t>(kEMZHeaderSize)) {
        return emzFailed(out, length, "shorter than its 16-byte header");
    }
    if (static_cast<uint64_t>(length) > UINT32_MAX) return emzFailed(out, length, "too large");

    const uint32_t compression = readBigEndian16(buffer + 4);
    const uint32_t version = readBigEndian16(buffer + 6);
    if (std::memcmp(buffer, "EMZ!", 4) == 0) {
        if (compression != 0) return emzFailed(out, length, "unknown compression type");
        if (version > 2) return emzFailed(out, length, "unsupported version");
    } else if (std::memcmp(buffer, "EMZp", 4) == 0) {
        if (compression != 0) return emzFailed(out, length, "unknown compression type");
        if (version != 0) return emzFailed(out, length, "unsupported version");
        if (!decipherEMZ(buffer, static_cast<size_t>(length))) {
            return emzFailed(out, length, "enciphered, and no key has been set");
        }
    } else {
        return emzFailed(out, length, "not an EMZ signature");
    }

    const uint32_t declared = readBigEndian32(buffer + 12);
    const ssize_t streamLength = length - static_cast<ssize_t>(kEMZHeaderSize);
    if (declared == 0) return emzFailed(out, length, "declared length is 0");
    if (declared > static_cast<uint64_t>(kMaxInflatedSize)) {
        return emzFailed(out, length, "declared length exceeds 256 MiB");
    }
    if (static_cast<ssize_t>(declared) > streamLength * kMaxDeflateRatio) {
        return emzFailed(out, length, "declared length is more than the stream can hold");
    }

    auto* data = static_cast<unsigned char*>(std::malloc(declared));
    if (!data) return emzFailed(out, length, "out of memory");
    uLongf produced = declared;
    const int status = uncompress(data, &produced, buffer + kEMZHeaderSize, static_cast<uLong>(streamLength));
    if (status != Z_OK || produced != declared) {
        std::free(data);
        if (status == Z_OK) return emzFailed(out, length, "stream shorter than its declared length");
        if (status == Z_BUF_ERROR) return emzFailed(out, length, "stream longer than its declared length");
        if (status == Z_MEM_ERROR) return emzFailed(out, length, "out of memory");
        return emzFailed(out, length, "corrupt or truncated zlib stream");
    }
    *out = data;
    return static_cast<int>(declared);
}

void ZipUtils::setEMZCipherKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4) {
    CipherState& state = cipherState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.wipe();
    state.key[0] = k1;
    state.key[1] = k2;
    state.key[2] = k3;
    state.key[3] = k4;
    state.hasKey = true;
}

void ZipUtils::clearEMZCipherKey() {
    CipherState& state = cipherState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.wipe();
}

}  // namespace ember
