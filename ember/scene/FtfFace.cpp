/*
 * Decodes glyphs of the compact glyph-data format into outlines of points in 26.6 pixels with y
 * up. open() copies the tables and must succeed before decodeGlyph() does any work. decodeGlyph()
 * first parses the glyph record, following component references recursively, into a flat list of
 * contour sets that hold raw grid coordinates and a combined transform. It then picks the snapping
 * rules for the requested size, and emitSet() scales, snaps and appends each set to the outline. A
 * budget shared by the whole recursion bounds the work, and a failed decode leaves the outline
 * empty.
 */
#include "ember/scene/FtfFace.h"

#include <algorithm>

namespace ember {

// Matrix and scale in 1/64, translation in 26.6 grid units.
struct FtfFace::Transform {
    // 64 stands for 1.0, so the defaults are the identity. A point maps to x' = xx x + xy y + dx
    // and y' = yx x + yy y + dy; s scales only the distances of output points from their anchors.
    int64_t xx = 64, yx = 0, xy = 0, yy = 64, dx = 0, dy = 0, s = 64;
};

// Anchors first, then the points the set outputs. Anchor indices belong to the output points.
struct FtfFace::ContourSet {
    int anchors = 0;
    // Raw grid units as read from the record. The transform is applied only in emitSet, so edits
    // can still change the points.
    std::vector<int64_t> x, y;
    // Bit 0 lets x snap, bit 1 lets y snap, and bit 7 marks the last point of a contour.
    std::vector<uint8_t> flags;
    // Empty without anchors. Otherwise it runs parallel to the output points, so point i uses
    // entry i - anchors, and every insertion has to keep the two in step.
    std::vector<uint8_t> anchorIndex;
    Transform transform;
    bool reverse = false;

