#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/Color.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {

// One character of a fixture bitmap font: its rectangle in the page picture and its placement, in
// pixels, and the colour its rectangle is painted in.
struct FixtureGlyph {
    uint32_t id;
    int x, y, width, height;
    int xOffset, yOffset, xAdvance;
    Color4B color;
};

struct FixtureKerning {
    uint32_t first, second;
    int amount;
};

// The fixture font: the letters of "Hello World" on a 64 x 32 page, each rectangle its own colour with
// every other column darker, so that a pixel tells which letter, and which part of it, was drawn. Line
// height 10; W and o kern by -1.
namespace fixture {

constexpr int kPageWidth = 64;
constexpr int kPageHeight = 32;
constexpr int kLineHeight = 10;

inline std::vector<FixtureGlyph> glyphs() {
    return {
        {'H', 0, 0, 5, 7, 0, 1, 6, Color4B(255, 0, 0, 255)},
        {'e', 6, 0, 5, 5, 0, 3, 6, Color4B(0, 255, 0, 255)},
        {'l', 12, 0, 2, 7, 1, 1, 4, Color4B(0, 0, 255, 255)},
        {'o', 15, 0, 5, 5, 0, 3, 6, Color4B(255, 255, 0, 255)},
        {'W', 21, 0, 7, 7, 0, 1, 8, Color4B(255, 0, 255, 255)},
        {'r', 29, 0, 4, 5, 1, 3, 5, Color4B(0, 255, 255, 255)},
        {'d', 34, 0, 5, 7, 0, 1, 6, Color4B(255, 128, 0, 255)},
        {' ', 0, 0, 0, 0, 0, 0, 3, Color4B(0, 0, 0, 0)},
    };
}

inline std::vector<FixtureKerning> kernings() {
    return {{'W', 'o', -1}};
}

// The texel of the page at (x, y), y down from the top row.
inline Color4B texel(const std::vector<FixtureGlyph>& glyphs, int x, int y) {
    for (const FixtureGlyph& g : glyphs) {
        if (x < g.x || x >= g.x + g.width || y < g.y || y >= g.y + g.height) continue;
        Color4B c = g.color;
        if ((x - g.x) % 2 == 1) {
            c.r = static_cast<uint8_t>(c.r / 2);
            c.g = static_cast<uint8_t>(c.g / 2);
            c.b = static_cast<uint8_t>(c.b / 2);
        }
        return c;
    }
    return Color4B(0, 0, 0, 0);
}

inline PngImage page(const std::vector<FixtureGlyph>& glyphs, int width = kPageWidth,
                     int height = kPageHeight) {
    PngImage png;
    png.width = width;
    png.height = height;
    png.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = texel(glyphs, x, y);
            uint8_t* out = &png.rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return png;
}

// The text form, one statement a line.
inline std::string fntText(const std::vector<FixtureGlyph>& glyphs,
                           const std::vector<FixtureKerning>& kernings, const std::string& pageFile,
                           int lineHeight = kLineHeight) {
    std::string out =
        "info face=\"Fixture\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
        "smooth=1 aa=1 padding=1,2,3,4 spacing=1,1\n";
    out +=
        "common lineHeight=" + std::to_string(lineHeight) + " base=8 scaleW=64 scaleH=32 pages=1 packed=0\n";
    out += "page id=0 file=\"" + pageFile + "\"\n";
    out += "chars count=" + std::to_string(glyphs.size()) + "\n";
    for (const FixtureGlyph& g : glyphs) {
        out += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
               " width=" + std::to_string(g.width) + " height=" + std::to_string(g.height) +
               " xoffset=" + std::to_string(g.xOffset) + " yoffset=" + std::to_string(g.yOffset) +
               " xadvance=" + std::to_string(g.xAdvance) + " page=0 chnl=15\n";
    }
    out += "kernings count=" + std::to_string(kernings.size()) + "\n";
    for (const FixtureKerning& k : kernings) {
        out += "kerning first=" + std::to_string(k.first) + " second=" + std::to_string(k.second) +
               " amount=" + std::to_string(k.amount) + "\n";
    }
    return out;
}

// The byte form: "BMF", version 3, then typed blocks with 32-bit little-endian sizes.
class BinaryFont {
public:
    BinaryFont() { _bytes = std::string("BMF\x03", 4); }

