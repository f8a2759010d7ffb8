/*
 * Turns the bytes of a bitmap-font description into glyph definitions, kerning amounts, padding, a
 * line height and a page picture path. getOrCreate looks in a shared cache and falls back to
 * create, which reads the file and passes its bytes through createWithData to parseConfigData.
 * That step picks the byte-form or the text parser from the first bytes, and both store glyphs
 * through addFontDef. Parsing is lenient: a field that is absent keeps its earlier or default
 * value, so a configuration that was created may still be incomplete.
 */
#include "ember/scene/BMFontConfiguration.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "ember/core/CLocale.h"
#include "ember/core/Data.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/Map.h"
#include "ember/core/StringUtils.h"

namespace ember {

namespace {

// A line of the text form keeps at most this many bytes.
constexpr size_t kMaxLineLength = 511;
// The longest page file name read from a text line.
constexpr size_t kMaxPageNameLength = 254;
// These sizes are steps through the byte form, not sizes of C++ structs: records are read byte by
// byte at fixed offsets, so struct padding plays no part.
constexpr size_t kCharRecordSize = 20;
constexpr size_t kKerningRecordSize = 10;
constexpr size_t kBlockHeaderSize = 5;

// Returns a reference to the static pointer itself, so that getOrCreate can set it and purgeCache
// can put it back to null.
Map<std::string, BMFontConfiguration*>*& configurationCache() {
    static Map<std::string, BMFontConfiguration*>* cache = nullptr;
    return cache;
}

bool startsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Reads the values of a line one key at a time, each key searched from the end of the previous value,
// as a scanf format with the keys in that order would. A key or value that is missing stops the
// reading: what follows keeps its value.
class LineReader {
public:
    explicit LineReader(const char* line) : _cursor(line) {}

    // Finds the name anywhere after the cursor and stops just behind it. In "id=65 x=10",
    // key("id=") leaves the cursor at "65". The search runs forward only, so callers must ask for
    // keys in the order in which the line holds them.
    bool key(const char* name) {
        if (!_cursor) return false;
        const char* found = std::strstr(_cursor, name);
        if (!found) return fail();
        _cursor = found + std::strlen(name);
        return true;
    }
    // Unlike key, this does not search: the character must stand exactly at the cursor.
    bool literal(char expected) {
        if (!_cursor || *_cursor != expected) return fail();
        ++_cursor;
        return true;
    }
    bool integer(long* value) {
        if (!_cursor) return false;
        char* end = nullptr;
        errno = 0;
        const long read = std::strtol(_cursor, &end, 10);
        // An unmoved end pointer means that no digits were found, which is how a missing value
        // differs from a real zero.
        if (end == _cursor) return fail();
        _cursor = end;
        *value = read;
        return true;
    }
    // Values outside the range of int are held at its ends: where long has 64 bits, 3000000000
    // gives 2147483647.
    bool integer(int* value) {
        long read = 0;
        if (!integer(&read)) return false;
        *value =
            static_cast<int>(clamp(read, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        return true;
    }
    // 16-bit fields keep the low 16 bits, as a short conversion does.
    bool integer(int16_t* value) {
        // For example, 40000 is 0x9C40 and comes out as -25536.
        long read = 0;
        if (!integer(&read)) return false;
        *value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(read) & 0xffffu));
        return true;
    }
    // Keeps the low 32 bits, so "-1" is stored as 4294967295.
    bool unsignedInteger(uint32_t* value) {
        long read = 0;
        if (!integer(&read)) return false;
        *value = static_cast<uint32_t>(static_cast<unsigned long>(read) & 0xffffffffu);
        return true;
    }
    // Finite numbers only: a "nan" or "inf" counts as missing.
    bool number(float* value) {
        if (!_cursor) return false;
        char* end = nullptr;
        // Fonts write decimals with a point, so the C locale is used where there is one; plain
        // strtod follows the locale of the process, which may expect a comma.
        const locale_t c = cLocale();
        const double read = c ? strtod_l(_cursor, &end, c) : std::strtod(_cursor, &end);
        // The range is tested on the double, before the cast, because converting a double beyond
        // the float range is undefined.
        if (end == _cursor || !std::isfinite(read) || std::fabs(read) > std::numeric_limits<float>::max())
            return fail();
        _cursor = end;
        *value = static_cast<float>(read);
        return true;
    }
    // The text up to the next double quote, at most `limit` bytes; false when empty.
    bool quoted(std::string* text, size_t limit) {
        // Skips everything up to the opening quote. The closing quote is not consumed, and text
        // longer than the limit is cut there without failing.
        if (!key("\"")) return false;
        size_t length = 0;
        while (_cursor[length] && _cursor[length] != '"' && length < limit) ++length;
        if (length == 0) return fail();
        text->assign(_cursor, length);
        _cursor += length;
        return true;
    }

private:
    static long clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // A null cursor marks the reader as stopped for good: later calls return false and leave their
    // outputs alone.
    bool fail() {
        _cursor = nullptr;
        return false;
    }

