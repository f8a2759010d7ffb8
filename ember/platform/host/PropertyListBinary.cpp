// Reader of the compact binary property-list form ("bplist00").
//
// Layout: an 8-byte header, the objects, a table of object offsets, and a 32-byte trailer giving the
// size of an offset, the size of an object reference, the object count, the root object and the
// table's position. Every size, offset, reference and count is checked against the input before use;
// containers being read are marked so a reference cycle is refused, and the total expansion is bounded
// so shared sub-trees cannot multiply into an unbounded tree. Unique ids (the references of keyed
// archives) have no value of their own here: an array element or dictionary entry holding one is
// left out and the rest is kept.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/UTF8.h"

namespace ember::host {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Rough cost of one object in the result, for the expansion budget.
constexpr size_t kNodeCost = 64;

class BinaryReader {
public:
    BinaryReader(const uint8_t* bytes, size_t size) : _p(bytes), _size(size) {}

    bool read(PlistObject& out, std::string& reason) {
        bool kept = false;
        const bool ok = readTrailer() && readObject(_top, 0, out, kept) &&
                        (kept || fail("the root object is a unique id"));
        if (!ok) reason = _error;
        return ok;
    }

private:
    bool fail(const std::string& why) {
        if (_error.empty()) _error = why;
        return false;
    }

    // Big-endian unsigned integer of 1 to 8 bytes at `at` (the caller checked the bounds).
    uint64_t be(size_t at, size_t width) const {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | _p[at + i];
        return v;
    }

    bool readTrailer() {
        if (_size < kHeaderSize + kTrailerSize + 2)
            return fail("truncated (too short for a binary property list)");
        if (std::memcmp(_p, "bplist", 6) != 0) return fail("not a binary property list (bad magic)");
        if (std::memcmp(_p + 6, "00", 2) != 0) return fail("unsupported binary property list version");

        const size_t t = _size - kTrailerSize;
        _offsetSize = _p[t + 6];
        _refSize = _p[t + 7];
        _count = be(t + 8, 8);
        _top = be(t + 16, 8);
        _tableOffset = be(t + 24, 8);
        auto validWidth = [](unsigned w) { return w >= 1 && w <= 8; };
        if (!validWidth(_offsetSize)) return fail("bad offset size in trailer");
        if (!validWidth(_refSize)) return fail("bad object reference size in trailer");
        if (_count == 0) return fail("no objects");
        if (_top >= _count) return fail("root object out of range");
        if (_tableOffset < kHeaderSize + 1 || _tableOffset >= t) return fail("offset table out of range");
        if (_count > (t - _tableOffset) / _offsetSize)
            return fail("offset table truncated (object count too large)");
        _visiting.assign(static_cast<size_t>(_count), 0);
        _budget = std::clamp<size_t>(_size * 512, size_t{16} << 20, size_t{1} << 30);
        return true;
    }

    bool spend(size_t cost) {
        if (cost > _budget) return fail("object tree too large (shared containers expand beyond the limit)");
        _budget -= cost;
        return true;
    }

    // Object region: [kHeaderSize, _tableOffset).
    size_t available(size_t pos) const {
        return pos < _tableOffset ? static_cast<size_t>(_tableOffset - pos) : 0;
    }

    bool objectOffset(uint64_t ref, size_t& offset) {
        if (ref >= _count) return fail("object reference out of range");
        const uint64_t v = be(static_cast<size_t>(_tableOffset + ref * _offsetSize), _offsetSize);
        if (v < kHeaderSize || v >= _tableOffset) return fail("object offset out of range");
        offset = static_cast<size_t>(v);
        return true;
    }