    BinaryFont& block(uint8_t type, const std::string& data) {
        _bytes += static_cast<char>(type);
        u32(_bytes, static_cast<uint32_t>(data.size()));
        _bytes += data;
        return *this;
    }
    // A block header claiming more bytes than follow.
    BinaryFont& truncatedBlock(uint8_t type, uint32_t claimedSize, const std::string& data) {
        _bytes += static_cast<char>(type);
        u32(_bytes, claimedSize);
        _bytes += data;
        return *this;
    }
    BinaryFont& raw(const std::string& data) {
        _bytes += data;
        return *this;
    }

    static std::string info(int paddingTop, int paddingRight, int paddingBottom, int paddingLeft) {
        std::string d(14, '\0');
        d[7] = static_cast<char>(paddingTop);
        d[8] = static_cast<char>(paddingRight);
        d[9] = static_cast<char>(paddingBottom);
        d[10] = static_cast<char>(paddingLeft);
        d += "Fixture";
        d += '\0';
        return d;
    }
    static std::string common(int lineHeight) {
        std::string d;
        u16(d, static_cast<uint16_t>(lineHeight));
        u16(d, 8);   // base
        u16(d, 64);  // scale w
        u16(d, 32);  // scale h
        u16(d, 1);   // pages
        d += std::string(5, '\0');
        return d;
    }
    static std::string pages(const std::string& file) { return file + '\0'; }
    static std::string chars(const std::vector<FixtureGlyph>& glyphs) {
        std::string d;
        for (const FixtureGlyph& g : glyphs) {
            u32(d, g.id);
            u16(d, static_cast<uint16_t>(g.x));
            u16(d, static_cast<uint16_t>(g.y));
            u16(d, static_cast<uint16_t>(g.width));
            u16(d, static_cast<uint16_t>(g.height));
            u16(d, static_cast<uint16_t>(static_cast<int16_t>(g.xOffset)));
            u16(d, static_cast<uint16_t>(static_cast<int16_t>(g.yOffset)));
            u16(d, static_cast<uint16_t>(static_cast<int16_t>(g.xAdvance)));
            d += '\0';    // page
            d += '\x0f';  // channel
        }
        return d;
    }
    static std::string kerningPairs(const std::vector<FixtureKerning>& kernings) {
        std::string d;
        for (const FixtureKerning& k : kernings) {
            u32(d, k.first);
            u32(d, k.second);
            u16(d, static_cast<uint16_t>(static_cast<int16_t>(k.amount)));
        }
        return d;
    }

    const std::string& bytes() const { return _bytes; }

    static void u16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    }
    static void u32(std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    }

private:
    std::string _bytes;
};

// The whole fixture font in the byte form.
inline std::string fntBinary(const std::vector<FixtureGlyph>& glyphs,
                             const std::vector<FixtureKerning>& kernings, const std::string& pageFile,
                             int lineHeight = kLineHeight) {
    return BinaryFont()
        .block(1, BinaryFont::info(1, 2, 3, 4))
        .block(2, BinaryFont::common(lineHeight))
        .block(3, BinaryFont::pages(pageFile))
        .block(4, BinaryFont::chars(glyphs))
        .block(5, BinaryFont::kerningPairs(kernings))
        .bytes();
}

}  // namespace fixture

// Font files in a fresh folder.
class FontFiles {
public:
    // The fixture page as "<name>.png" and its description as "<name>.fnt" (text form); returns the
    // description's path.
    std::string writeFixtureFont(const std::string& name = "fixture") const {
        writePage(name + ".png", fixture::page(fixture::glyphs()));
        return dir.write(name + ".fnt",
                         fixture::fntText(fixture::glyphs(), fixture::kernings(), name + ".png"));
    }
    std::string writePage(const std::string& relative, const PngImage& png) const {
        const std::string path = dir.write(relative, "");
        EXPECT_TRUE(writePng(path, png));
        return path;
    }
    std::string write(const std::string& relative, const std::string& bytes) const {
        return dir.write(relative, bytes);
    }

    TempDir dir;
};

}  // namespace ember::test