    const char* _cursor;
};

// Low byte first, whatever the byte order of the machine: 0x34 0x12 gives 0x1234. Reading single
// bytes also lets p be unaligned, as records may start at odd offsets.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
// into the sign bit of an int.
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reinterprets the 16 bits as signed: 0xFE 0xFF reads as 0xFFFE, which is -2.
int16_t readS16(const unsigned char* p) {
    return static_cast<int16_t>(readU16(p));
}

}  // namespace

// ---- Cache ----

BMFontConfiguration* BMFontConfiguration::getOrCreate(const std::string& fntFile) {
    Map<std::string, BMFontConfiguration*>*& cache = configurationCache();
    if (!cache) cache = new (std::nothrow) Map<std::string, BMFontConfiguration*>();
    if (!cache) return nullptr;
    if (BMFontConfiguration* cached = cache->at(fntFile)) return cached;
    BMFontConfiguration* configuration = create(fntFile);
    // A failed read is not cached, so the next request for that name tries the file again.
    if (configuration) cache->insert(fntFile, configuration);
    return configuration;
}

void BMFontConfiguration::purgeCache() {
    Map<std::string, BMFontConfiguration*>*& cache = configurationCache();
    delete cache;
    // The pointer must be cleared along with the map, since getOrCreate tests it to decide whether
    // to build a new one.
    cache = nullptr;
}

// ---- Creation ----

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    // The data lives until this method returns. That is long enough, because the parsers copy what
    // they keep and hold no pointer into the bytes.
    const Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull()) {
        log("BMFontConfiguration::create: cannot read \"%s\"", fntFile.c_str());
        return nullptr;
    }
    return createWithData(data.getBytes(), static_cast<size_t>(data.getSize()), fntFile);
}

BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, size_t size,
                                                         const std::string& fntFile) {
    return createAutoreleased(new (std::nothrow) BMFontConfiguration(), &BMFontConfiguration::parseConfigData,
                              bytes, size, fntFile);
}

BMFontConfiguration::~BMFontConfiguration() = default;

std::string BMFontConfiguration::getDescription() const {
    return StringUtils::format("<BMFontConfiguration | Glyphs:%zu Kernings:%zu | Image = %s>",
                               _fontDefs.size(), _kerningDictionary.size(), _atlasName.c_str());
}

// The result points into the definitions vector, so adding a definition afterwards can leave it
// dangling.
const BMFontDef* BMFontConfiguration::getFontDef(uint32_t charID) const {
    auto found = _fontDefIndex.find(charID);
    return found == _fontDefIndex.end() ? nullptr : &_fontDefs[found->second];
}

// The index holds positions rather than pointers, because the vector may move its items as it
// grows. The vector, the index and the character set must change together, so new definitions have
// to come through here.
void BMFontConfiguration::addFontDef(const BMFontDef& definition) {
    auto found = _fontDefIndex.find(definition.charID);
    if (found != _fontDefIndex.end()) {
        _fontDefs[found->second] = definition;
    } else {
        // The size is taken before the push, so it is the position the new item will get: the
        // third distinct id is indexed as 2.
        _fontDefIndex.emplace(definition.charID, _fontDefs.size());
        _fontDefs.push_back(definition);
    }
    _characterSet.insert(definition.charID);
}

