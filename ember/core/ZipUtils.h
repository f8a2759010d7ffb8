#pragma once

#include <sys/types.h>

#include <cstdint>

namespace ember {

// In-memory decompression: zlib or gzip streams of unknown final size, and the EMZ container
// (a 16-byte big-endian header followed by a zlib stream, plain "EMZ!" or enciphered "EMZp").
// Output buffers come from the C allocator and are freed by the caller with free().
// Every failure writes one log line with the reason and hands back no partial output.
class ZipUtils {
public:
    // Largest output any of these functions produces; a larger stream is a data error.
    static constexpr ssize_t kMaxInflatedSize = 256 * 1024 * 1024;
    // Starting buffer size of inflateMemory.
    static constexpr ssize_t kDefaultInflateHint = 256 * 1024;

    // Inflates a zlib or gzip stream (the header is recognised) into a buffer that starts at the
    // hint's size and doubles as needed. Returns the inflated length with the buffer in *out, or 0
    // with *out null (corrupt, truncated or oversized data, no memory, or a stream of nothing).
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // Inflates a zlib or gzip stream into a buffer of at most maxLength bytes (and at most
    // kMaxInflatedSize): a longer stream is cut there, its rest never decoded. Returns the inflated
    // length with the buffer in *out, or 0 with *out null (corrupt or truncated data, no memory, a
    // stream of nothing, or no room).
    static ssize_t inflateMemoryWithCap(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t maxLength);

    // At least 16 bytes beginning with "EMZ!" or "EMZp".
    static bool isEMZBuffer(const unsigned char* buffer, ssize_t length);
    // At least 2 bytes beginning with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

    // Unpacks an EMZ container. An enciphered one is deciphered in place, so the buffer changes.
    // Returns the uncompressed length with the buffer in *out, or -1 with *out null.
    static int inflateEMZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);

    // The 128-bit key of enciphered containers. The engine ships none: until the application sets
    // one, every "EMZp" container is refused.
    static void setEMZCipherKey(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4);
    // Forgets the key and wipes the keystream derived from it.
    static void clearEMZCipherKey();
};

}  // namespace ember
