#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember::test {

// Builds the bytes of compact glyph-data tables for the tests.
namespace ftf {

inline void u8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xff); }
inline void u16(std::string& s, unsigned v) {
    u8(s, v >> 8);
    u8(s, v);
}
inline void u32(std::string& s, uint32_t v) {
    u16(s, v >> 16);
    u16(s, v & 0xffff);
}
// A coordinate or transform value of 1 or 2 bytes.
inline void value(std::string& s, int v, int size) {
    if (size == 1) {
        u8(s, static_cast<unsigned>(static_cast<uint8_t>(static_cast<int8_t>(v))));
    } else {
        u16(s, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    }
}

struct Header {
    uint32_t version = 0x00010000;
    uint32_t glyphCount = 4;
    int grid = 256;
    int shift = 8;
    int transformSize = 1;
    int coordinateSize = 2;
    int offsetX = 0;
    int offsetY = 0;
    int firstPpem = 8;
    std::vector<uint8_t> sizeRules = {0};
    uint32_t firstRuleGlyph = 0;
    std::vector<uint8_t> glyphRules;

    std::string bytes() const {
        std::string s;
        u32(s, version);
        u32(s, glyphCount);
        u16(s, static_cast<unsigned>(grid));
        u8(s, static_cast<unsigned>(shift));
        u8(s, static_cast<unsigned>(transformSize << 4 | coordinateSize));
        value(s, offsetX, 2);
        value(s, offsetY, 2);
        u8(s, static_cast<unsigned>(firstPpem));
        u8(s, static_cast<unsigned>(firstPpem + static_cast<int>(sizeRules.size()) - 1));
        for (uint8_t r : sizeRules) u8(s, r);
        u32(s, static_cast<uint32_t>(glyphRules.size()));
        if (!glyphRules.empty()) {
            u32(s, firstRuleGlyph);
            for (uint8_t r : glyphRules) u8(s, r);
        }
        return s;
    }
};

struct SetPoint {
    int x, y;
    uint8_t flags;
};

// A contour set: anchors, then output points with their anchor indices (ignored without anchors).
inline std::string contourSet(const std::vector<SetPoint>& anchors, const std::vector<SetPoint>& points,
                              const std::vector<uint8_t>& anchorIndices = {}, bool more = false,
                              int coordinateSize = 2) {
    std::string s;
    u8(s, 0x80 | (more ? 0x40 : 0));
    u8(s, static_cast<unsigned>(anchors.size()));
    u16(s, static_cast<unsigned>(points.size()));
    for (const auto* list : {&anchors, &points}) {
        for (const SetPoint& p : *list) {
            value(s, p.x, coordinateSize);
            value(s, p.y, coordinateSize);
        }
    }
    for (const auto* list : {&anchors, &points}) {
        for (const SetPoint& p : *list) u8(s, p.flags);
    }
    if (!anchors.empty() && !points.empty()) {
        for (uint8_t i : anchorIndices) u8(s, i);
    }
    return s;
}

// A reference to a glyph (one byte of index) with a value mask and its values; parts follow when the
// mask's bit 7 is set.
inline std::string component(unsigned glyph, uint8_t mask, const std::string& values, const std::string& parts = "",
                             bool more = false) {
    std::string s;
    u8(s, 1 | (more ? 0x40 : 0));
    u8(s, glyph);
    u8(s, mask);
    return s + values + parts;
}

// Long location entries for records laid one after another.
inline std::string locations(const std::vector<std::string>& records) {
    std::string s;
    uint32_t at = 0;
    for (const std::string& r : records) {
        u32(s, at);
        at += static_cast<uint32_t>(r.size());
    }
    u32(s, at);
    return s;
}

inline std::string join(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) s += r;
    return s;
}

}  // namespace ftf
}  // namespace ember::test