    // The element count of a string, data or container whose marker is at `pos`; `pos` moves past the
    // marker and any extended count. The count times `unit` bytes must fit before the offset table.
    bool readCount(size_t& pos, size_t unit, uint64_t& count) {
        const uint8_t low = _p[pos] & 0x0F;
        ++pos;
        if (low != 0x0F) {
            count = low;
        } else {
            if (available(pos) < 1) return fail("truncated object (count)");
            const uint8_t marker = _p[pos];
            if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return fail("bad extended count");
            const size_t width = size_t{1} << (marker & 0x0F);
            ++pos;
            if (available(pos) < width) return fail("truncated object (count)");
            count = be(pos, width);
            pos += width;
        }
        if (count > available(pos) / unit) return fail("object count larger than the data");
        return true;
    }

    bool readRef(size_t at, uint64_t& ref) {
        ref = be(at, _refSize);
        if (ref >= _count) return fail("object reference out of range");
        return true;
    }

    // Signed 128-bit big-endian integer at `at`: kept from INT64_MIN up to UINT64_MAX (above INT64_MAX
    // as an unsigned integer), saturated beyond.
    PlistObject integer128(size_t at) const {
        const uint64_t high = be(at, 8);
        const uint64_t low = be(at + 8, 8);
        if (high == 0) return PlistObject::unsignedInteger(low);
        if (high == ~uint64_t{0} && (low >> 63) != 0) return PlistObject::integer(static_cast<int64_t>(low));
        return (high >> 63) != 0 ? PlistObject::integer(std::numeric_limits<int64_t>::min())
                                 : PlistObject::unsignedInteger(std::numeric_limits<uint64_t>::max());
    }

