#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ember/renderer/ATITC.h"
#include "ember/renderer/ETC.h"
#include "ember/renderer/PVRTC.h"
#include "ember/renderer/S3TC.h"
#include "ember/renderer/TGA.h"
#include "tests/renderer/ImageFixtures.h"

namespace ember {
namespace {

using test::Bytes;
using test::bytesOf;
using test::rgb565;

struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const RGBA& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

RGBA pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

RGBA unpack(uint32_t word) {
    return {static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>((word >> 16) & 0xFF), static_cast<int>(word >> 24)};
}

// Index i of pixel i, 2 bits each.
uint32_t indices(std::initializer_list<int> values) {
    uint32_t v = 0;
    int i = 0;
    for (int x : values) v |= static_cast<uint32_t>(x) << (2 * i++);
    return v;
}

// ---------------------------------------------------------------- S3TC

TEST(S3TCDecoder, FourColourBlockInterpolatesTwoThirds) {
    const Bytes block = test::dxtColorBlock(0xF800, 0x001F, indices({0, 1, 2, 3}));
    uint32_t out[16];
    decodeS3TCBlock(bytesOf(block), 0, S3TCDecodeFlag::DXT1, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(unpack(out[1]), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(unpack(out[2]), (RGBA{170, 0, 85, 255}));
    EXPECT_EQ(unpack(out[3]), (RGBA{85, 0, 170, 255}));
}

TEST(S3TCDecoder, ChannelsWidenByRepeatingTheirTopBits) {
    const Bytes block = test::dxtColorBlock(rgb565(0x84, 0x82, 0x84), 0, indices({0, 2}));
    uint32_t out[16];
    decodeS3TCBlock(bytesOf(block), 0, S3TCDecodeFlag::DXT1, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{0x84, 0x82, 0x84, 255}));
    // Two thirds of the way between equal colours is that colour.
    const Bytes flat = test::dxtColorBlock(0xFFFF, 0xFFFF, indices({2}));
    decodeS3TCBlock(bytesOf(flat), 0, S3TCDecodeFlag::DXT5, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{255, 255, 255, 0}));
}

TEST(S3TCDecoder, ThreeColourBlockHasTransparentBlackAtIndexThree) {
    const Bytes block = test::dxtColorBlock(0x001F, 0xF800, indices({0, 1, 2, 3}));
    uint32_t out[16];
    decodeS3TCBlock(bytesOf(block), 0, S3TCDecodeFlag::DXT1, out);
    EXPECT_EQ(unpack(out[2]), (RGBA{127, 0, 127, 255}));
    EXPECT_EQ(unpack(out[3]), (RGBA{0, 0, 0, 0}));
    // DXT3 and DXT5 blocks always use four colours.
    decodeS3TCBlock(bytesOf(block), 0, S3TCDecodeFlag::DXT3, out);
    EXPECT_EQ(unpack(out[3]), (RGBA{170, 0, 85, 0}));
}

TEST(S3TCDecoder, GreenKeepsSixBits) {
    const Bytes block = test::dxtColorBlock(0x07E0, 0x0020, 0);
    uint32_t out[16];
    decodeS3TCBlock(bytesOf(block), 0, S3TCDecodeFlag::DXT1, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{0, 255, 0, 255}));
}

TEST(S3TCDecoder, ExplicitAlphaNibblesAreWidened) {
    const Bytes block = test::dxtColorBlock(0xFFFF, 0xFFFF, 0);
    uint64_t alpha = 0;
    for (int i = 0; i < 16; ++i) alpha |= static_cast<uint64_t>(i) << (4 * i);
    uint32_t out[16];
    decodeS3TCBlock(bytesOf(block), alpha, S3TCDecodeFlag::DXT3, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(unpack(out[i]).a, i * 17) << i;
}

TEST(S3TCDecoder, InterpolatedAlphaPalettes) {
    const Bytes block = test::dxtColorBlock(0xFFFF, 0xFFFF, 0);
    struct Case {
        int a0, a1;
        int expected[8];
    } cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        // Equal end points take the six-value palette: index 6 is 0 and index 7 is 255.
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        uint64_t alpha = static_cast<uint64_t>(c.a0) | (static_cast<uint64_t>(c.a1) << 8);
        for (int i = 0; i < 8; ++i) alpha |= static_cast<uint64_t>(i) << (16 + 3 * i);
        uint32_t out[16];
        decodeS3TCBlock(bytesOf(block), alpha, S3TCDecodeFlag::DXT5, out);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(unpack(out[i]).a, c.expected[i]) << c.a0 << "/" << c.a1 << " " << i;
    }
}

// A 6 x 6 level holds 2 x 2 blocks: the right and bottom blocks are cut at the edge, and each row
// of blocks is two blocks long.
TEST(S3TCDecoder, PartialBlocksAreDecodedAndCut) {
    const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes data;
    for (uint16_t c : colors) data += test::dxtColorBlock(c, c, 0);
    std::vector<uint8_t> out(6 * 6 * 4, 0x55);
    decodeS3TCImage(bytesOf(data), out.data(), 6, 6, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out, 6, 0, 0), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 6, 5, 3), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(out, 6, 3, 5), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(out, 6, 5, 5), (RGBA{255, 255, 255, 255}));

    std::vector<uint8_t> small(2 * 2 * 4, 0);
    decodeS3TCImage(bytesOf(data), small.data(), 2, 2, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(small, 2, 1, 1), (RGBA{255, 0, 0, 255}));
}

