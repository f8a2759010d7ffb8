/*
 * Tests decompression of zlib and gzip data and of EMZ containers, plain and enciphered, against
 * fixtures built here. Helpers compress patterned data with zlib, wrap it in a container header
 * and, for the enciphered form, XOR it with a keystream from a cipher written separately for the
 * tests. The results are malloc'd buffers, held by small owning structs or freed by hand. Failing
 * calls must return 0 for streams or -1 for containers, null the output pointer and, where a log
 * is captured, write exactly one line. The cipher key is shared state, so tests that set it use a
 * fixture that clears it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/ZipUtils.h"
#include "tests/support/LogCapture.h"

using ember::ZipUtils;
using ember::test::LogCapture;

namespace {

using Bytes = std::vector<unsigned char>;

// Deterministic, so a test can rebuild the same bytes from the size alone. Every seventh byte is
// noise from the generator's top bits; the others count up slowly, in steps 13 bytes long, and
// wrap at 256.
Bytes patterned(size_t size) {
    Bytes bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        // Some repetition so the data compresses, some noise so it does not vanish.
        state = state * 1103515245u + 12345u;
        bytes[i] =
            (i % 7 == 0) ? static_cast<unsigned char>(state >> 24) : static_cast<unsigned char>(i / 13);
    }
    return bytes;
}

// windowBits 15 gives a zlib wrapper, 31 a gzip one, -15 a raw deflate stream.
Bytes deflateWith(const Bytes& data, int windowBits, const Bytes& dictionary = {}) {
    // Zero initialisation also leaves the allocator hooks null, which makes zlib use its default
    // allocator.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Must come after init and before the first deflate call. The zlib header then announces a
    // preset dictionary, and a reader that has none cannot continue.
    if (!dictionary.empty()) {
        deflateSetDictionary(&s, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    // Room for the worst case, so that a single Z_FINISH call can complete the stream; otherwise
    // it would not return Z_STREAM_END.
    Bytes out(deflateBound(&s, data.size()) + 64);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes zlibOf(const Bytes& data) {
    return deflateWith(data, 15);
}
Bytes gzipOf(const Bytes& data) {
    return deflateWith(data, 31);
}

// Raw deflate blocks for `size` zeros that refer to nothing before them, ending on a byte boundary.
Bytes deflatedZerosBlock(size_t size) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const Bytes zeros(size, 0);
    Bytes out(deflateBound(&s, size) + 64);
    s.next_in = const_cast<Bytef*>(zeros.data());
    s.avail_in = static_cast<uInt>(size);
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A full flush pads to a byte boundary and forgets earlier data, which is what lets the block
    // be repeated and joined to others. The stream is not finished, so the result is Z_OK and not
    // Z_STREAM_END.
    EXPECT_EQ(deflate(&s, Z_FULL_FLUSH), Z_OK);
    out.resize(s.total_out);
    // The stream was never finished, so zlib returns Z_DATA_ERROR here although the memory is
    // freed; the result is not checked.
    deflateEnd(&s);
    return out;
}

// A zlib stream of `size` zero bytes, built from one compressed mebibyte repeated, so that huge
// inputs cost little to make.
Bytes zlibOfZeros(size_t size) {
    const size_t mebibyte = 1 << 20;
    const Bytes block = deflatedZerosBlock(mebibyte);
    // The two zlib header bytes. Read as one number they must be a multiple of 31: 0x7801 is 30721
    // = 31 * 991.
    Bytes out = {0x78, 0x01};
    for (size_t i = 0; i < size / mebibyte; ++i) out.insert(out.end(), block.begin(), block.end());
    // The part left over after whole mebibytes gets a block of its own; for 3 MiB + 17 that is
    // three repeats and a 17-byte block.
    if (size % mebibyte) {
        const Bytes rest = deflatedZerosBlock(size % mebibyte);
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.insert(out.end(), {0x03, 0x00});  // an empty final block
    // Adler-32 of zeros: a stays 1, b counts the bytes.
    const uint32_t adler = ((size % 65521) << 16) | 1;
    // The checksum is stored most significant byte first. For 3 MiB + 17 = 3145745 zeros, the
    // remainder by 65521 is 737, so the bytes are 02 E1 00 01.
    for (int i = 0; i < 4; ++i) out.push_back((adler >> (24 - 8 * i)) & 0xFF);
    return out;
}

// Owns the buffer handed out by the inflater and frees it with std::free, even when a check fails.
// Build it in place from a returned value only: a copy would free the same buffer twice.
struct Inflated {
    ssize_t length;
    unsigned char* bytes;
    Bytes contents() const { return bytes ? Bytes(bytes, bytes + length) : Bytes(); }
    ~Inflated() { std::free(bytes); }
};

Inflated inflateOf(const Bytes& in, ssize_t hint = ZipUtils::kDefaultInflateHint) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);  // must be overwritten
    const ssize_t length =
        ZipUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &out, hint);
    return {length, out};
}

void putBigEndian16(unsigned char* p, uint32_t v) {
    p[0] = (v >> 8) & 0xFF;
    p[1] = v & 0xFF;
}

void putBigEndian32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (24 - 8 * i)) & 0xFF;
}

// Builds the 16-byte header by hand: signature at 0, compression at 4, version at 6, reserved
// bytes at 8, declared length at 12, all numbers big-endian, then the stream. The declared length
// is passed separately so that a test can make it disagree with the data.
Bytes emzOf(const char* signature, uint32_t compression, uint32_t version, uint32_t declared,
            const Bytes& stream) {
    Bytes out(16 + stream.size(), 0);
    std::memcpy(out.data(), signature, 4);
    putBigEndian16(out.data() + 4, compression);
    putBigEndian16(out.data() + 6, version);
    // The reserved bytes are deliberately not zero: containers made this way must still unpack.
    std::memcpy(out.data() + 8, "rsvd", 4);
    putBigEndian32(out.data() + 12, declared);
    std::copy(stream.begin(), stream.end(), out.begin() + 16);
    return out;
}

// The well-formed variant: compression 0, a zlib stream and the true length.
Bytes emzOf(const char* signature, uint32_t version, const Bytes& data) {
    return emzOf(signature, 0, version, static_cast<uint32_t>(data.size()), zlibOf(data));
}

// An independent XXTEA (the corrected block TEA) for building enciphered fixtures.
void xxtea(uint32_t* v, size_t n, const uint32_t key[4]) {
    // Needs at least two words. z starts as the last word because the block is treated as a ring,
    // where the neighbour before v[0] is v[n - 1].
    uint32_t sum = 0, z = v[n - 1], y;
    // Short blocks get more rounds: 6 + 52 / 2 = 32 for two words, but only 6 for the 1,024-word
    // keystream.
    for (unsigned rounds = 6 + 52 / n; rounds > 0; --rounds) {
        sum += 0x9E3779B9;
        const unsigned e = (sum >> 2) & 3;
        // Declared outside the loop because the step for the last word still uses p, then equal to
        // n - 1.
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] +=
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        y = v[0];
        z = v[n - 1] +=
            (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    }
}

constexpr uint32_t kKey[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

// XORs the words from offset 12 as an enciphered container has them: the first 512 words, then
// every 64th, each with the next word of the keystream (1,024 zero words enciphered under the key).
void applyKeystream(Bytes& container, const uint32_t key[4]) {
    std::vector<uint32_t> keystream(1024, 0);
    xxtea(keystream.data(), keystream.size(), key);
    // Counting starts at offset 12, so the declared length is enciphered too, while signature,
    // compression and version stay readable. One to three trailing bytes that fill no word are
    // left plain. The container must hold at least 12 bytes, or the subtraction wraps.
    const size_t words = (container.size() - 12) / 4;
    size_t next = 0;
    auto xorWord = [&](size_t i) {
        unsigned char* p = container.data() + 12 + 4 * i;
        // Words are little-endian here, unlike the header fields. The cast on p[3] keeps the shift
        // by 24 out of signed int.
        uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
        // The keystream advances per word touched, not per position: word 512 uses entry 512, but
        // word 576 uses entry 513. After 1,024 uses it starts again at entry 0.
        w ^= keystream[next++ % 1024];
        for (int b = 0; b < 4; ++b) p[b] = (w >> (8 * b)) & 0xFF;
    };
    for (size_t i = 0; i < std::min<size_t>(words, 512); ++i) xorWord(i);
    for (size_t i = 512; i < words; i += 64) xorWord(i);
}

// The container counterpart of Inflated, with the same ownership rule; its length is an int and is
// -1 on failure.
struct Unpacked {
    int length;
    unsigned char* bytes;
    Bytes contents() const { return bytes ? Bytes(bytes, bytes + length) : Bytes(); }
    ~Unpacked() { std::free(bytes); }
};

// Takes the container by value because the unpacker receives a writable buffer; the caller's copy
// stays as it was and can be unpacked again.
Unpacked unpack(Bytes container) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length =
        ZipUtils::inflateEMZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out);
    return {length, out};
}

// The cipher key outlives a single call, so it is cleared on both sides of a test: an earlier key
// cannot leak in, nor this one leak out.
class ZipUtilsTest : public testing::Test {
protected:
    void SetUp() override { ZipUtils::clearEMZCipherKey(); }
    void TearDown() override { ZipUtils::clearEMZCipherKey(); }
};

}  // namespace

TEST(ZipUtilsDetectTest, RecognisesTheSignatures) {
    struct Case {
        std::string bytes;
        bool emz, gzip;
    };
    // The explicit std::string(12, '\0') is needed because a literal would end at its first zero
    // byte. Four signature bytes plus 12 make exactly the 16-byte minimum.
    const Case cases[] = {
        {"EMZ!" + std::string(12, '\0'), true, false},
        {"EMZp" + std::string(12, '\0'), true, false},
        {"EMZ!" + std::string(11, '\0'), false, false},  // 15 bytes: too short for the header
        {"EMZx" + std::string(12, '\0'), false, false},
        {"emz!" + std::string(12, '\0'), false, false},
        {"\x1f\x8b", false, true},
        {"\x1f", false, false},
        {"\x8b\x1f", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const auto n = static_cast<ssize_t>(c.bytes.size());
        EXPECT_EQ(ZipUtils::isEMZBuffer(p, n), c.emz) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ZipUtils::isGZipBuffer(p, n), c.gzip) << testing::PrintToString(c.bytes);
    }
    // The lengths are those that would suffice with real data, so only the null pointer can cause
    // the refusal.
    EXPECT_FALSE(ZipUtils::isEMZBuffer(nullptr, 16));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
}

TEST(ZipUtilsInflateTest, GrowsFromTheDefaultHintToAMebibyte) {
    const Bytes data = patterned(1 << 20);
    const Bytes zlib = zlibOf(data);
    unsigned char* out = nullptr;
    const ssize_t length = ZipUtils::inflateMemory(zlib.data(), static_cast<ssize_t>(zlib.size()), &out);
    ASSERT_EQ(length, 1048576);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
    std::free(out);
}

TEST(ZipUtilsInflateTest, GzipAndZlibWrappersGiveTheSameBytes) {
    const Bytes data = patterned(100000);
    const Inflated fromZlib = inflateOf(zlibOf(data));
    const Inflated fromGzip = inflateOf(gzipOf(data));
    EXPECT_EQ(fromZlib.length, 100000);
    EXPECT_EQ(fromZlib.contents(), data);
    EXPECT_EQ(fromGzip.contents(), data);
}

TEST(ZipUtilsInflateTest, AnyHintWorks) {
    const Bytes data = patterned(5000);
    // The hint may affect only how memory is obtained, never the result. The values cover
    // negative, zero, one byte short, exact and 1 TiB, which is far above the 256 MiB ceiling.
    for (ssize_t hint :
         {ssize_t(-5), ssize_t(0), ssize_t(1), ssize_t(4999), ssize_t(5000), ssize_t(1) << 40}) {
        const Inflated result = inflateOf(zlibOf(data), hint);
        EXPECT_EQ(result.contents(), data) << "hint " << hint;
    }
    // Capturing starts here so that the check below sees only what the empty stream logs. A length
    // of 0 alone does not tell an empty stream from a failure; the log does.
    LogCapture log;
    const Inflated empty = inflateOf(zlibOf({}), 16);
    EXPECT_EQ(empty.length, 0);  // a valid stream of nothing: no buffer, and no error
    EXPECT_EQ(empty.bytes, nullptr);
    EXPECT_TRUE(log.all().empty());
}

TEST(ZipUtilsInflateTest, MalformedInputFailsWithOneLogLine) {
    const Bytes data = patterned(300000);
    const Bytes zlib = zlibOf(data);
    const Bytes gzip = gzipOf(data);
    Bytes badChecksum = zlib;
    // The last byte belongs to the Adler-32 trailer, so the data itself decodes correctly and only
    // the final check can fail.
    badChecksum.back() ^= 0x5A;
    Bytes badGzipCrc = gzip;
    // A gzip stream ends with four CRC bytes and four length bytes, so the sixth byte from the end
    // lies in the CRC.
    badGzipCrc[gzip.size() - 6] ^= 0x01;
    Bytes badBlock = zlib;
    // Index 2 is the first byte after the zlib header. Its low three bits hold the final-block
    // flag and the block type, and type 3 is invalid.
    badBlock[2] = 0xFF;  // reserved block type
    const Bytes dictionary(64, 'd');

    struct Case {
        const char* name;
        Bytes input;
        const char* reason;
    };
    // Each row breaks the input in one way and names a fragment its message must contain. The
    // truncated gzip row loses just three bytes of the trailer: all data is present, yet the
    // stream must count as incomplete.
    const Case cases[] = {
        {"empty", {}, "no input"},
        {"truncated zlib", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2), "truncated"},
        {"truncated gzip", Bytes(gzip.begin(), gzip.end() - 3), "truncated"},
        {"header only", Bytes(zlib.begin(), zlib.begin() + 2), "truncated"},
        {"wrong magic", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, "incorrect header"},
        {"raw deflate", deflateWith(data, -15), "incorrect header"},
        {"bad adler", badChecksum, "check"},
        {"bad crc", badGzipCrc, "check"},
        {"bad block", badBlock, "block type"},
        {"needs dictionary", deflateWith(data, 15, dictionary), "dictionary"},
    };
    for (const Case& c : cases) {
        // A fresh capture per row, so the count of one line applies to this call alone.
        LogCapture log;
        const Inflated result = inflateOf(c.input);
        EXPECT_EQ(result.length, 0) << c.name;
        EXPECT_EQ(result.bytes, nullptr) << c.name;
        // ASSERT rather than EXPECT, because the next lines index the first log entry and must not
        // run when there is none.
        ASSERT_EQ(log.all().size(), 1u) << c.name;
        EXPECT_NE(log.all()[0].find(c.reason), std::string::npos) << c.name << ": " << log.all()[0];
        EXPECT_NE(log.all()[0].find(std::to_string(c.input.size()) + " bytes"), std::string::npos)
            << log.all()[0];
    }
    {
        LogCapture log;
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(log.all().size(), 1u);
    }
}

TEST(ZipUtilsInflateTest, ZeroStreamFixtureIsValid) {
    // Proves the hand-built stream before the ceiling tests depend on it. The odd 17 bytes send it
    // through both the repeated block and the remainder.
    const Bytes data(3 * (1 << 20) + 17, 0);
    const Inflated result = inflateOf(zlibOfZeros(data.size()));
    EXPECT_EQ(result.contents(), data);
}

TEST(ZipUtilsInflateTest, StopsAtTheCeiling) {
    const ssize_t ceiling = ZipUtils::kMaxInflatedSize;
    {
        // The limit is inclusive: exactly the ceiling succeeds, one byte more fails. The last byte
        // is read to show that the buffer really extends that far.
        const Inflated exact = inflateOf(zlibOfZeros(ceiling));
        EXPECT_EQ(exact.length, ceiling);
        ASSERT_NE(exact.bytes, nullptr);
        EXPECT_EQ(exact.bytes[ceiling - 1], 0);
    }
    LogCapture log;
    // Nothing partial is handed out: the bytes decoded before the limit was passed are dropped,
    // and the result looks like any other failure.
    const Inflated over = inflateOf(zlibOfZeros(ceiling + 1));
    EXPECT_EQ(over.length, 0);
    EXPECT_EQ(over.bytes, nullptr);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("exceeds 256 MiB"), std::string::npos) << log.all()[0];
}

TEST_F(ZipUtilsTest, UnpacksPlainContainersUpToVersion2) {
    const Bytes data = patterned(70000);
    // Version 2 is the last one accepted for plain containers; version 3 is among the refused
    // cases below.
    for (uint32_t version : {0u, 1u, 2u}) {
        const Unpacked result = unpack(emzOf("EMZ!", version, data));
        EXPECT_EQ(result.length, 70000) << version;
        EXPECT_EQ(result.contents(), data) << version;
    }
}

TEST_F(ZipUtilsTest, MalformedContainersFailWithOneLogLine) {
    const Bytes data = patterned(4096);
    const Bytes stream = zlibOf(data);
    const auto size = static_cast<uint32_t>(data.size());
    const Bytes good = emzOf("EMZ!", 0, 0, size, stream);
    Bytes corrupt = good;
    // Skips the 16-byte container header and the two zlib header bytes to spoil the first deflate
    // block.
    corrupt[16 + 2] = 0xFF;

    struct Case {
        const char* name;
        Bytes container;
        const char* reason;
    };
    // The declared length is tested from several sides. 100 MiB is below the ceiling, so only a
    // comparison with the size of the stream can refuse it, as deflate expands at most about 1032
    // to 1. 4097 and 4095 are one off the true 4096 and must fail in opposite directions. The gzip
    // row shows that a container accepts only a zlib stream.
    const Case cases[] = {
        {"empty", {}, "header"},
        {"15 bytes", Bytes(good.begin(), good.begin() + 15), "header"},
        {"wrong magic", emzOf("EMX!", 0, 0, size, stream), "signature"},
        {"other fourth byte", emzOf("EMZ?", 0, 0, size, stream), "signature"},
        {"version 3", emzOf("EMZ!", 0, 3, size, stream), "version"},
        {"compression 1", emzOf("EMZ!", 1, 0, size, stream), "compression"},
        {"header only", emzOf("EMZ!", 0, 0, size, {}), "more than the stream can hold"},
        {"declared zero", emzOf("EMZ!", 0, 0, 0, stream), "declared length is 0"},
        {"declared huge", emzOf("EMZ!", 0, 0, 0xFFFFFFFFu, stream), "exceeds 256 MiB"},
        {"declared beyond ratio", emzOf("EMZ!", 0, 0, 100u << 20, stream), "more than the stream can hold"},
        {"declared too big", emzOf("EMZ!", 0, 0, size + 1, stream), "shorter than its declared"},
        {"declared too small", emzOf("EMZ!", 0, 0, size - 1, stream), "longer than its declared"},
        {"truncated stream",
         emzOf("EMZ!", 0, 0, size, Bytes(stream.begin(), stream.begin() + stream.size() / 2)), "truncated"},
        {"corrupt stream", corrupt, "corrupt"},
        {"gzip stream", emzOf("EMZ!", 0, 0, size, gzipOf(data)), "corrupt"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const Unpacked result = unpack(c.container);
        EXPECT_EQ(result.length, -1) << c.name;
        EXPECT_EQ(result.bytes, nullptr) << c.name;
        ASSERT_EQ(log.all().size(), 1u) << c.name;
        EXPECT_NE(log.all()[0].find(c.reason), std::string::npos) << c.name << ": " << log.all()[0];
        // The message gives the size of the whole container, header included, not that of the
        // stream.
        EXPECT_NE(log.all()[0].find("EMZ data of " + std::to_string(c.container.size()) + " bytes"),
                  std::string::npos)
            << log.all()[0];
    }
}

TEST_F(ZipUtilsTest, EncipheredContainersNeedAKey) {
    const Bytes data = patterned(3000);
    Bytes container = emzOf("EMZp", 0, data);
    applyKeystream(container, kKey);
    // Keeps the enciphered bytes, both to compare with after the refused call and to unpack once a
    // key is set.
    const Bytes before = container;

    LogCapture log;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateEMZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(container, before);  // nothing deciphered without a key
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("no key"), std::string::npos) << log.all()[0];

    ZipUtils::setEMZCipherKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    const Unpacked result = unpack(before);
    EXPECT_EQ(result.length, 3000);
    EXPECT_EQ(result.contents(), data);

    // Clearing must really forget the key: the container that has just unpacked is refused again.
    ZipUtils::clearEMZCipherKey();
    EXPECT_EQ(unpack(before).length, -1);
}

TEST_F(ZipUtilsTest, DeciphersDenseAndSparseWords) {
    ZipUtils::setEMZCipherKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    // Noise barely compresses, so the stream runs well past the 512 densely enciphered words
    // (2 KiB) and far enough for the sparse words to use up the keystream's 1,024 words and wrap.
    Bytes data(200000);
    uint32_t state = 99;
    for (auto& b : data) b = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
    Bytes container = emzOf("EMZp", 0, data);
    // Word 512 + 64 * 512 = 33280 is the first to take keystream entry 0 again, so the container
    // needs more words than that for the wrap to be exercised.
    ASSERT_GT((container.size() - 12) / 4, 512u + 64u * 512u);
    applyKeystream(container, kKey);
    const Unpacked result = unpack(container);
    EXPECT_EQ(result.length, 200000);
    EXPECT_EQ(result.contents(), data);
}

TEST_F(ZipUtilsTest, AWrongKeyOrVersionIsRefused) {
    const Bytes data = patterned(3000);
    Bytes container = emzOf("EMZp", 0, data);
    applyKeystream(container, kKey);

    // The failure with a wrong key must leave nothing behind: the next call, with the right key,
    // unpacks the same container.
    ZipUtils::setEMZCipherKey(1, 2, 3, 4);
    EXPECT_EQ(unpack(container).length, -1);
    ZipUtils::setEMZCipherKey(kKey[0], kKey[1], kKey[2], kKey[3]);  // the keystream follows the key
    EXPECT_EQ(unpack(container).contents(), data);

    // Enciphered containers are stricter than plain ones: version 1 is refused here although a
    // plain container may have it. Both fields lie before offset 12, so they are not enciphered,
    // and the key is right; only the field values are at fault.
    for (const auto& [compression, version] : {std::pair{0u, 1u}, std::pair{1u, 0u}}) {
        Bytes other = emzOf("EMZp", compression, version, 3000, zlibOf(data));
        applyKeystream(other, kKey);
        EXPECT_EQ(unpack(other).length, -1) << compression << "/" << version;
    }
}

TEST_F(ZipUtilsTest, AShortEncipheredBufferIsLeftAlone) {
    ZipUtils::setEMZCipherKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    // 14 bytes with a valid signature but two short of a header. A key is set, so the unchanged
    // buffer shows that the length is checked before anything is deciphered.
    Bytes shortOne = {'E', 'M', 'Z', 'p', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    const Bytes before = shortOne;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateEMZBuffer(shortOne.data(), static_cast<ssize_t>(shortOne.size()), &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(shortOne, before);
}

// Checks the test's own cipher against a known result, so that agreement between fixture and
// library cannot come from a mistake in both.
TEST(ZipUtilsCipherTest, FixtureCipherMatchesThePublishedVector) {
    // All-zero key and block: the reference ciphertext bytes ab 04 37 05 80 8c 5d 57.
    uint32_t block[2] = {0, 0};
    const uint32_t zeroKey[4] = {0, 0, 0, 0};
    xxtea(block, 2, zeroKey);
    // The bytes ab 04 37 05 read as a little-endian word, the same order that applyKeystream uses.
    EXPECT_EQ(block[0], 0x053704ABu);
    EXPECT_EQ(block[1], 0x575D8C80u);
}

TEST(ZipUtilsInflateTest, ACappedInflationStopsAtTheCapAndDecodesNoFurther) {
    const Bytes data = patterned(100000);
    struct Case {
        ssize_t cap;
        ssize_t expected;
    };
    // Reaching the cap counts as success and returns that many bytes. The caps cover a single
    // byte, one below and exactly the full length, and one beyond it, where the result is simply
    // all 100000 bytes.
    for (const Case& c : {Case{1, 1}, Case{4096, 4096}, Case{99999, 99999}, Case{100000, 100000},
                          Case{1 << 20, 100000}}) {
        for (const Bytes& stream : {zlibOf(data), gzipOf(data)}) {
            unsigned char* out = nullptr;
            const ssize_t length = ZipUtils::inflateMemoryWithCap(
                stream.data(), static_cast<ssize_t>(stream.size()), &out, c.cap);
            ASSERT_EQ(length, c.expected) << "cap " << c.cap;
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::memcmp(out, data.data(), static_cast<size_t>(length)), 0) << "cap " << c.cap;
            std::free(out);
        }
    }
    // A stream far beyond the ceiling costs only what the cap lets through.
    const Bytes huge = zlibOfZeros(ZipUtils::kMaxInflatedSize + 4096);
    unsigned char* out = nullptr;
    // The same call without a cap would fail at the ceiling; with one, the stream's full size does
    // not matter and 64 bytes come back.
    EXPECT_EQ(ZipUtils::inflateMemoryWithCap(huge.data(), static_cast<ssize_t>(huge.size()), &out, 64), 64);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[63], 0);
    std::free(out);
}

TEST(ZipUtilsInflateTest, ACappedInflationOfBadDataFailsWithOneLogLine) {
    const Bytes zlib = zlibOf(patterned(300000));
    Bytes badBlock = zlib;
    badBlock[2] = 0xFF;
    struct Case {
        const char* name;
        Bytes input;
        ssize_t cap;
        const char* reason;
    };
    // The cap decides whether an error is reached. The truncated row allows the full 300000 bytes,
    // so the input runs out first; the spoiled block is the very first one, so even a cap of 16
    // meets it. A cap of 0 is an error, not an empty success.
    const Case cases[] = {
        {"empty", {}, 16, "no input"},
        {"no room", zlib, 0, "no room"},
        {"truncated below the cap", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2), 300000, "truncated"},
        {"bad block", badBlock, 16, "block type"},
        {"wrong magic", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, 16, "incorrect header"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const auto length = static_cast<ssize_t>(c.input.size());
        // Bad data gives 0 here, as with the uncapped calls, and not the -1 used for containers.
        EXPECT_EQ(ZipUtils::inflateMemoryWithCap(c.input.data(), length, &out, c.cap), 0) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        ASSERT_EQ(log.all().size(), 1u) << c.name;
        EXPECT_NE(log.all()[0].find(c.reason), std::string::npos) << c.name << ": " << log.all()[0];
    }
}