// True means only that the form was recognised. Text without one known line, or a byte form cut
// short, still succeeds with whatever was read.
bool BMFontConfiguration::parseConfigData(const unsigned char* bytes, size_t size,
                                          const std::string& fntFile) {
    if (!bytes || size == 0) {
        log("BMFontConfiguration::parseConfigData: \"%s\" is empty", fntFile.c_str());
        return false;
    }
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) {
        parseBinaryConfigFile(bytes, size, fntFile);
        return true;
    }
    if (bytes[0] == 0) {
        log("BMFontConfiguration::parseConfigData: \"%s\" is neither a text nor a byte-form font",
            fntFile.c_str());
        return false;
    }
    parseTextConfig(bytes, size, fntFile);
    return true;
}

// ---- Text form ----

void BMFontConfiguration::parseTextConfig(const unsigned char* bytes, size_t size,
                                          const std::string& fntFile) {
    char line[kMaxLineLength + 1];
    size_t position = 0;
    while (position < size) {
        const unsigned char* start = bytes + position;
        const size_t left = size - position;
        const auto* lineFeed = static_cast<const unsigned char*>(std::memchr(start, '\n', left));
        // A last line without a line feed is read like the others.
        const size_t length = lineFeed ? static_cast<size_t>(lineFeed - start) : left;
        // An overlong line loses its tail, but the position still moves past the whole of it: a
        // line of 600 bytes keeps 511, and with its line feed moves the position by 601. The tail
        // is therefore never taken for a new line.
        const size_t kept = length < kMaxLineLength ? length : kMaxLineLength;
        std::memcpy(line, start, kept);
        line[kept] = '\0';
        parseLine(line, fntFile);
        position += lineFeed ? length + 1 : length;
    }
}

// The order of the tests matters. "chars count=95" also starts with "char", so it must be caught
// first, or it would add an empty definition for id 0. Lines with other beginnings are ignored.
void BMFontConfiguration::parseLine(const char* line, const std::string& fntFile) {
    if (startsWith(line, "info face")) {
        parseInfoArguments(line);
    } else if (startsWith(line, "common lineHeight")) {
        parseCommonArguments(line);
    } else if (startsWith(line, "page id")) {
        parseImageFileName(line, fntFile);
    } else if (startsWith(line, "chars c")) {
        // The count of characters: the definitions say it all.
    } else if (startsWith(line, "char")) {
        parseCharacterDefinition(line);
    } else if (startsWith(line, "kerning first")) {
        parseKerningEntry(line);
    }
}

void BMFontConfiguration::parseInfoArguments(const char* line) {
    LineReader reader(line);
    // The values come as top, right, bottom, left: "padding=1,2,3,4" gives top 1 and left 4. The
    // && chain stops at the first failure, so sides already read keep their new values and the
    // others stay as they were.
    reader.key("padding=") && reader.integer(&_padding.top) && reader.literal(',') &&
        reader.integer(&_padding.right) && reader.literal(',') && reader.integer(&_padding.bottom) &&
        reader.literal(',') && reader.integer(&_padding.left);
}

void BMFontConfiguration::parseCommonArguments(const char* line) {
    LineReader reader(line);
    reader.key("lineHeight=") && reader.integer(&_commonHeight);
}

void BMFontConfiguration::parseImageFileName(const char* line, const std::string& fntFile) {
    LineReader reader(line);
    int pageId = 0;
    // The page number is read before the name because the reader cannot go back in the line.
    if (!reader.key("page id=") || !reader.integer(&pageId)) return;
    std::string name;
    if (!reader.quoted(&name, kMaxPageNameLength)) return;
    // Every letter is drawn from one page picture.
    if (pageId != 0) {
        log("BMFontConfiguration::parseImageFileName: \"%s\" names page %d (\"%s\"); only page 0 is drawn",
            fntFile.c_str(), pageId, name.c_str());
        return;
    }
    _atlasName = FileUtils::getInstance()->fullPathRelativeToFile(name, fntFile);
}