// ---------------------------------------------------------------- ATC

TEST(ATCDecoder, DirectModeMixesTheTwoColours) {
    // c0: 5-5-5 with the low field 31; c1: 5-6-5 with the high field 31.
    const Bytes block = test::dxtColorBlock(0x001F, 0xF800, indices({0, 1, 2, 3}));
    uint32_t out[16];
    decodeATCBlock(bytesOf(block), 0, ATITCDecodeFlag::ATC_RGB, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{248, 4, 0, 255}));
    EXPECT_EQ(unpack(out[3]), (RGBA{0, 0, 248, 255}));
    EXPECT_EQ(unpack(out[1]), (RGBA{162, 2, 81, 255}));
    EXPECT_EQ(unpack(out[2]), (RGBA{81, 1, 162, 255}));
}

TEST(ATCDecoder, AlternateModeStartsWithOpaqueBlackAndStopsAtZero) {
    // Mode bit set; c0's low field 8, c1's low field 31: 64 - 248 / 4 = 2; the high fields 0 - 0.
    const Bytes block = test::dxtColorBlock(0x8000 | 0x0008, 0x001F, indices({0, 1, 2, 3}));
    uint32_t out[16];
    decodeATCBlock(bytesOf(block), 0, ATITCDecodeFlag::ATC_RGB, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(unpack(out[1]), (RGBA{2, 0, 0, 255}));
    EXPECT_EQ(unpack(out[2]), (RGBA{64, 0, 0, 255}));
    EXPECT_EQ(unpack(out[3]), (RGBA{248, 0, 0, 255}));

    const Bytes brighter = test::dxtColorBlock(0x8000 | 0x0001, 0x001F, indices({1}));
    decodeATCBlock(bytesOf(brighter), 0, ATITCDecodeFlag::ATC_RGB, out);
    EXPECT_EQ(unpack(out[0]), (RGBA{0, 0, 0, 255}));  // 8 - 62 stops at 0
}

TEST(ATCDecoder, AlphaKinds) {
    const Bytes block = test::dxtColorBlock(0, 0, 0);
    uint32_t out[16];
    decodeATCBlock(bytesOf(block), 0xF0, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA, out);
    EXPECT_EQ(unpack(out[0]).a, 0);
    EXPECT_EQ(unpack(out[1]).a, 255);
    const uint64_t interpolated = 255 | (0u << 8) | (2ull << 16);
    decodeATCBlock(bytesOf(block), interpolated, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA, out);
    EXPECT_EQ(unpack(out[0]).a, 218);
    // Equal end points: index 7 is opaque, index 6 transparent.
    const uint64_t equal = 40 | (40u << 8) | (7ull << 16) | (6ull << 19);
    decodeATCBlock(bytesOf(block), equal, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA, out);
    EXPECT_EQ(unpack(out[0]).a, 255);
    EXPECT_EQ(unpack(out[1]).a, 0);
}

TEST(ATCDecoder, PartialLevelWritesInsideOnly) {
    Bytes data = test::dxtColorBlock(0x001F, 0x001F, 0) + test::dxtColorBlock(0x03E0, 0x03E0, 0);
    std::vector<uint8_t> out(5 * 3 * 4, 0);
    decodeATCImage(bytesOf(data), out.data(), 5, 3, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 5, 0, 2).r, 248);
    EXPECT_EQ(pixelAt(out, 5, 4, 2).r, 0);
    EXPECT_GT(pixelAt(out, 5, 4, 2).g, 200);
}

