/*
 * Builds a complete TrueType font in memory as one big-endian byte string, table by table, and can
 * write it to disk. Callers first set the public metrics, add glyphs, map codes and set kerning;
 * build() then reads that state without changing it. Each table method returns its own bytes, and
 * build() joins them behind a directory of checksums, offsets and lengths. Whether compactHeader
 * is empty selects between outlines encoded here and records supplied by the caller, and head(),
 * glyphData() and build() must agree on that choice.
 */
#include "tests/scene/TrueTypeWriter.h"

#include <algorithm>
#include <climits>
#include <fstream>

namespace ember::test {

namespace {

void u8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xff); }
void u16(std::string& s, unsigned v) {
    u8(s, v >> 8);
    u8(s, v);
}
// Narrowing to 16 bits first keeps the two's complement pattern of negative values: -32 becomes
// 0xFFE0.
void s16(std::string& s, int v) { u16(s, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(v)))); }
void u32(std::string& s, uint32_t v) {
    u16(s, v >> 16);
    u16(s, v & 0xffff);
}
void tag(std::string& s, const char* t) { s.append(t, 4); }

// Sums the table as big-endian 32-bit words, wrapping modulo 2^32. The copy is zero-padded because
// the loop reads four bytes at a time and would otherwise run past the end of a table whose length
// is not a multiple of four.
uint32_t checksum(const std::string& table) {
    std::string padded = table;
    while (padded.size() % 4) padded += '\0';
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) {
        sum += static_cast<uint32_t>(static_cast<uint8_t>(padded[i])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 2])) << 8 |
               static_cast<uint8_t>(padded[i + 3]);
    }
    return sum;
}

// Binary-search helpers of the table headers: the largest power of two at or below n, and its log.
void searchFields(std::string& s, unsigned n, unsigned unit) {
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log;
    }
    u16(s, power * unit);
    u16(s, log);
    u16(s, n * unit - power * unit);
}

struct Bounds {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Off-curve control points count too, so the box can be larger than the visible curve. A glyph
// without points yields all zeros instead of the INT_MAX and INT_MIN starting values.
Bounds bounds(const TrueTypeWriter::Glyph& glyph) {
    Bounds b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool any = false;
    for (const auto& contour : glyph.contours) {
        for (const auto& p : contour) {
            any = true;
            b.xMin = std::min(b.xMin, p.x);
            b.yMin = std::min(b.yMin, p.y);
            b.xMax = std::max(b.xMax, p.x);
            b.yMax = std::max(b.yMax, p.y);
        }
    }
    return any ? b : Bounds{};
}

}  // namespace

TrueTypeWriter::TrueTypeWriter() {
    Glyph missing;
    // The second box is given its y values swapped, which reverses its winding to
    // counter-clockwise and makes it a hole in the first.
    missing.contours = {box(16, 0, 144, 160), box(48, 128, 112, 32)};
    missing.advance = 160;
    _glyphs.push_back(missing);
}

// The returned index is what map() and kern() take. The first added glyph gets 1, since the
// constructor already holds 0.
int TrueTypeWriter::addGlyph(const Glyph& glyph) {
    _glyphs.push_back(glyph);
    return static_cast<int>(_glyphs.size()) - 1;
}