void BMFontConfiguration::parseCharacterDefinition(const char* line) {
    BMFontDef definition;
    LineReader reader(line);
    // The key order follows the line's own order. A chain that stops early leaves the remaining
    // fields at zero, and the definition is added all the same.
    reader.key("id=") && reader.unsignedInteger(&definition.charID) && reader.key("x=") &&
        reader.number(&definition.rect.origin.x) && reader.key("y=") &&
        reader.number(&definition.rect.origin.y) && reader.key("width=") &&
        reader.number(&definition.rect.size.width) && reader.key("height=") &&
        reader.number(&definition.rect.size.height) && reader.key("xoffset=") &&
        reader.integer(&definition.xOffset) && reader.key("yoffset=") &&
        reader.integer(&definition.yOffset) && reader.key("xadvance=") &&
        reader.integer(&definition.xAdvance);
    addFontDef(definition);
}

void BMFontConfiguration::parseKerningEntry(const char* line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    LineReader reader(line);
    reader.key("first=") && reader.integer(&first) && reader.key("second=") && reader.integer(&second) &&
        reader.key("amount=") && reader.integer(&amount);
    // A pair given twice keeps the later amount, and a missing amount is stored as 0. The key
    // packs both ids into 32 bits: 65 and 86 give 65 * 65536 + 86 = 4259926. Only the low 16 bits
    // of each id count.
    _kerningDictionary[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
}

// ---- Byte form ----

void BMFontConfiguration::parseBinaryConfigFile(const unsigned char* bytes, size_t size,
                                                const std::string& fntFile) {
    // Blocks start after the three letters "BMF" and one further byte, which is not checked.
    size_t position = 4;
    // The first test protects the second: with a size of 3 the position is already past the end,
    // and the unsigned subtraction would wrap to a huge number.
    while (position < size && size - position >= kBlockHeaderSize) {
        const unsigned char type = bytes[position];
        const uint32_t blockSize = readU32(bytes + position + 1);
        position += kBlockHeaderSize;
        // The size is compared with the bytes left rather than added to the position, so a huge
        // block size cannot overflow the sum. Blocks read before this one keep their effect.
        if (blockSize > size - position) {
            log("BMFontConfiguration::parseBinaryConfigFile: block %u of \"%s\" runs %zu bytes past the end; "
                "reading stops",
                static_cast<unsigned>(type), fntFile.c_str(),
                static_cast<size_t>(blockSize) - (size - position));
            return;
        }
        const unsigned char* data = bytes + position;
        switch (type) {
            case 1:  // info: the padding sits at bytes 7 to 10
                if (blockSize >= 11) {
                    _padding.top = data[7];
                    _padding.right = data[8];
                    _padding.bottom = data[9];
                    _padding.left = data[10];
                }
                break;
            case 2:  // common: the line height first
                if (blockSize >= 2) _commonHeight = readU16(data);
                break;
            case 3: {  // pages: the first file name
                // The length is bounded by the block, so a name without a closing zero byte ends
                // with the block instead of running into the next one.
                const size_t length = strnlen(reinterpret_cast<const char*>(data), blockSize);
                if (length > 0) {
                    const std::string name(reinterpret_cast<const char*>(data), length);
                    _atlasName = FileUtils::getInstance()->fullPathRelativeToFile(name, fntFile);
                }
                break;
            }
            case 4:  // chars
                // Only whole records are read: a block of 50 bytes gives two, at 0 and 20, and its
                // last 10 bytes are skipped. Bytes 18 and 19 of a record are not used.
                for (size_t at = 0; at + kCharRecordSize <= blockSize; at += kCharRecordSize) {
                    const unsigned char* record = data + at;
                    BMFontDef definition;
                    definition.charID = readU32(record);
                    definition.rect = Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8),
                                           readU16(record + 10));
                    definition.xOffset = readS16(record + 12);
                    definition.yOffset = readS16(record + 14);
                    definition.xAdvance = readS16(record + 16);
                    addFontDef(definition);
                }
                break;
            case 5:  // kerning pairs
                for (size_t at = 0; at + kKerningRecordSize <= blockSize; at += kKerningRecordSize) {
                    const unsigned char* record = data + at;
                    _kerningDictionary[kerningKey(readU32(record), readU32(record + 4))] =
                        readS16(record + 8);
                }
                break;
            // Unknown block types are stepped over by their size.
            default:
                break;
        }
        position += blockSize;
    }
}

}  // namespace ember