// ---------------------------------------------------------------- ETC1

TEST(ETC1Decoder, IndividualModeAddsTheModifiers) {
    // Left half base 0x88, right half 0x44 (flip off: 2 x 4 halves side by side), table 0 and 7.
    // Pixel index bits: msb, lsb per pixel x * 4 + y.
    uint16_t msb = 0, lsb = 0;
    auto set = [&](int x, int y, int index) {
        const int p = x * 4 + y;
        if (index & 1) lsb |= 1 << p;
        if (index & 2) msb |= 1 << p;
    };
    set(0, 0, 0);
    set(1, 0, 1);
    set(0, 1, 2);
    set(1, 1, 3);
    set(2, 0, 1);
    set(3, 3, 3);
    const Bytes block = test::etc1IndividualBlock(8, 8, 8, 4, 4, 4, 0, 7, false, msb, lsb);
    std::vector<uint8_t> out(4 * 4 * 3);
    ASSERT_EQ(decodeETC1Image(bytesOf(block), out.data(), 4, 4, 3, 12), 0);
    auto at = [&](int x, int y) { return out[(y * 4 + x) * 3]; };
    EXPECT_EQ(at(0, 0), 136 + 2);
    EXPECT_EQ(at(1, 0), 136 + 8);
    EXPECT_EQ(at(0, 1), 136 - 2);
    EXPECT_EQ(at(1, 1), 136 - 8);
    EXPECT_EQ(at(2, 0), 68 + 183);
    EXPECT_EQ(at(3, 3), 0);  // 68 - 183 clamped
    EXPECT_EQ(at(2, 1), 68 + 47);
}

TEST(ETC1Decoder, FlipSplitsTopAndBottomAndDifferentialAddsTheDelta) {
    // Base 5-bit 16 (0x84), delta -2: second half 14 (0x73).
    const Bytes block = test::etc1DifferentialBlock(16, 16, 16, -2, -2, -2, 0, 0, true, 0, 0);
    std::vector<uint8_t> out(4 * 4 * 3);
    ASSERT_EQ(decodeETC1Image(bytesOf(block), out.data(), 4, 4, 3, 12), 0);
    EXPECT_EQ(out[(1 * 4 + 3) * 3], 0x84 + 2);
    EXPECT_EQ(out[(2 * 4 + 0) * 3], 0x73 + 2);
}

TEST(ETC1Decoder, RGB565OutputAndPixelSizes) {
    const Bytes block = test::etc1IndividualBlock(15, 0, 0, 15, 0, 0, 0, 0, false, 0, 0);
    std::vector<uint8_t> out(4 * 4 * 2);
    ASSERT_EQ(decodeETC1Image(bytesOf(block), out.data(), 4, 4, 2, 8), 0);
    // (255, 2, 2): low byte (g >> 2) << 5 | b >> 3 = 0, high byte (r & 0xF8) | g >> 5 = 0xF8.
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xF8);
    EXPECT_EQ(decodeETC1Image(bytesOf(block), out.data(), 4, 4, 4, 16), -1);
}

TEST(ETC1Decoder, OddSizesStayInsideTheImage) {
    Bytes blocks;
    for (int i = 0; i < 4; ++i)
        blocks += test::etc1IndividualBlock(i * 4, 0, 0, i * 4, 0, 0, 0, 0, false, 0, 0);
    std::vector<uint8_t> out(5 * 5 * 3);
    ASSERT_EQ(decodeETC1Image(bytesOf(blocks), out.data(), 5, 5, 3, 15), 0);
    EXPECT_EQ(out[(4 * 5 + 4) * 3], 12 * 17 + 2);
}