TrueTypeWriter::Contour TrueTypeWriter::box(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

std::string TrueTypeWriter::head(bool longLocations) const {
    // Starting from zero means the font box always includes the origin, even if every outline lies
    // away from it.
    Bounds all{0, 0, 0, 0};
    for (const Glyph& g : _glyphs) {
        const Bounds b = bounds(g);
        all.xMin = std::min(all.xMin, b.xMin);
        all.yMin = std::min(all.yMin, b.yMin);
        all.xMax = std::max(all.xMax, b.xMax);
        all.yMax = std::max(all.yMax, b.yMax);
    }
    std::string s;
    u32(s, 0x00010000);
    u32(s, 0x00010000);  // revision
    u32(s, 0);           // checksum adjustment
    u32(s, 0x5F0F3CF5);
    u16(s, 0x000B);  // flags: baseline at 0, left sidebearing at 0, integer scaling
    u16(s, static_cast<unsigned>(unitsPerEm));
    for (int i = 0; i < 4; ++i) u32(s, 0);  // created, modified
    s16(s, all.xMin);
    s16(s, all.yMin);
    s16(s, all.xMax);
    s16(s, all.yMax);
    u16(s, 0);  // mac style
    u16(s, 8);  // lowest readable size
    s16(s, 2);  // direction hint
    // Tells readers the width of the 'loca' entries; build() writes them as 32-bit values and so
    // passes true.
    s16(s, longLocations ? 1 : 0);
    s16(s, compactHeader.empty() ? 0 : 0x4654);
    return s;
}

std::string TrueTypeWriter::hhea() const {
    int advanceMax = 0;
    for (const Glyph& g : _glyphs) advanceMax = std::max(advanceMax, g.advance);
    std::string s;
    u32(s, 0x00010000);
    s16(s, ascender);
    s16(s, descender);
    s16(s, lineGap);
    u16(s, static_cast<unsigned>(advanceMax));
    s16(s, 0);  // min left side bearing
    s16(s, 0);  // min right side bearing
    s16(s, advanceMax);
    s16(s, 1);  // caret slope rise
    s16(s, 0);  // caret slope run
    s16(s, 0);  // caret offset
    for (int i = 0; i < 4; ++i) s16(s, 0);
    s16(s, 0);  // metric data format
    // Number of full advance and bearing pairs in 'hmtx'. It equals the glyph count because hmtx()
    // writes a pair for every glyph.
    u16(s, static_cast<unsigned>(_glyphs.size()));
    return s;
}

std::string TrueTypeWriter::maxp() const {
    unsigned points = 0;
    unsigned contours = 0;
    for (const Glyph& g : _glyphs) {
        unsigned n = 0;
        for (const auto& c : g.contours) n += static_cast<unsigned>(c.size());
        // The two maxima are taken separately and may come from different glyphs. The
        // missing-glyph box alone gives 8 points and 2 contours.
        points = std::max(points, n);
        contours = std::max(contours, static_cast<unsigned>(g.contours.size()));
    }
    std::string s;
    u32(s, 0x00010000);
    u16(s, static_cast<unsigned>(_glyphs.size()));
    u16(s, points);
    u16(s, contours);
    u16(s, 0);  // composite points
    u16(s, 0);  // composite contours
    u16(s, 2);  // zones
    u16(s, 0);  // twilight points
    u16(s, 0);  // storage
    u16(s, 0);  // function defs
    u16(s, 0);  // instruction defs
    u16(s, 0);  // stack elements
    u16(s, 0);  // instruction size
    u16(s, 0);  // component elements
    u16(s, 0);  // component depth
    return s;
}

std::string TrueTypeWriter::hmtx() const {
    std::string s;
    for (const Glyph& g : _glyphs) {
        u16(s, static_cast<unsigned>(g.advance));
        // The bearing equals xMin, as the sidebearing flag in 'head' promises.
        s16(s, bounds(g).xMin);
    }
    return s;
}

std::string TrueTypeWriter::cmap() const {
    // One segment per code, then the closing one.
    std::vector<std::pair<uint32_t, int>> codes(_charMap.begin(), _charMap.end());
    const unsigned segments = static_cast<unsigned>(codes.size()) + 1;
    std::string sub;
    u16(sub, 4);
    u16(sub, 0);  // length, below
    u16(sub, 0);  // language
    u16(sub, segments * 2);
    searchFields(sub, segments, 2);
    for (const auto& c : codes) u16(sub, c.first);
    u16(sub, 0xFFFF);
    u16(sub, 0);  // reserved pad
    for (const auto& c : codes) u16(sub, c.first);
    u16(sub, 0xFFFF);
    // The delta is added to the code modulo 65536 to get the glyph. Code 65 for glyph 1 stores
    // 0xFFC0, and 65 + 0xFFC0 wraps to 1.
    for (const auto& c : codes) u16(sub, (static_cast<unsigned>(c.second) - c.first) & 0xFFFF);
    // Closing segment: 0xFFFF plus 1 wraps to 0, the missing glyph.
    u16(sub, 1);
    // A zero range offset makes the reader use the delta alone, so no glyph index array follows.
    for (unsigned i = 0; i < segments; ++i) u16(sub, 0);
    // The length is known only now: 16 bytes plus 8 per segment, so 32 for one mapped code.
    sub[2] = static_cast<char>(sub.size() >> 8);
    sub[3] = static_cast<char>(sub.size() & 0xff);

    std::string s;
    u16(s, 0);
    u16(s, 1);
    u16(s, 3);
    u16(s, gb2312CharMap ? 3 : 1);
    // Offset of the subtable: 4 bytes of table header plus one 8-byte encoding record.
    u32(s, 12);
    return s + sub;
}

std::string TrueTypeWriter::kernTable() const {
    std::string s;
    u16(s, 0);
    u16(s, 1);
    u16(s, 0);  // subtable version
    // 14 bytes of subtable header and search fields, then 6 per pair; two pairs give 26. The map
    // keeps pairs sorted by left, then right glyph, as the binary search needs.
    u16(s, static_cast<unsigned>(14 + 6 * _kerning.size()));
    u16(s, 0x0001);  // horizontal, format 0
    u16(s, static_cast<unsigned>(_kerning.size()));
    searchFields(s, static_cast<unsigned>(_kerning.size()), 6);
    for (const auto& k : _kerning) {
        u16(s, static_cast<unsigned>(k.first.first));
        u16(s, static_cast<unsigned>(k.first.second));
        s16(s, k.second);
    }
    return s;
}

std::string TrueTypeWriter::post() const {
    std::string s;
    // Version 3 carries no glyph names, so the header is the whole table.
    u32(s, 0x00030000);
    for (int i = 0; i < 7; ++i) u32(s, 0);
    return s;
}

std::string TrueTypeWriter::simpleGlyph(const Glyph& glyph) {
    std::string s;
    // An empty glyph, such as a space, has no data at all, not even a header.
    if (glyph.contours.empty()) return s;
    const Bounds b = bounds(glyph);
    s16(s, static_cast<int>(glyph.contours.size()));
    s16(s, b.xMin);
    s16(s, b.yMin);
    s16(s, b.xMax);
    s16(s, b.yMax);
    // Holds the index of the last point so far, hence the start at -1: two contours of four points
    // write 3 and 7.
    int end = -1;
    for (const auto& c : glyph.contours) {
        end += static_cast<int>(c.size());
        u16(s, static_cast<unsigned>(end));
    }
    u16(s, 0);  // no instructions
    for (const auto& c : glyph.contours) {
        for (const auto& p : c) u8(s, p.onCurve ? 1 : 0);  // 16-bit deltas for x and y
    }
    // Deltas run on across contours without a reset, starting from the origin. All x values must
    // precede all y values.
    int last = 0;
    for (const auto& c : glyph.contours) {
        for (const auto& p : c) {
            s16(s, p.x - last);
            last = p.x;
        }
    }
    last = 0;
    for (const auto& c : glyph.contours) {
        for (const auto& p : c) {
            s16(s, p.y - last);
            last = p.y;
        }
    }
    return s;
}

// An empty outline repeats the previous offset, and the final entry marks the end of the last
// glyph. Only outlines are padded to four bytes; compact records stay adjacent, so offset
// differences are their exact lengths.
std::string TrueTypeWriter::glyphData(std::vector<uint32_t>* offsets) const {
    std::string data;
    offsets->clear();
    for (const Glyph& g : _glyphs) {
        offsets->push_back(static_cast<uint32_t>(data.size()));
        data += compactHeader.empty() ? simpleGlyph(g) : g.record;
        if (compactHeader.empty()) {
            while (data.size() % 4) data += '\0';
        }
    }
    offsets->push_back(static_cast<uint32_t>(data.size()));
    return data;
}

std::string TrueTypeWriter::build() const {
    std::vector<uint32_t> offsets;
    const std::string glyphs = glyphData(&offsets);
    std::string loca;
    for (uint32_t o : offsets) u32(loca, o);

    std::vector<std::pair<std::string, std::string>> tables;
    if (!compactHeader.empty()) {
        tables.emplace_back("FTFG", glyphs);
        tables.emplace_back("FTFH", compactHeader);
    }
    tables.emplace_back("cmap", cmap());
    if (compactHeader.empty()) tables.emplace_back("glyf", glyphs);
    tables.emplace_back("head", head(true));
    tables.emplace_back("hhea", hhea());
    tables.emplace_back("hmtx", hmtx());
    if (!_kerning.empty()) tables.emplace_back("kern", kernTable());
    tables.emplace_back("loca", loca);
    tables.emplace_back("maxp", maxp());
    tables.emplace_back("post", post());
    // The directory must be in ascending tag order; uppercase sorts first, so the compact tables
    // lead.
    std::sort(tables.begin(), tables.end());

    std::string out;
    u32(out, 0x00010000);
    u16(out, static_cast<unsigned>(tables.size()));
    searchFields(out, static_cast<unsigned>(tables.size()), 16);
    // Table data starts after the 12-byte header and 16 bytes per directory entry: 140 for eight
    // tables.
    size_t offset = 12 + 16 * tables.size();
    std::string body;
    for (const auto& [name, data] : tables) {
        tag(out, name.c_str());
        u32(out, checksum(data));
        u32(out, static_cast<uint32_t>(offset + body.size()));
        // The length excludes the padding added below, which only keeps the next table on a
        // four-byte boundary.
        u32(out, static_cast<uint32_t>(data.size()));
        body += data;
        while (body.size() % 4) body += '\0';
    }
    return out + body;
}

bool TrueTypeWriter::write(const std::string& path) const {
    // Binary mode prevents newline translation from altering font bytes. If opening fails, the
    // stream stays in a failed state and the result is false.
    std::ofstream file(path, std::ios::binary);
    const std::string bytes = build();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace ember::test