    size_t size() const { return x.size(); }
    // The upper bound also rejects an index that wrapped below zero, as index - 1 does for index
    // 0.
    bool isOutput(size_t i) const { return i >= static_cast<size_t>(anchors) && i < size(); }
};

// Big-endian reads that never pass the end of their bytes.
class FtfFace::Reader {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader. _at stays at or
    // below _size, which keeps _size - _at from wrapping.
    Reader(const uint8_t* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool u8(uint8_t* v) {
        if (_at >= _size) return false;
        *v = _bytes[_at++];
        return true;
    }
    // A failed read consumes nothing and leaves *v alone. A count of 0 succeeds with the value 0,
    // which parseComponent relies on for a reference to glyph 0.
    bool unsignedBytes(int count, uint64_t* v) {
        if (count < 0 || count > 8 || _size - _at < static_cast<size_t>(count)) return false;
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | _bytes[_at++];
        *v = value;
        return true;
    }
    // A signed value of 1 or 2 bytes.
    bool signedValue(int count, int64_t* v) {
        uint64_t raw = 0;
        // The narrowing casts below extend the sign: the byte 0xFF gives -1, and the bytes 0xFF
        // 0x80 give -128.
        if ((count != 1 && count != 2) || !unsignedBytes(count, &raw)) return false;
        *v = count == 1 ? static_cast<int8_t>(raw) : static_cast<int16_t>(raw);
        return true;
    }
    bool u16(uint16_t* v) {
        uint64_t raw = 0;
        if (!unsignedBytes(2, &raw)) return false;
        *v = static_cast<uint16_t>(raw);
        return true;
    }
    bool u32(uint32_t* v) {
        uint64_t raw = 0;
        if (!unsignedBytes(4, &raw)) return false;
        *v = static_cast<uint32_t>(raw);
        return true;
    }
    bool skip(size_t count) {
        // Compares with what is left instead of adding to _at, since a huge count could wrap the
        // sum.
        if (_size - _at < count) return false;
        _at += count;
        return true;
    }
    // Callers take this pointer before skip() and may use the bytes only once skip() has
    // succeeded.
    const uint8_t* here() const { return _bytes + _at; }

private:
    const uint8_t* _bytes;
    size_t _size;
    size_t _at = 0;
};

namespace {

// Checked 64-bit arithmetic: false on overflow.
bool mul(int64_t a, int64_t b, int64_t* out) { return !__builtin_mul_overflow(a, b, out); }
bool add(int64_t a, int64_t b, int64_t* out) { return !__builtin_add_overflow(a, b, out); }

// (a * b) >> 6 + (c * d) >> 6, checked.
bool dot(int64_t a, int64_t b, int64_t c, int64_t d, int64_t* out) {
    int64_t p = 0, q = 0;
    // Each product is shifted before the sum, so the fractions are dropped separately: 32 * 1 + 32
    // * 1 gives 0 here, where one shift of the sum would give 1.
    return mul(a, b, &p) && mul(c, d, &q) && add(p >> 6, q >> 6, out);
}

// Clearing the low six bits rounds down for negative values too: 70 becomes 96 and -10 becomes
// -32.
int64_t pixelCentre(int64_t v) { return (v & ~int64_t{63}) | 32; }
// Halves round up: 70 becomes 64 and 96 becomes 128.
int64_t pixelEdge(int64_t v) { return (v + 32) & ~int64_t{63}; }

// One axis of the snapping rules: a forced centre, or, for points whose flag allows it and a rule that
// enables it, mode 1 (centre) or 2 (nearest edge).
int64_t snap(int64_t v, bool forced, bool flagged, bool enabled, int mode) {
    // A forced centre wins over the flag and the mode. Modes 0 and 3 leave the value as it is.
    if (forced) return pixelCentre(v);
    if (flagged && enabled) {
        if (mode == 2) return pixelEdge(v);
        if (mode == 1) return pixelCentre(v);
    }
    return v;
}

}  // namespace

int FtfFace::open(const uint8_t* header, size_t headerSize, const uint8_t* glyphs, size_t glyphsSize,
                  const uint8_t* locations, size_t locationsSize, bool longLocations) {
    // Cleared first, so after any failure decodeGlyph refuses to run on members that were only
    // partly replaced.
    _open = false;
    if (!header) return InvalidTable;
    Reader r(header, headerSize);
    uint32_t version = 0;
    uint16_t grid = 0;
    uint8_t shift = 0, sizes = 0, first = 0, last = 0;
    uint16_t offsetX = 0, offsetY = 0;
    if (!r.u32(&version)) return InvalidTable;
    if (version != 0x00010000) return InvalidVersion;
    if (!r.u32(&_glyphCount) || !r.u16(&grid) || !r.u8(&shift) || !r.u8(&sizes) || !r.u16(&offsetX) ||
        !r.u16(&offsetY) || !r.u8(&first) || !r.u8(&last)) {
        return InvalidTable;
    }
    // The grid is at most 2^15 units, so shifts stay small.
    if (shift > 15 || grid != (1u << shift)) return InvalidPpem;
    _shift = shift;
    // The high four bits give the byte size of transform values, the low four that of coordinates:
    // 0x12 means one and two bytes.
    _transformSize = sizes >> 4;
    _coordinateSize = sizes & 0x0F;
    if ((_transformSize != 1 && _transformSize != 2) || (_coordinateSize != 1 && _coordinateSize != 2))
        return InvalidTable;
    _offsetX = static_cast<int16_t>(offsetX);
    _offsetY = static_cast<int16_t>(offsetY);
    // Guarantees at least one size rule, which sizeRule needs for its clamp and its index. A range
    // of 8 to 20 is followed by 13 rule bytes.
    if (last < first) return InvalidTable;
    _firstPpem = first;
    _lastPpem = last;
    const size_t ruleCount = static_cast<size_t>(last - first) + 1;
    const uint8_t* rules = r.here();
    if (!r.skip(ruleCount)) return InvalidTable;
    _sizeRules.assign(rules, rules + ruleCount);

    uint32_t flagged = 0;
    if (!r.u32(&flagged)) return InvalidTable;
    _glyphRules.clear();
    // With no glyph rules the rule vector stays empty, so the range test in decodeGlyph fails for
    // every glyph.
    _firstRuleGlyph = 0;
    if (flagged > 0) {
        // The first glyph number is stored only when the count before it is not zero.
        if (!r.u32(&_firstRuleGlyph)) return InvalidTable;
        const uint8_t* glyphRules = r.here();
        if (!r.skip(flagged)) return InvalidTable;
        _glyphRules.assign(glyphRules, glyphRules + flagged);
    }

    // The tables are copied, so the caller may release its buffers after open(). A null table
    // becomes an empty one, and its glyphs decode to empty outlines.
    _glyphs.assign(glyphs, glyphs + (glyphs ? glyphsSize : 0));
    _locations.clear();
    if (locations) {
        // Short locations hold half the byte offset: 0x0010 means byte 32. Bytes left over at the
        // end that do not fill an entry are ignored.
        const size_t width = longLocations ? 4 : 2;
        _locations.reserve(locationsSize / width);
        for (size_t i = 0; i + width <= locationsSize; i += width) {
            const uint8_t* p = locations + i;
            _locations.push_back(longLocations ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                                     static_cast<uint32_t>(p[2]) << 8 | p[3]
                                               : (static_cast<uint32_t>(p[0]) << 8 | p[1]) * 2u);
        }
    }
    _open = true;
    return Ok;
}

// A record runs from its own offset to the next glyph's, so n glyphs need n + 1 locations. The end
// is cut to the glyph data; empty, reversed or out-of-range records return false, which parseGlyph
// takes as a glyph without contours.
bool FtfFace::glyphRecord(uint32_t glyph, size_t* begin, size_t* end) const {
    if (static_cast<size_t>(glyph) + 1 >= _locations.size()) return false;
    *begin = _locations[glyph];
    *end = std::min<size_t>(_locations[glyph + 1], _glyphs.size());
    return *begin < *end;
}

uint8_t FtfFace::sizeRule(int ppem) const {
    // Sizes outside the table use its nearest end: with rules for 8 to 20, ppem 5 takes the rule
    // for 8.
    const int clamped = std::clamp(ppem, _firstPpem, _lastPpem);
    return _sizeRules[static_cast<size_t>(clamped - _firstPpem)];
}

// ---- Parsing ----

int FtfFace::readTransformValue(Reader& reader, int64_t* value) const {
    // Values are in 1/64: a stored 48 is 0.75, and one byte reaches from -2.0 to just under 2.0.
    return reader.signedValue(_transformSize, value) ? Ok : InvalidComposite;
}

int FtfFace::readCoordinate(Reader& reader, int64_t* value) const {
    return reader.signedValue(_coordinateSize, value) ? Ok : InvalidComposite;
}

// Mask bits 0 to 6 follow the order of the fields below, and values are present only for set bits;
// the others keep what `local` held. Mask 0x11 reads xx, then dx. Bit 7 is left to parseComponent.
int FtfFace::readValues(Reader& reader, uint8_t mask, Transform* local) const {
    int64_t* fields[7] = {&local->xx, &local->yx, &local->xy, &local->yy, &local->dx, &local->dy, &local->s};
    for (int bit = 0; bit < 7; ++bit) {
        if (!(mask & (1 << bit))) continue;
        const bool coordinate = bit == 4 || bit == 5;
        const int error = coordinate ? readCoordinate(reader, fields[bit]) : readTransformValue(reader, fields[bit]);
        if (error) return error;
        // Offsets are stored in whole grid units and kept in 26.6: 3 becomes 192.
        if (coordinate) *fields[bit] *= 64;
    }
    return Ok;
}

namespace {

// `outer` applied after `inner`.
bool combine(const int64_t* outer, const int64_t* inner, int64_t* out) {
    // Fields: xx, yx, xy, yy, dx, dy, s.
    int64_t t = 0;
    // The four matrix products come first. They are written while the inputs are still being read,
    // so `out` must not be either input array.
    if (!dot(outer[0], inner[0], outer[2], inner[1], &out[0])) return false;
    if (!dot(outer[1], inner[0], outer[3], inner[1], &out[1])) return false;
    if (!dot(outer[0], inner[2], outer[2], inner[3], &out[2])) return false;
    if (!dot(outer[1], inner[2], outer[3], inner[3], &out[3])) return false;
    // The inner offset goes through the outer matrix before the outer offset is added. With outer
    // xx = 128, outer dx = 64 and inner dx = 192 the result is 384 + 64 = 448, or 2 * 3 + 1 = 7
    // units.
    if (!dot(outer[0], inner[4], outer[2], inner[5], &t) || !add(outer[4], t, &out[4])) return false;
    if (!dot(outer[1], inner[4], outer[3], inner[5], &t) || !add(outer[5], t, &out[5])) return false;
    if (!mul(outer[6], inner[6], &t)) return false;
    out[6] = t >> 6;
    return true;
}

}  // namespace

// Called after parseGlyph has consumed the header byte. The record holds both counts, all
// coordinate pairs, all flags and then, only if there are anchors, one anchor index for each
// output point.
int FtfFace::parseContourSet(Reader& reader, const Transform& incoming, Budget* budget,
                             std::vector<ContourSet>* sets) const {
    uint8_t anchors = 0;
    uint16_t outputs = 0;
    if (!reader.u8(&anchors) || !reader.u16(&outputs)) return InvalidComposite;
    const size_t total = static_cast<size_t>(anchors) + outputs;
    // Charged before the vectors are sized, so a record cannot allocate beyond the budget shared
    // by the entire glyph tree.
    budget->points += total;
    if (budget->points > static_cast<size_t>(MaxPoints)) return InvalidComposite;
    ContourSet set;
    set.anchors = anchors;
    set.transform = incoming;
    set.x.resize(total);
    set.y.resize(total);
    set.flags.resize(total);
    for (size_t i = 0; i < total; ++i) {
        if (readCoordinate(reader, &set.x[i]) || readCoordinate(reader, &set.y[i])) return InvalidComposite;
    }
    for (size_t i = 0; i < total; ++i) {
        if (!reader.u8(&set.flags[i])) return InvalidComposite;
    }
    if (anchors > 0) {
        set.anchorIndex.resize(outputs);
        for (uint16_t i = 0; i < outputs; ++i) {
            // emitSet indexes with these values unchecked, so each must name an existing anchor.
            if (!reader.u8(&set.anchorIndex[i]) || set.anchorIndex[i] >= anchors) return InvalidComposite;
        }
    }
    sets->push_back(std::move(set));
    return Ok;
}

// The top two bits of the edit byte pick the operation: 0 copies a neighbour, 1 sets the flag, 2
// moves the point, 3 inserts one after it. Indices count anchors and output points together, and
// see the insertions of earlier edits.
int FtfFace::applyPointEdit(Reader& reader, bool wideIndex, ContourSet* set, Budget* budget) const {
    uint8_t e = 0;
    if (!reader.u8(&e)) return InvalidComposite;
    size_t index = e & 0x0F;
    if (wideIndex) {
        uint8_t high = 0;
        if (!reader.u8(&high)) return InvalidComposite;
        index += 256u * high;
    }
    int64_t vx = 0, vy = 0;
    // Operands are read before the target is checked. An edit that names a missing set or point
    // does nothing, but its bytes must still be consumed to keep the stream in step.
    if (e >= 0xC0 || (e >= 0x80 && e <= 0x8F)) {
        if (readCoordinate(reader, &vx) || readCoordinate(reader, &vy)) return InvalidComposite;
    } else if (e >= 0x90 && e <= 0x9F) {
        if (readCoordinate(reader, &vx)) return InvalidComposite;
    } else if (e >= 0xA0 && e <= 0xAF) {
        if (readCoordinate(reader, &vy)) return InvalidComposite;
    } else if (e >= 0xB0 && e <= 0xBF) {
        if (readCoordinate(reader, &vx)) return InvalidComposite;
        vy = vx;
    }
    if (!set || index >= set->size()) return Ok;

    const uint8_t bit4 = (e >> 4) & 1;
    const bool withAnchors = set->anchors > 0;
    const size_t firstOutput = static_cast<size_t>(set->anchors);
    switch (e >> 6) {
        case 0: {
            if (!set->isOutput(index)) return Ok;
            // The source is the previous output point, or the next one for the first. The point
            // becomes a duplicate instead of being removed, so later indices keep their meaning. A
            // lone output point stays unchanged.
            const size_t from = index == firstOutput ? index + 1 : index - 1;
            if (!set->isOutput(from)) return Ok;
            set->x[index] = set->x[from];
            set->y[index] = set->y[from];
            set->flags[index] = set->flags[from];
            if (withAnchors) set->anchorIndex[index - firstOutput] = set->anchorIndex[from - firstOutput];
            return Ok;
        }
        case 1:
            // Replaces the whole flag byte with 0 or 1.
            set->flags[index] = bit4;
            return Ok;
        case 2:
            // Moving an anchor also moves every output point tied to it, because those are stored
            // as distances from it.
            if (!add(set->x[index], vx, &set->x[index]) || !add(set->y[index], vy, &set->y[index]))
                return InvalidComposite;
            return Ok;
        default: {
            if (!set->isOutput(index)) return Ok;
            // Edits can grow a set after parsing, so each inserted point is charged as well.
            if (++budget->points > static_cast<size_t>(MaxPoints)) return InvalidComposite;
            const size_t at = index + 1;
            set->x.insert(set->x.begin() + static_cast<ptrdiff_t>(at), vx);
            set->y.insert(set->y.begin() + static_cast<ptrdiff_t>(at), vy);
            set->flags.insert(set->flags.begin() + static_cast<ptrdiff_t>(at), bit4);
            if (withAnchors) {
                const size_t edited = index - firstOutput;
                // The new point takes the anchor of the edited point when bit 0x20 is set,
                // otherwise that of the next one, wrapping to the first: with three output points,
                // inserting after the last looks at entry 0.
                const size_t following = edited + 1 < set->anchorIndex.size() ? edited + 1 : 0;
                const uint8_t anchor = (e & 0x20) ? set->anchorIndex[edited] : set->anchorIndex[following];
                set->anchorIndex.insert(set->anchorIndex.begin() + static_cast<ptrdiff_t>(edited + 1), anchor);
            }
            return Ok;
        }
    }
}

// Reads part records until one lacks bit 0x80 in its first byte. In the second byte the top three
// bits pick the transform, 0x10 flips the direction, 8 widens the point indices and the low three
// bits count the edits: 0x92 shifts x, flips, and has two edits.
int FtfFace::applyParts(Reader& reader, std::vector<ContourSet>* componentSets, Budget* budget) const {
    for (;;) {
        uint8_t d = 0, f = 0;
        if (!reader.u8(&d)) return InvalidComposite;
        size_t index = d & 0x3F;
        if (d & 0x40) {
            uint8_t high = 0;
            if (!reader.u8(&high)) return InvalidComposite;
            index += 256u * high;
        }
        if (!reader.u8(&f)) return InvalidComposite;
        // The pointer stays valid through the record, since the edits grow the vectors inside the
        // set and not the list of sets.
        ContourSet* set = index < componentSets->size() ? &(*componentSets)[index] : nullptr;

        Transform part;
        int error = Ok;
        bool transformed = true;
        switch (f >> 5) {
            case 2: error = readTransformValue(reader, &part.xx); break;
            case 3: error = readTransformValue(reader, &part.yy); break;
            case 4: error = readCoordinate(reader, &part.dx); part.dx *= 64; break;
            case 5: error = readCoordinate(reader, &part.dy); part.dy *= 64; break;
            case 6: error = readTransformValue(reader, &part.s); break;
            case 7: {
                uint8_t mask = 0;
                error = reader.u8(&mask) ? readValues(reader, mask, &part) : InvalidComposite;
                break;
            }
            default: transformed = false; break;
        }
        if (error) return error;
        if (set) {
            if (f & 0x10) set->reverse = !set->reverse;
            if (transformed) {
                // The part's transform is applied before the one the set already has, so it works
                // in the component's own grid: in a set scaled by xx = 128, a shift of 3 units
                // moves the points by 6.
                const Transform outer = set->transform;
                const int64_t o[7] = {outer.xx, outer.yx, outer.xy, outer.yy, outer.dx, outer.dy, outer.s};
                const int64_t i[7] = {part.xx, part.yx, part.xy, part.yy, part.dx, part.dy, part.s};
                int64_t c[7];
                if (!combine(o, i, c)) return InvalidComposite;
                set->transform = {c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
            }
        }
        for (int edit = 0; edit < (f & 7); ++edit) {
            if ((error = applyPointEdit(reader, (f & 8) != 0, set, budget))) return error;
        }
        if (!(d & 0x80)) return Ok;
    }
}

int FtfFace::parseComponent(Reader& reader, uint8_t header, const Transform& incoming, int depth,
                            Budget* budget, std::vector<ContourSet>* sets) const {
    uint64_t index = 0;
    uint8_t mask = 0;
    if (!reader.unsignedBytes(header & 7, &index) || !reader.u8(&mask)) return InvalidComposite;
    // Compared at full 64-bit width, before the index is narrowed to 32 bits for parseGlyph.
    if (index >= _glyphCount) return InvalidGlyphIndex;
    Transform local;
    if (int error = readValues(reader, mask, &local)) return error;
    const int64_t o[7] = {incoming.xx, incoming.yx, incoming.xy, incoming.yy, incoming.dx, incoming.dy, incoming.s};
    const int64_t i[7] = {local.xx, local.yx, local.xy, local.yy, local.dx, local.dy, local.s};
    int64_t c[7];
    if (!combine(o, i, c)) return InvalidComposite;
    const Transform combined{c[0], c[1], c[2], c[3], c[4], c[5], c[6]};

    // A list of its own lets part indices start at 0 for this component, nested ones included, and
    // keeps edits away from the sets of its siblings.
    std::vector<ContourSet> componentSets;
    if (int error = parseGlyph(static_cast<uint32_t>(index), combined, depth + 1, budget, &componentSets))
        return error;
    // Parts are stored after the reference in this glyph's stream, and can be applied only once
    // the component's sets exist.
    if (mask & 0x80) {
        if (int error = applyParts(reader, &componentSets, budget)) return error;
    }
    for (ContourSet& set : componentSets) sets->push_back(std::move(set));
    return Ok;
}

int FtfFace::parseGlyph(uint32_t glyph, const Transform& incoming, int depth, Budget* budget,
                        std::vector<ContourSet>* sets) const {
    // References may loop; the depth cap ends them.
    if (depth > MaxComponentDepth) return InvalidComposite;
    if (glyph >= _glyphCount) return InvalidGlyphIndex;
    size_t begin = 0, end = 0;
    if (!glyphRecord(glyph, &begin, &end)) return Ok;
    // The reader is confined to this record, so a damaged one cannot run on into the next glyph.
    Reader reader(_glyphs.data() + begin, end - begin);
    for (;;) {
        uint8_t header = 0;
        // The element count stops references that branch widely without adding points, which the
        // depth cap alone would let multiply.
        if (!reader.u8(&header) || ++budget->elements > static_cast<size_t>(MaxPoints)) return InvalidComposite;
        const int error = (header & 0x80) ? parseContourSet(reader, incoming, budget, sets)
                                          : parseComponent(reader, header, incoming, depth, budget, sets);
        if (error) return error;
        if (!(header & 0x40)) return Ok;
    }
}

// ---- Placing ----

namespace {

// One byte layout serves both axes. Bits 6 and 7 can force centres; x takes its enable bit from
// 0x20 and its mode from bits 3 and 4, y from 0x04 and bits 0 and 1.
struct Rules {
    uint8_t rx = 0, ry = 0;
};

// Absolute position of a point of a set, 26.6 pixels, y up; false on overflow.
bool placeAbsolute(const int64_t* t, int64_t x, int64_t y, int64_t px, int64_t py, int64_t ascender, int shift,
                   int64_t offsetX, int64_t offsetY, int64_t* outX, int64_t* outY) {
    // With shift 10, px = py = 16, an identity transform, no offsets and an ascender of 768, the
    // point (512, 256) lands at X = 64 * 512 * 16 >> 10 = 512, 8 pixels, and Y = (768 * 1024 - 64
    // * 256 * 16) >> 10 = 512, 12 - 4 = 8 pixels.
    int64_t a = 0, b = 0, sum = 0, scaled = 0, top = 0;
    // X = (px * (64 ox + dx + xx x + xy y)) >> k
    if (!mul(t[0], x, &a) || !mul(t[2], y, &b) || !add(a, b, &sum) || !add(sum, t[4], &sum) ||
        !add(sum, 64 * offsetX, &sum) || !mul(px, sum, &scaled))
        return false;
    *outX = scaled >> shift;
    // Y = (a 2^k - py * (64 oy + dy + yx x + yy y)) >> k
    if (!mul(t[1], x, &a) || !mul(t[3], y, &b) || !add(a, b, &sum) || !add(sum, t[5], &sum) ||
        !add(sum, 64 * offsetY, &sum) || !mul(py, sum, &scaled) || !mul(ascender, int64_t{1} << shift, &top) ||
        __builtin_sub_overflow(top, scaled, &sum))
        return false;
    *outY = sum >> shift;
    return true;
}

}  // namespace

int FtfFace::emitSet(const ContourSet& set, int px, int py, int64_t ascender, uint8_t rx, uint8_t ry,
                     FtfOutline* outline) const {
    const int topX = rx >> 6;
    const int topY = ry >> 6;
    const Transform& tr = set.transform;
    const int64_t t[7] = {tr.xx, tr.yx, tr.xy, tr.yy, tr.dx, tr.dy, tr.s};
    const size_t first = static_cast<size_t>(set.anchors);
    std::vector<int64_t> xs(set.size()), ys(set.size());
    for (size_t i = 0; i < set.size(); ++i) {
        const bool anchor = i < first;
        // Sets without anchors are placed directly and not snapped. In the others only the anchors
        // get an absolute position here.
        if (anchor || set.anchors == 0) {
            if (!placeAbsolute(t, set.x[i], set.y[i], px, py, ascender, _shift, _offsetX, _offsetY, &xs[i],
                               &ys[i]))
                return InvalidComposite;
            if (anchor) {
                const uint8_t flag = set.flags[i];
                // Both forcing values, 1 and 2, centre the anchors; only 2 also forces the
                // distances in the second loop.
                xs[i] = snap(xs[i], topX == 1 || topX == 2, flag & 1, rx & 0x20, (rx >> 3) & 3);
                ys[i] = snap(ys[i], topY == 1 || topY == 2, flag & 2, ry & 0x04, ry & 3);
            }
            continue;
        }
        int64_t sx = 0, sy = 0;
        // Distances from an anchor use s alone, without matrix, offset or ascender. Stretching a
        // component therefore moves its anchors apart but leaves these distances unchanged. y is
        // negated to point up.
        if (!mul(px, tr.s, &sx) || !mul(sx, set.x[i], &sx) || !mul(-int64_t{py}, tr.s, &sy) ||
            !mul(sy, set.y[i], &sy))
            return InvalidComposite;
        xs[i] = sx >> _shift;
        ys[i] = sy >> _shift;
    }
    if (set.anchors > 0) {
        for (size_t i = first; i < set.size(); ++i) {
            const uint8_t anchor = set.anchorIndex[i - first];
            // The anchor's flag decides, not the point's own, so all points on one anchor follow
            // the same permission.
            const uint8_t flag = set.flags[anchor];
            // The distance is snapped before the anchor is added. With both forced to centres, 70
            // and 70 become 96 and 96, and their sum 192 falls on a pixel edge.
            xs[i] = snap(xs[i], topX == 2, flag & 1, rx & 0x20, (rx >> 3) & 3);
            ys[i] = snap(ys[i], topY == 2, flag & 2, ry & 0x04, ry & 3);
            if (!add(xs[i], xs[anchor], &xs[i]) || !add(ys[i], ys[anchor], &ys[i])) return InvalidComposite;
        }
    }
    // Output points, backwards for a reversed set: there a contour ends where one began.
    const size_t count = set.size() - first;
    for (size_t n = 0; n < count; ++n) {
        const size_t i = set.reverse ? set.size() - 1 - n : first + n;
        // When walking backwards, a contour ends at the point whose stored predecessor closed the
        // contour before. With five points and end marks on 2 and 4, the order is 4, 3, then 2, 1,
        // 0.
        bool ends = set.reverse ? (i == first || (set.flags[i - 1] & 0x80)) : (set.flags[i] & 0x80) != 0;
        // The last point closes its contour even without a mark, so contours do not run on into
        // the next set.
        if (n + 1 == count) ends = true;
        outline->x.push_back(xs[i]);
        outline->y.push_back(ys[i]);
        outline->tags.push_back(set.flags[i] & 3);
        if (ends) outline->contourEnds.push_back(static_cast<int16_t>(outline->x.size() - 1));
    }
    if (outline->contourEnds.size() > static_cast<size_t>(MaxPoints)) return InvalidComposite;
    return Ok;
}

int FtfFace::decodeGlyph(uint32_t glyph, int px, int py, int64_t ascender, FtfOutline* outline) const {
    outline->clear();
    if (!_open) return InvalidArgument;
    if (glyph >= _glyphCount) return InvalidGlyphIndex;
    std::vector<ContourSet> sets;
    Budget budget;
    if (int error = parseGlyph(glyph, Transform(), 0, &budget, &sets)) return error;

    Rules rules{sizeRule(px), sizeRule(py)};
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (glyph >= _firstRuleGlyph && glyph - _firstRuleGlyph < _glyphRules.size()) {
        const uint8_t r = _glyphRules[glyph - _firstRuleGlyph];
        const int t = r & 0x3F;
        // A glyph rule replaces both size rules up to its threshold: 0x94 applies while py <= 20.
        // The value 5 centres flagged y positions and leaves x alone; 0x28 below does the same for
        // x.
        if (r & 0x80) {
            if (py <= t) rules = {0, 5};
        } else if (r & 0x40) {
            if (px <= t) rules = {0x28, 0};
        }
    }
    for (const ContourSet& set : sets) {
        // A zero s hides a set. As combine multiplies s, a zero set by a component or a part
        // carries through to all sets under it.
        if (set.transform.s == 0) continue;
        if (int error = emitSet(set, px, py, ascender, rules.rx, rules.ry, outline)) {
            // Earlier sets may already have been appended, so the partial outline is dropped.
            outline->clear();
            return error;
        }
    }
    return Ok;
}

}  // namespace ember