TEST(PKMHeader, Validation) {
    const Bytes valid = test::makePKM(10, 6, "");
    EXPECT_TRUE(isValidPKMHeader(bytesOf(valid)));
    EXPECT_EQ(pkmWidth(bytesOf(valid)), 10);
    EXPECT_EQ(pkmHeight(bytesOf(valid)), 6);

    Bytes wide = valid;
    test::putBE16(wide, 8, 16);  // encoded width exceeds the width by more than 3
    EXPECT_FALSE(isValidPKMHeader(bytesOf(wide)));
    Bytes narrow = valid;
    test::putBE16(narrow, 10, 4);
    EXPECT_FALSE(isValidPKMHeader(bytesOf(narrow)));
    Bytes format = valid;
    test::putBE16(format, 6, 1);
    EXPECT_FALSE(isValidPKMHeader(bytesOf(format)));
    Bytes magic = valid;
    magic[5] = '1';
    EXPECT_FALSE(isValidPKMHeader(bytesOf(magic)));
}

// ---------------------------------------------------------------- PVRTC

// One 4 bpp word: modulation bits, then colour B (high half) and A (low half); opaque 5-5-5 (A's blue
// has 4 bits), `mode` in bit 0.
Bytes pvrtcWord(uint32_t modulation, int ar, int ag, int ab4, int br, int bg, int bb, bool mode = false) {
    const uint32_t a = 0x8000u | (ar << 10) | (ag << 5) | (ab4 << 1) | (mode ? 1 : 0);
    const uint32_t b = 0x8000u | (br << 10) | (bg << 5) | bb;
    Bytes w(8, '\0');
    test::putLE32(w, 0, modulation);
    test::putLE32(w, 4, a | (b << 16));
    return w;
}

TEST(PVRTCDecoder, TwiddleInterleavesSharedBits) {
    EXPECT_EQ(pvrtcTwiddle(4, 4, 0, 1), 1u);
    EXPECT_EQ(pvrtcTwiddle(4, 4, 1, 0), 2u);
    EXPECT_EQ(pvrtcTwiddle(4, 4, 1, 1), 3u);
    EXPECT_EQ(pvrtcTwiddle(4, 4, 2, 0), 8u);
    EXPECT_EQ(pvrtcTwiddle(4, 4, 3, 3), 15u);
    EXPECT_EQ(pvrtcTwiddle(8, 2, 2, 0), 4u);
    EXPECT_EQ(pvrtcTwiddle(8, 2, 3, 1), 7u);
    EXPECT_EQ(pvrtcTwiddle(2, 8, 0, 2), 4u);
    EXPECT_EQ(pvrtcTwiddle(2, 8, 1, 3), 7u);
}

// At a block's centre the bilinear weights fall on that block alone, so each of the four blocks'
// colour A shows there: this pins the Morton order and the colour fields.
TEST(PVRTCDecoder, BlockCentresShowTheirOwnColour) {
    Bytes data;
    data += pvrtcWord(0, 31, 0, 0, 0, 0, 0);    // block (0, 0)
    data += pvrtcWord(0, 0, 31, 0, 0, 0, 0);    // block (0, 1): y in the low bit
    data += pvrtcWord(0, 0, 0, 15, 0, 0, 0);    // block (1, 0)
    data += pvrtcWord(0, 31, 31, 15, 0, 0, 0);  // block (1, 1)
    std::vector<uint8_t> out(8 * 8 * 4);
    EXPECT_EQ(decompressPVRTC(bytesOf(data), false, 8, 8, out.data()), 32);
    EXPECT_EQ(pixelAt(out, 8, 2, 2), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 2, 6), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 6, 2), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(out, 8, 6, 6), (RGBA{255, 255, 255, 255}));
    // Halfway between two centres (and wrapping around): the average.
    EXPECT_EQ(pixelAt(out, 8, 4, 2), (RGBA{127, 0, 127, 255}));
    EXPECT_EQ(pixelAt(out, 8, 0, 2), (RGBA{127, 0, 127, 255}));
}

