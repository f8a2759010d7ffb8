#pragma once

#include <string>

#include "ember/core/Vec2.h"
#include "ember/scene/TTFConfig.h"

namespace ember {

class FontAtlas;
class Texture2D;

// Shares glyph atlases between labels by a key made of the font's file, size and effects. Every getter
// returns an atlas with one reference for the caller (the cache holds no reference of its own), which
// the caller gives back through releaseFontAtlas; the entry goes with the last one. Main thread only.
class FontAtlasCache {
public:
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    // The image offset (pixels) is not part of the key: a later request gets the first atlas.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMapPlist(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                                 int startCharMap);
    static FontAtlas* getFontAtlasCharMapFile(const std::string& charMapFile, int itemWidth, int itemHeight,
                                              int startCharMap);

    // False for null and for an atlas the cache does not hold (nothing is released then).
    static bool releaseFontAtlas(FontAtlas* atlas);

    // The file name, "df" for a distance field, and the size with two decimals.
    static std::string generateFontName(const std::string& fontFileName, float size, bool useDistanceField);

    // Entries held, for diagnostics.
    static size_t getCachedAtlasCount();
};

}  // namespace ember
