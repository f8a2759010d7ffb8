/*
 * Turns base64 text into bytes in one pass. Each alphabet character adds 6 bits to an accumulator,
 * and four of them yield three bytes; an "=" ends the loop and lets the leftover characters be
 * flushed. Base64Utils wraps the decoder: it sizes and allocates the buffer, and frees it again
 * when the decoder reports an error.
 */
#include "ember/core/Base64.h"

#include <cstdlib>

#include "ember/core/Log.h"

namespace ember {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
    signed char value[256];
    constexpr DecodeTable() : value() {
        // Marks all 256 byte values as outside the alphabet first, so the decoder can tell a
        // skipped character (-1) from "A", which is 0.
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};

constexpr DecodeTable kDecode;

}  // namespace

int base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                 unsigned int* outputLength) {
    unsigned int accumulator = 0;
    int group = 0;
    unsigned int written = 0;
    bool ended = false;
    if (!input) inputLength = 0;

    for (unsigned int i = 0; i < inputLength; ++i) {
        const unsigned char c = input[i];
        if (c == '=') {
            ended = true;
            break;
        }
        const int value = kDecode.value[c];
        if (value < 0) continue;
        accumulator += static_cast<unsigned int>(value);
        // "TWFu" has the values 19, 22, 5 and 46, which gather to 5071214 and split into the bytes
        // 77, 97 and 110.
        if (++group == 4) {
            output[written++] = static_cast<unsigned char>(accumulator >> 16);
            output[written++] = static_cast<unsigned char>(accumulator >> 8);
            output[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            group = 0;
        } else {
            accumulator <<= 6;
        }
    }

    int errors = 0;
    if (ended) {
        // The accumulator was already shifted by 6 after the last character, hence these shifts:
        // "TQ==" gives (19 * 64 + 16) << 6 = 78848, and 78848 >> 10 is 77.
        switch (group) {
            case 3:
                output[written++] = static_cast<unsigned char>(accumulator >> 16);
                output[written++] = static_cast<unsigned char>(accumulator >> 8);
                break;
            case 2:
                output[written++] = static_cast<unsigned char>(accumulator >> 10);
                break;
            case 1:
                log("base64Decode: encoding incomplete: at least 2 bits missing");
                errors = 1;
                break;
            default:
                break;
        }
    }
    *outputLength = written;
    return errors;
}

int Base64Utils(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!in) return 0;
    // Computed in double so that the multiplication by 3 cannot wrap; 8 characters give 7 bytes,
    // and empty input still asks for 1.
    const unsigned int capacity = static_cast<unsigned int>(inLength * 3.0 * 0.25 + 1);
    *out = static_cast<unsigned char*>(std::malloc(capacity));
    if (!*out) return 0;

    unsigned int length = 0;
    if (base64Decode(in, inLength, *out, &length) > 0) {
        log("Base64Utils: error decoding");
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    // The length can be 0 with *out non-null, and the caller must still free that buffer.
    return static_cast<int>(length);
}

}  // namespace ember