TEST(PVRTCDecoder, ModulationWeightsAndPunchThrough) {
    // A = red, B = blue everywhere; every pixel of the word gets the same 2-bit value.
    auto decodeWith = [](int value, bool mode) {
        uint32_t modulation = 0;
        for (int i = 0; i < 16; ++i) modulation |= static_cast<uint32_t>(value) << (2 * i);
        Bytes data;
        for (int i = 0; i < 4; ++i) data += pvrtcWord(modulation, 31, 0, 0, 0, 0, 31, mode);
        std::vector<uint8_t> out(8 * 8 * 4);
        decompressPVRTC(bytesOf(data), false, 8, 8, out.data());
        return pixelAt(out, 8, 3, 5);
    };
    EXPECT_EQ(decodeWith(0, false), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(decodeWith(1, false), (RGBA{159, 0, 95, 255}));  // weight 3 of 8
    EXPECT_EQ(decodeWith(2, false), (RGBA{95, 0, 159, 255}));  // weight 5
    EXPECT_EQ(decodeWith(3, false), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(decodeWith(1, true), (RGBA{127, 0, 127, 255}));  // weight 4
    EXPECT_EQ(decodeWith(2, true), (RGBA{127, 0, 127, 0}));    // punch-through
}

TEST(PVRTCDecoder, TranslucentColoursCarryAlpha) {
    // Colour A translucent: alpha 3 bits (7 -> 14 of 15), R 4, G 4, B 3 bits.
    const uint32_t a = (7u << 12) | (0xFu << 8) | (0u << 4) | (0u << 1);
    Bytes word(8, '\0');
    test::putLE32(word, 0, 0);
    test::putLE32(word, 4, a);
    Bytes data = word + word + word + word;
    std::vector<uint8_t> out(8 * 8 * 4);
    decompressPVRTC(bytesOf(data), false, 8, 8, out.data());
    EXPECT_EQ(pixelAt(out, 8, 1, 1), (RGBA{255, 0, 0, 238}));
}

TEST(PVRTCDecoder, TwoBitDirectAndInterpolatedModulation) {
    auto word2 = [](uint32_t modulation, bool mode) {
        return pvrtcWord(modulation, 31, 0, 0, 0, 0, 31, mode);
    };
    std::vector<uint8_t> out(16 * 8 * 4);

    // Mode 0: one bit per pixel; set for x = 1 of every row.
    uint32_t bits = 0;
    for (int y = 0; y < 4; ++y) bits |= 1u << (y * 8 + 1);
    Bytes data;
    for (int i = 0; i < 4; ++i) data += word2(bits, false);
    decompressPVRTC(bytesOf(data), true, 16, 8, out.data());
    EXPECT_EQ(pixelAt(out, 16, 1, 2), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(out, 16, 2, 2), (RGBA{255, 0, 0, 255}));

    // Mode 1, bit 0 clear: the pixels in between average their four neighbours. Stored pixels all
    // value 3 (weight 8), so the others are 8 too.
    data.clear();
    for (int i = 0; i < 4; ++i) data += word2(0xFFFFFFFEu, true);
    decompressPVRTC(bytesOf(data), true, 16, 8, out.data());
    EXPECT_EQ(pixelAt(out, 16, 1, 0), (RGBA{0, 0, 255, 255}));

    // Mode 1, horizontal only (bit 0 set, bit 20 clear): stored values 3 in columns 0 and 4 of
    // each row, 0 elsewhere; pixel (1, 0) averages (0, 0) and (2, 0): (8 + 0 + 1) / 2 = 4.
    uint32_t h = 0;
    for (int k = 0; k < 16; ++k) {
        const int y = k / 4, x = (k % 4) * 2 + (y & 1);
        if (x == 0 || x == 4) h |= 3u << (2 * k);
    }
    h |= 1;  // horizontal or vertical, and (0, 0) keeps its high bit as the low one
    h &= ~(1u << 20);
    data.clear();
    for (int i = 0; i < 4; ++i) data += word2(h, true);
    decompressPVRTC(bytesOf(data), true, 16, 8, out.data());
    EXPECT_EQ(pixelAt(out, 16, 1, 0), (RGBA{127, 0, 127, 255}));
    EXPECT_EQ(pixelAt(out, 16, 0, 0), (RGBA{0, 0, 255, 255}));
}

TEST(PVRTCDecoder, TinyLevelsUseTheMinimumBlockGrid) {
    Bytes data;
    for (int i = 0; i < 4; ++i) data += pvrtcWord(0, 0, 31, 0, 0, 0, 0);
    std::vector<uint8_t> one(4);
    decompressPVRTC(bytesOf(data), false, 1, 1, one.data());
    EXPECT_EQ(one[1], 255);
    std::vector<uint8_t> two(2 * 4 * 4);
    decompressPVRTC(bytesOf(data), true, 2, 4, two.data());
    EXPECT_EQ(two[1], 255);
}

// ---------------------------------------------------------------- TGA

struct TGADeleter {
    void operator()(TGAImage* t) const {
        if (t) std::free(t->imageData);
        std::free(t);
    }
};
using TGAPtr = std::unique_ptr<TGAImage, TGADeleter>;

TGAPtr load(const Bytes& file) {
    return TGAPtr(loadTGABuffer(bytesOf(file), static_cast<ptrdiff_t>(file.size())));
}

// A hand-made 2 x 2 file in the default bottom-left origin: the file's first row is the bottom.
TEST(TGAParser, BottomOriginRowsComeOutTopRowFirstInRGBOrder) {
    const Bytes pixels = std::string(
        "\x01\x02\x03"
        "\x04\x05\x06"  // bottom row, B G R
        "\x07\x08\x09"
        "\x0A\x0B\x0C",  // top row
        12);
    TGAPtr tga = load(test::makeTGA(2, 2, 2, 24, 0x00, pixels));
    ASSERT_TRUE(tga);
    ASSERT_EQ(tga->status, TGA_OK);
    EXPECT_FALSE(tga->flipped);
    const std::vector<uint8_t> expected = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::vector<uint8_t>(tga->imageData, tga->imageData + 12), expected);

    TGAPtr top = load(test::makeTGA(2, 2, 2, 24, 0x20, pixels));
    ASSERT_EQ(top->status, TGA_OK);
    EXPECT_TRUE(top->flipped);
    EXPECT_EQ(top->imageData[0], 3);
}

// The four origins a file may be stored from, raw and run-length, all give the same picture: top row
// first, each row left to right.
TEST(TGAParser, EveryOriginComesOutTopLeftFirst) {
    constexpr int kWidth = 3, kHeight = 2;
    // The picture as seen, R G B A per pixel, top row first.
    auto seen = [](int x, int y) {
        return std::vector<uint8_t>{uint8_t(10 * x + y), uint8_t(100 + x), uint8_t(200 + y),
                                    uint8_t(50 + x + y)};
    };
    std::vector<uint8_t> expected;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::vector<uint8_t> p = seen(x, y);
            expected.insert(expected.end(), p.begin(), p.end());
        }
    enum class Packing { Raw, Literal, Runs };
    struct Origin {
        const char* name;
        uint8_t descriptor;  // bit 4: right to left, bit 5: top to bottom; 8 bits of alpha
    };
    for (const Origin& origin : {Origin{"bottom left", 0x08}, Origin{"bottom right", 0x18},
                                 Origin{"top left", 0x28}, Origin{"top right", 0x38}}) {
        for (Packing packing : {Packing::Raw, Packing::Literal, Packing::Runs}) {
            SCOPED_TRACE(std::string(origin.name) + " packing " + std::to_string(int(packing)));
            const bool rightToLeft = origin.descriptor & 0x10, topDown = origin.descriptor & 0x20;
            Bytes data;
            if (packing == Packing::Literal) data += char(kWidth * kHeight - 1);  // one packet of every pixel
            for (int row = 0; row < kHeight; ++row)
                for (int column = 0; column < kWidth; ++column) {
                    const int x = rightToLeft ? kWidth - 1 - column : column;
                    const int y = topDown ? row : kHeight - 1 - row;
                    const std::vector<uint8_t> p = seen(x, y);
                    if (packing == Packing::Runs) data += '\x80';  // a run of one
                    data += {char(p[2]), char(p[1]), char(p[0]), char(p[3])};
                }
            const uint8_t type = packing == Packing::Raw ? 2 : 10;
            TGAPtr tga = load(test::makeTGA(type, kWidth, kHeight, 32, origin.descriptor, data));
            ASSERT_TRUE(tga);
            ASSERT_EQ(tga->status, TGA_OK);
            EXPECT_EQ(std::vector<uint8_t>(tga->imageData, tga->imageData + expected.size()), expected);
        }
    }
    // 8-bit gray and 24-bit pixels are turned alike.
    TGAPtr gray = load(test::makeTGA(3, 3, 1, 8, 0x10, std::string("\x01\x02\x03", 3)));
    ASSERT_EQ(gray->status, TGA_OK);
    EXPECT_EQ(std::vector<uint8_t>(gray->imageData, gray->imageData + 3), (std::vector<uint8_t>{3, 2, 1}));
    TGAPtr rgb = load(test::makeTGA(2, 2, 1, 24, 0x30, std::string("\x01\x02\x03\x04\x05\x06", 6)));
    ASSERT_EQ(rgb->status, TGA_OK);
    EXPECT_EQ(std::vector<uint8_t>(rgb->imageData, rgb->imageData + 6),
              (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
}

TEST(TGAParser, SkipsIdentificationFieldAndColourMap) {
    Bytes file = test::makeTGA(2, 1, 1, 32, 0x28, std::string("\x10\x20\x30\x40", 4), "hello");
    TGAPtr tga = load(file);
    ASSERT_EQ(tga->status, TGA_OK);
    EXPECT_EQ(std::vector<uint8_t>(tga->imageData, tga->imageData + 4),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));

    // A colour map of 2 entries of 24 bits before the pixels.
    Bytes mapped =
        test::makeTGA(2, 1, 1, 32, 0x28, std::string("\xAA\xAA\xAA\xBB\xBB\xBB\x10\x20\x30\x40", 10));
    mapped[1] = 1;
    test::putLE16(mapped, 5, 2);
    mapped[7] = 24;
    tga = load(mapped);
    ASSERT_EQ(tga->status, TGA_OK);
    EXPECT_EQ(tga->imageData[0], 0x30);
}

TEST(TGAParser, RunLengthPacketsAreClippedToThePixelsLeft) {
    // 3 x 1 pixels of 24 bits: a run of 2 red, then a run claiming 128 blue (only 1 fits).
    const Bytes packets = std::string(
        "\x81\x00\x00\xFF"
        "\xFF\xFF\x00\x00",
        8);
    TGAPtr tga = load(test::makeTGA(10, 3, 1, 24, 0x20, packets));
    ASSERT_EQ(tga->status, TGA_OK);
    EXPECT_EQ(std::vector<uint8_t>(tga->imageData, tga->imageData + 9),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 255}));

    // A literal packet of 2 pixels.
    tga = load(test::makeTGA(10, 2, 1, 24, 0x20, std::string("\x01\x01\x02\x03\x04\x05\x06", 7)));
    ASSERT_EQ(tga->status, TGA_OK);
    EXPECT_EQ(tga->imageData[3], 6);
}

