#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ember::test {

// Writes small TrueType fonts for the tests: quadratic outlines in 'glyf', or glyph records of the
// compact glyph-data format in 'FTFG' with its 'FTFH' header; one format 4 character map (Unicode or
// GB2312 codes) and legacy kerning pairs.
class TrueTypeWriter {
public:
    struct Point {
        int x, y;
        bool onCurve = true;
    };
    using Contour = std::vector<Point>;
    struct Glyph {
        std::vector<Contour> contours;
        int advance = 0;
        // A compact-format record; used instead of the contours when the font is compact.
        std::string record;
    };

    int unitsPerEm = 256;
    int ascender = 224;
    int descender = -32;
    int lineGap = 0;
    // GB2312 (platform 3, encoding 3) instead of Unicode (3, 1).
    bool gb2312CharMap = false;
    // The 'FTFH' table; when set the font is compact: 'head' says so and there is no 'glyf'.
    std::string compactHeader;

    // Glyph 0 is the missing-glyph box the constructor adds.
    TrueTypeWriter();
    int addGlyph(const Glyph& glyph);
    void map(uint32_t code, int glyph) { _charMap[code] = glyph; }
    void kern(int left, int right, int amount) { _kerning[{left, right}] = amount; }

    // A rectangle contour, clockwise as TrueType outer contours run (y up).
    static Contour box(int x0, int y0, int x1, int y1);

    std::string build() const;
    // Writes build() to the path; false when it cannot.
    bool write(const std::string& path) const;

private:
    std::string head(bool longLocations) const;
    std::string hhea() const;
    std::string maxp() const;
    std::string hmtx() const;
    std::string cmap() const;
    std::string kernTable() const;
    std::string post() const;
    // Glyph data and the offsets of each record (one more than there are glyphs).
    std::string glyphData(std::vector<uint32_t>* offsets) const;
    static std::string simpleGlyph(const Glyph& glyph);

    std::vector<Glyph> _glyphs;
    std::map<uint32_t, int> _charMap;
    std::map<std::pair<int, int>, int> _kerning;
};

}  // namespace ember::test
