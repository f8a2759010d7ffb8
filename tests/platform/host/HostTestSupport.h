/*
 * Gives tests control over the process environment and over the raw bytes of a binary property
 * list. EnvGuard notes a variable's old value before changing it and puts it back from its
 * destructor. BinaryPlist is used in order: choose refSize, encode objects, add() them, then
 * build(), which lays out header, objects, offset table and trailer. It validates nothing, so
 * wrong references, counts and offsets go straight into the output.
 */
#pragma once

// Helpers shared by the host-layer tests (log capture comes from tests/support): environment changes
// undone at the end of a test, and a builder of binary property lists (so malformed ones can be made
// byte by byte).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ember/core/Log.h"
#include "tests/support/LogCapture.h"

namespace ember::test {

// Sets or unsets environment variables and restores them when destroyed.
class EnvGuard {
public:
    ~EnvGuard() {
        for (const auto& [name, value] : _saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name) {
        // Keeps the value from before the first change. When a test sets LANG twice, the second
        // call must not save the test's own value.
        if (_saved.count(name)) return;
        const char* v = std::getenv(name.c_str());
        // nullopt marks a variable that did not exist, so the destructor unsets it instead of
        // leaving an empty one. The text is copied because a later setenv may invalidate getenv's
        // result.
        _saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> _saved;
};

// Builds "bplist00" data from encoded objects. Object i of the list is object number i.
class BinaryPlist {
public:
    // Encoders of single objects.
    static std::string boolean(bool v) { return std::string(1, static_cast<char>(v ? 0x09 : 0x08)); }
    // The marker's low bits are the power of two of the byte count: width 4 gives 0x12. Widths
    // other than 1, 2, 4 and 8 get the 16-byte marker.
    static std::string integer(uint64_t v, int width) {
        const int n = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : width == 8 ? 3 : 4;
        return std::string(1, static_cast<char>(0x10 | n)) + be(v, width);
    }
    static std::string real32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return std::string(1, '\x22') + be(bits, 4);
    }
    static std::string real64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return std::string(1, '\x23') + be(bits, 8);
    }
    static std::string date(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return std::string(1, '\x33') + be(bits, 8);
    }
    static std::string ascii(const std::string& s) { return head(0x5, s.size()) + s; }
    static std::string utf16(const std::vector<uint16_t>& units) {
        std::string out = head(0x6, units.size());
        for (uint16_t u : units) out += be(u, 2);
        return out;
    }
    static std::string data(const std::string& bytes) { return head(0x4, bytes.size()) + bytes; }
    // Encodes with the refSize of this moment, so refSize must be set before the call.
    std::string array(const std::vector<uint64_t>& refs) const {
        std::string out = head(0xA, refs.size());
        for (uint64_t r : refs) out += be(r, refSize);
        return out;
    }
    // The count comes from keys alone, so both lists need equal lengths for a well-formed object.
    std::string dict(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values) const {
        std::string out = head(0xD, keys.size());
        for (uint64_t r : keys) out += be(r, refSize);
        for (uint64_t r : values) out += be(r, refSize);
        return out;
    }
    // A marker with its count, extended when it does not fit in four bits.
    static std::string head(int kind, uint64_t count) {
        // Fifteen is the escape value, so a count of 15 already takes the long form: 0x5F 0x10
        // 0x0F for ASCII text.
        if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
        return std::string(1, static_cast<char>((kind << 4) | 0xF)) + integer(count, count < 256     ? 1
                                                                                     : count < 65536 ? 2
                                                                                                     : 4);
    }
    // Big-endian, filled from the last byte: be(300, 2) gives 0x01 0x2C. Bits that do not fit in
    // width are dropped.
    static std::string be(uint64_t v, int width) {
        std::string out(static_cast<size_t>(width), '\0');
        for (int i = width - 1; i >= 0; --i, v >>= 8)
            out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
        return out;
    }

    // Appends an object; returns its number.
    uint64_t add(const std::string& encoded) {
        objects.push_back(encoded);
        return objects.size() - 1;
    }

    std::string build() const {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const auto& o : objects) {
            // Offsets are taken here and not in add(), so an entry of objects can still be
            // replaced by one of another length before build().
            offsets.push_back(out.size());
            out += o;
        }
        const uint64_t tableOffset = out.size();
        for (uint64_t off : offsets) out += be(off, offsetSize);
        // The trailer is 32 bytes: six zeros, the two sizes, then count, root number and table
        // offset in eight bytes each.
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        out += be(countOverride ? *countOverride : objects.size(), 8);
        out += be(top, 8);
        out += be(tableOverride ? *tableOverride : tableOffset, 8);
        return out;
    }

    std::vector<std::string> objects;
    int refSize = 1;
    // One byte is enough only while the objects start at offset 255 or lower.
    int offsetSize = 1;
    uint64_t top = 0;
    std::optional<uint64_t> countOverride;
    std::optional<uint64_t> tableOverride;
};

}  // namespace ember::test
