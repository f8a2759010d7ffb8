/*
 * Tests Base64 decoding at two levels: Base64Utils, which allocates the output buffer, and
 * base64Decode, which fills one supplied by the caller. The decode() helper wraps the first,
 * copies the result into a Decoded and frees the buffer, so that cases can compare plain values.
 * An encoder written here supplies input for round trips. The cases cover skipped characters,
 * padding, incomplete groups, null arguments and wrapped text.
 */
#include "ember/core/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace {

struct Decoded {
    int length;
    // Tells a missing buffer, the sign of an error, from an allocated buffer holding zero bytes.
    // Both have length 0.
    bool null;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);  // must be overwritten
    const int length = ember::Base64Utils(reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<unsigned int>(text.size()), &out);
    Decoded d{length, out == nullptr, std::string()};
    if (out) {
        d.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(length > 0 ? length : 0));
        // The caller owns the buffer and releases it with free(). That includes the buffer
        // returned for empty input, which is not null.
        std::free(out);
    }
    return d;
}

// Our own encoder, for round trips.
std::string encode(const std::string& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes become four 6-bit indices. "Man" is 0x4D616E, which splits into 19, 22, 5 and
    // 46, giving "TWFu".
    for (; i + 3 <= data.size(); i += 3) {
        // The casts matter for bytes from 0x80 up: a signed char would be sign-extended and spoil
        // the bits above it.
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // One or two bytes are left, padded with zero bits on the right. "Ma" leaves the low four
        // bits of "a" for the third character: 0001 followed by 00 is 4, or "E", so the result is
        // "TWE=".
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

TEST(Base64Test, DecodesGroupsAndEndings) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Strings are compared with their length, so the row of three zero bytes is not cut at its
    // first zero.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFuTWFu", "ManMan"},
        {"TW\nFu", "Man"},        // line breaks inside are skipped
        {" T W F u ", "Man"},     // and so are spaces
        {"TW*F@u\t\r\n", "Man"},  // and anything else outside the alphabet
        {"TWFuTQ", "Man"},        // a partial group without "=" is dropped
        {"TWFuT", "Man"},
        {"TQ==TWFu", "M"},  // "=" ends the data
        {"=TWFu", ""},
        {"", ""},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const Decoded d = decode(c.text);
        EXPECT_EQ(d.length, static_cast<int>(c.expected.size()));
        // Input that yields no bytes, such as "" or "=TWFu", is not an error and still gets a
        // buffer.
        EXPECT_FALSE(d.null);
        EXPECT_EQ(d.bytes, c.expected);
    }
}

TEST(Base64Test, ALoneCharacterBeforeTheEndIsAnError) {
    ember::test::LogCapture log;
    testing::internal::CaptureStdout();
    // One character carries 6 bits, two short of a byte, so nothing can be decoded from it.
    const Decoded d = decode("T=");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.length, 0);
    EXPECT_TRUE(d.null);
    // Both messages are log lines, each with its line end.
    EXPECT_EQ(log.all(), (std::vector<std::string>{"base64Decode: encoding incomplete: at least 2 bits missing",
                                                    "Base64Utils: error decoding"}));
    EXPECT_EQ(out,
              "base64Decode: encoding incomplete: at least 2 bits missing\n"
              "Base64Utils: error decoding\n");

    log.clear();
    testing::internal::CaptureStdout();
    // The complete group "TWFu" in front does not help: one lone character before the padding
    // withholds the whole result.
    EXPECT_TRUE(decode("TWFuT===").null);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.count(), 2u);
}

TEST(Base64Test, NullInputGivesNoBuffer) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);  // must be overwritten
    EXPECT_EQ(ember::Base64Utils(nullptr, 8, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ember::Base64Utils(nullptr, 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    // A null output pointer is accepted too and gives 0 even for valid text.
    EXPECT_EQ(ember::Base64Utils(reinterpret_cast<const unsigned char*>("TWFu"), 4, nullptr), 0);
}

TEST(Base64Test, DecodeReportsErrorsAndLength) {
    unsigned char out[16];
    // A value no case here produces, so the check below proves that the length was written.
    unsigned int length = 99;
    const std::string text = "TWFuTWE=";
    EXPECT_EQ(ember::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<unsigned int>(text.size()), out, &length),
              0);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "ManMa");

    testing::internal::CaptureStderr();
    const std::string bad = "TWFuT=";
    // The return value 1 signals the error, yet the length still counts the 3 bytes of the
    // complete group before it. Base64Utils reports 0 in such a case.
    EXPECT_EQ(ember::base64Decode(reinterpret_cast<const unsigned char*>(bad.data()),
                                  static_cast<unsigned int>(bad.size()), out, &length),
              1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(length, 3u);

    // Null input counts as empty and not as an error: the result is 0 and the length is reset.
    EXPECT_EQ(ember::base64Decode(nullptr, 10, out, &length), 0);
    EXPECT_EQ(length, 0u);
}

TEST(Base64Test, RoundTripsEveryByteValueAndLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The lengths cover every remainder modulo 3, so each form of padding occurs: 255 fills whole
    // groups and 256 leaves one byte over.
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 255u, 256u}) {
        SCOPED_TRACE(n);
        const std::string data = all.substr(0, n);
        const Decoded d = decode(encode(data));
        EXPECT_EQ(d.bytes, data);
    }
    // Long text wrapped into 76-character lines, the way files carry it.
    std::string big;
    // The multiplier is odd, so the low byte runs through all 256 values before it repeats.
    for (int i = 0; i < 40000; ++i) big += static_cast<char>((i * 7919) & 0xFF);
    std::string wrapped;
    const std::string encoded = encode(big);
    // substr() stops at the end of the text, so the last line may be shorter. Each inserted line
    // break has to be skipped by the decoder.
    for (size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\n";
    EXPECT_EQ(decode(wrapped).bytes, big);
}
