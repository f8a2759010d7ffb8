// Compact glyph data: byte 0 picks the location form (bit 0: long entries) and byte 1 the number of
// location entries; then the entries, a 16-bit big-endian header length, the header table, and the
// glyph table (the rest). Every glyph the header counts, up to 16, is decoded at two sizes.
#include <cstddef>
#include <cstdint>

#include "ember/scene/FtfFace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const bool longLocations = data[0] & 1;
    const size_t entries = data[1];
    size_t at = 2;
    const size_t locationsSize = entries * (longLocations ? 4 : 2);
    if (size - at < locationsSize + 2) return 0;
    const uint8_t* locations = data + at;
    at += locationsSize;
    const size_t headerSize = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    if (size - at < headerSize) return 0;
    const uint8_t* header = data + at;
    at += headerSize;

    ember::FtfFace face;
    if (face.open(header, headerSize, data + at, size - at, locations, locationsSize, longLocations) !=
        ember::FtfFace::Ok)
        return 0;
    ember::FtfOutline outline;
    const uint32_t glyphs = face.getGlyphCount() < 16 ? face.getGlyphCount() : 16;
    for (uint32_t g = 0; g <= glyphs; ++g) {
        for (int ppem : {12, 255}) {
            if (face.decodeGlyph(g, ppem, ppem, 28 * 64, &outline) != ember::FtfFace::Ok) continue;
            // A decoded outline is well formed: contours end in order, inside the points.
            int last = -1;
            for (int16_t end : outline.contourEnds) {
                if (end <= last || static_cast<size_t>(end) >= outline.x.size()) __builtin_trap();
                last = end;
            }
            if (outline.y.size() != outline.x.size() || outline.tags.size() != outline.x.size()) __builtin_trap();
        }
    }
    return 0;
}
