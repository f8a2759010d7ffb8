#pragma once

#include <cstdint>
#include <string>

namespace ember {

// Which characters a TrueType font renders into its atlas up front.
enum class GlyphCollection : int32_t {
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

// The TrueType settings of a label.
struct TTFConfig {
    TTFConfig() = default;
    TTFConfig(const std::string& filePath, float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}

    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    // UTF-8, NUL-terminated; not owned.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

}  // namespace ember