    // Reads object `ref` into `out`; `kept` is false (and `out` untouched) for a kind that has no
    // value here, which the caller leaves out.
    bool readObject(uint64_t ref, int depth, PlistObject& out, bool& kept) {
        kept = true;
        if (depth > kMaxPropertyListDepth) return fail("nesting too deep");
        size_t pos = 0;
        if (!objectOffset(ref, pos)) return false;
        if (!spend(kNodeCost)) return false;
        const uint8_t marker = _p[pos];
        const uint8_t kind = marker >> 4;
        const uint8_t low = marker & 0x0F;

        switch (kind) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    out = PlistObject::boolean(marker == 0x09);
                    return true;
                }
                return fail("unsupported object (null or fill)");
            case 0x1: {
                if (low > 4) return fail("unsupported integer size");
                const size_t width = size_t{1} << low;
                ++pos;
                if (available(pos) < width) return fail("truncated integer");
                // 1, 2 and 4 bytes are unsigned, 8 bytes signed, 16 bytes signed (the writer's form of
                // an unsigned 64-bit value above INT64_MAX).
                out = width == 16 ? integer128(pos)
                                  : PlistObject::integer(static_cast<int64_t>(be(pos, width)));
                return true;
            }
            case 0x2: {
                if (low != 2 && low != 3) return fail("unsupported real size");
                const size_t width = size_t{1} << low;
                ++pos;
                if (available(pos) < width) return fail("truncated real");
                if (width == 4) {
                    const uint32_t bits = static_cast<uint32_t>(be(pos, 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    out = PlistObject::real32(f);
                } else {
                    const uint64_t bits = be(pos, 8);
                    double d;
                    std::memcpy(&d, &bits, 8);
                    out = PlistObject::real64(d);
                }
                return true;
            }
            case 0x3: {
                if (marker != 0x33) return fail("bad date");
                ++pos;
                if (available(pos) < 8) return fail("truncated date");
                const uint64_t bits = be(pos, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                out = PlistObject::date(d);
                return true;
            }
            case 0x4: {
                uint64_t count = 0;
                if (!readCount(pos, 1, count) || !spend(static_cast<size_t>(count))) return false;
                out = PlistObject::data(_p + pos, static_cast<size_t>(count));
                return true;
            }
            case 0x8: {
                ++pos;
                if (available(pos) < size_t{low} + 1) return fail("truncated unique id");
                kept = false;
                return true;
            }
            case 0x5: {
                uint64_t count = 0;
                if (!readCount(pos, 1, count) || !spend(static_cast<size_t>(count))) return false;
                std::string s;
                s.reserve(static_cast<size_t>(count));
                // ASCII; a stray high byte is taken as Latin-1 so the result stays UTF-8.
                for (size_t i = 0; i < count; ++i) appendUTF8(s, _p[pos + i]);
                out = PlistObject::string(std::move(s));
                return true;
            }
            case 0x6: {
                uint64_t count = 0;
                if (!readCount(pos, 2, count) || !spend(static_cast<size_t>(count) * 3)) return false;
                std::string s;
                s.reserve(static_cast<size_t>(count));
                for (size_t i = 0; i < count; ++i) {
                    uint32_t c = static_cast<uint32_t>(be(pos + 2 * i, 2));
                    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
                        const uint32_t next = static_cast<uint32_t>(be(pos + 2 * (i + 1), 2));
                        if (next >= 0xDC00 && next < 0xE000) {
                            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                            ++i;
                        }
                    }
                    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // unpaired surrogate
                    appendUTF8(s, c);
                }
                out = PlistObject::string(std::move(s));
                return true;
            }
            case 0xA: {
                uint64_t count = 0;
                if (!readCount(pos, _refSize, count)) return false;
                if (!enter(ref)) return false;
                PlistObject::Array elements;
                elements.reserve(static_cast<size_t>(count));
                for (size_t i = 0; i < count; ++i) {
                    uint64_t child = 0;
                    bool keptChild = false;
                    elements.emplace_back();
                    if (!readRef(pos + i * _refSize, child) ||
                        !readObject(child, depth + 1, elements.back(), keptChild)) {
                        return false;
                    }
                    if (!keptChild) elements.pop_back();
                }
                leave(ref);
                out = PlistObject::array(std::move(elements));
                return true;
            }
            case 0xD: {
                uint64_t count = 0;
                if (!readCount(pos, size_t{2} * _refSize, count)) return false;
                if (!enter(ref)) return false;
                PlistObject::Dictionary entries;
                for (size_t i = 0; i < count; ++i) {
                    uint64_t keyRef = 0, valueRef = 0;
                    PlistObject key, value;
                    bool keptKey = false, keptValue = false;
                    if (!readRef(pos + i * _refSize, keyRef) ||
                        !readRef(pos + (count + i) * _refSize, valueRef)) {
                        return false;
                    }
                    if (!readObject(keyRef, depth + 1, key, keptKey)) return false;
                    if (!keptKey || !key.isString()) return fail("dictionary key is not a string");
                    if (!readObject(valueRef, depth + 1, value, keptValue)) return false;
                    if (keptValue) entries[key.stringValue()] = std::move(value);
                }
                leave(ref);
                out = PlistObject::dictionary(std::move(entries));
                return true;
            }
            default:
                return fail("unsupported object type");
        }
    }

    bool enter(uint64_t ref) {
        if (_visiting[static_cast<size_t>(ref)]) return fail("reference cycle");
        _visiting[static_cast<size_t>(ref)] = 1;
        return true;
    }
    void leave(uint64_t ref) { _visiting[static_cast<size_t>(ref)] = 0; }

    const uint8_t* _p;
    size_t _size;
    unsigned _offsetSize = 0;
    unsigned _refSize = 0;
    uint64_t _count = 0;
    uint64_t _top = 0;
    uint64_t _tableOffset = 0;
    std::vector<uint8_t> _visiting;
    size_t _budget = 0;
    std::string _error;
};

}  // namespace

bool decodeBinaryPropertyList(const void* bytes, size_t size, PlistObject& out, std::string* reason) {
    std::string why;
    PlistObject root;
    if (!bytes && size) size = 0;
    BinaryReader reader(static_cast<const uint8_t*>(bytes), size);
    if (!reader.read(root, why)) {
        if (reason) *reason = why;
        return false;
    }
    out = std::move(root);
    return true;
}

}  // namespace ember::host
