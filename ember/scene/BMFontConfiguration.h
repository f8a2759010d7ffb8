#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/Rect.h"
#include "ember/core/Ref.h"

namespace ember {

// One character of a bitmap font: its rectangle in the page picture and its placement, in pixels.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A bitmap-font description (a .fnt file, in its text form or its "BMF" byte form) read into
// character definitions, a line height, padding, kerning pairs and the page picture's path.
// Configurations are cached by the file name as asked for, until the cache is purged.
class BMFontConfiguration : public Ref {
public:
    // The cached configuration of exactly that name, read and cached on a miss; null when the file
    // cannot be read.
    static BMFontConfiguration* getOrCreate(const std::string& fntFile);
    // A new configuration of the file (autoreleased); null when it is empty, unreadable or starts with
    // a zero byte.
    static BMFontConfiguration* create(const std::string& fntFile);
    // The same from bytes already read; the page picture is resolved relative to fntFile.
    static BMFontConfiguration* createWithData(const unsigned char* bytes, size_t size,
                                               const std::string& fntFile);
    // Releases every cached configuration.
    static void purgeCache();

    ~BMFontConfiguration() override;

    std::string getDescription() const;

    // Definitions in the order they were first read (a later one of the same id replaces it there).
    const std::vector<BMFontDef>& getFontDefs() const { return _fontDefs; }
    // Null when the id has no definition.
    const BMFontDef* getFontDef(uint32_t charID) const;
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    const std::set<uint32_t>& getCharacterSet() const { return _characterSet; }
    // Keyed by (first << 16) | (second & 0xffff); amounts in pixels.
    const std::unordered_map<uint32_t, int>& getKerningDictionary() const { return _kerningDictionary; }

    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xffff); }

protected:
    BMFontConfiguration() = default;

    // False for data that holds no configuration at all (empty, or a zero first byte).
    bool parseConfigData(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseTextConfig(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void parseBinaryConfigFile(const unsigned char* bytes, size_t size, const std::string& fntFile);
    // One line of the text form, NUL-terminated.
    void parseLine(const char* line, const std::string& fntFile);
    void parseInfoArguments(const char* line);
    void parseCommonArguments(const char* line);
    void parseImageFileName(const char* line, const std::string& fntFile);
    void parseCharacterDefinition(const char* line);
    void parseKerningEntry(const char* line);
    void addFontDef(const BMFontDef& definition);

    std::vector<BMFontDef> _fontDefs;
    std::unordered_map<uint32_t, size_t> _fontDefIndex;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint32_t, int> _kerningDictionary;
    std::set<uint32_t> _characterSet;
};

}  // namespace ember