TEST(TGAParser, FailuresCarryTheirStatus) {
    struct Case {
        const char* what;
        Bytes file;
        int status;
    } cases[] = {
        {"short header", Bytes(17, '\0'), TGA_ERROR_MEMORY},
        {"identification field past the end",
         test::makeTGA(2, 1, 1, 24, 0, "").substr(0, 18).replace(0, 1, "\x09"), TGA_ERROR_MEMORY},
        {"indexed colour", test::makeTGA(1, 1, 1, 8, 0, "\x00"), TGA_ERROR_INDEXED_COLOR},
        {"run-length gray", test::makeTGA(11, 1, 1, 8, 0, "\x00\x00"), TGA_ERROR_UNSUPPORTED},
        {"15-bit depth", test::makeTGA(2, 1, 1, 15, 0, "\x00\x00"), TGA_ERROR_UNSUPPORTED},
        {"zero width", test::makeTGA(2, 0, 1, 24, 0, ""), TGA_ERROR_MEMORY},
        {"truncated pixels", test::makeTGA(2, 2, 2, 24, 0, Bytes(11, '\0')), TGA_ERROR_READING_FILE},
        {"truncated runs", test::makeTGA(10, 4, 1, 24, 0, std::string("\x81\x00\x00\xFF", 4)),
         TGA_ERROR_READING_FILE},
        {"truncated run pixel", test::makeTGA(10, 4, 1, 24, 0, std::string("\x83\x00\x00", 3)),
         TGA_ERROR_READING_FILE},
        {"truncated literal", test::makeTGA(10, 4, 1, 24, 0, std::string("\x03\x00\x00\xFF\x00", 5)),
         TGA_ERROR_READING_FILE},
        // 65535 x 65535 pixels announced in a few bytes: refused before anything is allocated.
        {"huge raw", test::makeTGA(2, 65535, 65535, 32, 0, Bytes(64, '\0')), TGA_ERROR_READING_FILE},
        {"huge runs", test::makeTGA(10, 65535, 65535, 32, 0, Bytes(64, '\xFF')), TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        TGAPtr tga = load(c.file);
        ASSERT_TRUE(tga) << c.what;
        EXPECT_EQ(tga->status, c.status) << c.what;
        EXPECT_EQ(tga->imageData, nullptr) << c.what;
    }
    EXPECT_EQ(loadTGABuffer(nullptr, 10), nullptr);
}

}  // namespace
}  // namespace ember
