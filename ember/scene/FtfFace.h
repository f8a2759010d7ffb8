#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ember {

// An outline in 26.6 pixels, y up, as FreeType rasterises it.
struct FtfOutline {
    std::vector<int64_t> x;
    std::vector<int64_t> y;
    // 1 on the curve, 0 conic control, 2 cubic control.
    std::vector<uint8_t> tags;
    // Index of the last point of each contour.
    std::vector<int16_t> contourEnds;

    void clear() {
        x.clear();
        y.clear();
        tags.clear();
        contourEnds.clear();
    }
};

// A face that keeps its glyphs in the compact glyph-data format: contour sets on a grid of 2^k units
// per em with anchors that snap to pixels by per-size and per-glyph rules, and references to other
// glyphs with transforms and point edits. Decodes from the raw bytes of its header table, its glyph
// table and the face's location table; every read is bounded, so any bytes are safe to decode.
class FtfFace {
public:
    // The 'head' glyph data format of such faces: the letters FT.
    static constexpr uint16_t GlyphDataFormat = 0x4654;
    // Nesting of glyph references, and points and contours of one glyph.
    static constexpr int MaxComponentDepth = 16;
    static constexpr int MaxPoints = 32767;

    // FreeType's error codes, which the decoder reports.
    enum Error : int {
        Ok = 0,
        InvalidVersion = 0x04,
        InvalidArgument = 0x06,
        InvalidGlyphIndex = 0x10,
        InvalidComposite = 0x15,
        InvalidTable = 0x8E,
        InvalidPpem = 0x97,
    };

    // Reads the header table. The location table is the face's 'loca' (long entries, or short ones
    // that hold halved offsets). An error code on failure, which leaves the face unusable.
    int open(const uint8_t* header, size_t headerSize, const uint8_t* glyphs, size_t glyphsSize,
             const uint8_t* locations, size_t locationsSize, bool longLocations);

    // Glyph g at x and y ppem, with the ascender in 26.6 (rounded down to a whole pixel by the
    // caller). An empty record gives an empty outline; on failure the outline is empty too.
    int decodeGlyph(uint32_t glyph, int px, int py, int64_t ascender, FtfOutline* outline) const;

    bool isOpen() const { return _open; }
    uint32_t getGlyphCount() const { return _glyphCount; }

private:
    struct Transform;
    struct ContourSet;
    // What one glyph may cost: its points, and the elements read for it (references included, so
    // that references fanning out cannot multiply the work without end).
    struct Budget {
        size_t points = 0;
        size_t elements = 0;
    };
    class Reader;

    // The bytes of glyph g's record within the glyph table; empty when it has none.
    bool glyphRecord(uint32_t glyph, size_t* begin, size_t* end) const;
    int parseGlyph(uint32_t glyph, const Transform& incoming, int depth, Budget* budget,
                   std::vector<ContourSet>* sets) const;
    int parseComponent(Reader& reader, uint8_t header, const Transform& incoming, int depth,
                       Budget* budget, std::vector<ContourSet>* sets) const;
    int parseContourSet(Reader& reader, const Transform& incoming, Budget* budget,
                        std::vector<ContourSet>* sets) const;
    int readValues(Reader& reader, uint8_t mask, Transform* local) const;
    int applyParts(Reader& reader, std::vector<ContourSet>* componentSets, Budget* budget) const;
    int applyPointEdit(Reader& reader, bool wideIndex, ContourSet* set, Budget* budget) const;
    int readTransformValue(Reader& reader, int64_t* value) const;
    int readCoordinate(Reader& reader, int64_t* value) const;
    // Places, snaps and appends the output points of one set.
    int emitSet(const ContourSet& set, int px, int py, int64_t ascender, uint8_t rx, uint8_t ry,
                FtfOutline* outline) const;
    uint8_t sizeRule(int ppem) const;

    bool _open = false;
    uint32_t _glyphCount = 0;
    int _shift = 0;
    int _transformSize = 1;
    int _coordinateSize = 1;
    int64_t _offsetX = 0;
    int64_t _offsetY = 0;
    int _firstPpem = 0;
    int _lastPpem = 0;
    std::vector<uint8_t> _sizeRules;
    uint32_t _firstRuleGlyph = 0;
    std::vector<uint8_t> _glyphRules;
    std::vector<uint8_t> _glyphs;
    std::vector<uint32_t> _locations;
};

}  // namespace ember
