// Reading a bitmap-font description: the printable ASCII characters and 400 kerning pairs, in the
// text form and in the byte form, as a label's first use of a font reads them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/BMFontConfiguration.h"

namespace {

// Both ends belong to the range, so it holds 126 - 32 + 1 = 95 characters. The literal count in
// textForm and the size check in readFont both depend on that number.
constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kKernings = 400;

// Low byte first: 36 is written as the hex bytes 24 00, and the kerning amount -2, cast to 65534,
// as FE FF.
void u16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}

void u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The pair of kerning k: two characters of the range, none repeated.
uint32_t kerningFirst(int k) { return static_cast<uint32_t>(kFirst + k % (kLast - kFirst + 1)); }
// Remainder and quotient by 95 together determine k, which is why no pair comes twice: k = 95
// gives 32 and 33, k = 399 gives 51 and 36.
uint32_t kerningSecond(int k) { return static_cast<uint32_t>(kFirst + k / (kLast - kFirst + 1)); }

std::string textForm() {
    std::string out =
        "info face=\"Bench\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=1,1\n"
        "common lineHeight=36 base=29 scaleW=512 scaleH=512 pages=1 packed=0\n"
        "page id=0 file=\"bench.png\"\n"
        "chars count=95\n";
    for (int c = kFirst; c <= kLast; ++c) {
        // Cells lie 16 to a row, each 30 wide and 36 high: 'A' (65) is cell 33, at x = 30 and y =
        // 72.
        const int cell = c - kFirst;
        out += "char id=" + std::to_string(c) + " x=" + std::to_string(cell % 16 * 30) +
               " y=" + std::to_string(cell / 16 * 36) + " width=24 height=30 xoffset=1 yoffset=4 xadvance=22 "
               "page=0 chnl=15\n";
    }
    out += "kernings count=" + std::to_string(kKernings) + "\n";
    for (int k = 0; k < kKernings; ++k) {
        out += "kerning first=" + std::to_string(kerningFirst(k)) + " second=" +
               std::to_string(kerningSecond(k)) + " amount=-2\n";
    }
    return out;
}

std::string byteForm() {
    std::string out("BMF\x03", 4);
    // Appends a type byte, the payload's length in four bytes, then the payload. The length does
    // not count the five bytes in front of it.
    auto block = [&out](uint8_t type, const std::string& data) {
        out += static_cast<char>(type);
        u32(out, static_cast<uint32_t>(data.size()));
        out += data;
    };
    std::string common;
    u16(common, 36);
    common += std::string(13, '\0');
    block(2, common);
    // A std::string's size leaves out its terminator, so the zero that ends the name is added by
    // hand and counted in the block's length.
    block(3, std::string("bench.png") + '\0');
    std::string chars;
    for (int c = kFirst; c <= kLast; ++c) {
        const int cell = c - kFirst;
        // A record is 20 bytes with no separators: the four-byte code, seven two-byte fields and
        // two zero bytes. The order and width of these writes are the format.
        u32(chars, static_cast<uint32_t>(c));
        u16(chars, static_cast<uint16_t>(cell % 16 * 30));
        u16(chars, static_cast<uint16_t>(cell / 16 * 36));
        u16(chars, 24);
        u16(chars, 30);
        u16(chars, 1);
        u16(chars, 4);
        u16(chars, 22);
        chars += std::string(2, '\0');
    }
    block(4, chars);
    std::string kernings;
    for (int k = 0; k < kKernings; ++k) {
        u32(kernings, kerningFirst(k));
        u32(kernings, kerningSecond(k));
        u16(kernings, static_cast<uint16_t>(-2));
    }
    block(5, kernings);
    return out;
}

void readFont(benchmark::State& state, const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (auto _ : state) {
        ember::BMFontConfiguration* config =
            ember::BMFontConfiguration::createWithData(data, bytes.size(), "fonts/bench.fnt");
        benchmark::DoNotOptimize(config);
        if (!config || config->getFontDefs().size() != kLast - kFirst + 1) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the font was not read whole");
            break;
        }
        // Drained within the timed pass, so that pooled objects do not pile up over the
        // iterations.
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_TextForm(benchmark::State& state) {
    // The string is built once, before timing starts, and this temporary outlives the call, so the
    // pointer readFont takes into it stays valid.
    readFont(state, textForm());
}
BENCHMARK(BM_TextForm);

void BM_ByteForm(benchmark::State& state) {
    readFont(state, byteForm());
}
BENCHMARK(BM_ByteForm);

}  // namespace
