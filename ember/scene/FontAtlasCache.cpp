/*
 * Keeps one process-wide map from a text key to an atlas pointer and consults it before a font has
 * to build anything. The bitmap-font and character-map getters compose a key from their arguments,
 * try findAtlas, and on a miss pass a new font to storeAtlas, which enters the atlas under that
 * key. Since the map holds plain pointers, releaseFontAtlas must take an entry out before the last
 * reference goes, or a later lookup would retain a destroyed atlas.
 */
#include "ember/scene/FontAtlasCache.h"

#include <string>
#include <unordered_map>

#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/Font.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontCharMap.h"
#include "ember/scene/FontFNT.h"

namespace ember {

namespace {

std::unordered_map<std::string, FontAtlas*>& atlasMap() {
    // A function-local static is built on first use, so a call made while other globals are being
    // constructed still finds a working map.
    static std::unordered_map<std::string, FontAtlas*> atlases;
    return atlases;
}

// The cached atlas with one more reference, or null.
FontAtlas* findAtlas(const std::string& key) {
    // The lookup uses find, not operator[], which would leave a null entry behind for a key that
    // misses.
    auto& atlases = atlasMap();
    auto found = atlases.find(key);
    if (found == atlases.end()) return nullptr;
    found->second->retain();
    return found->second;
}

// The font's new atlas, cached under the key; its creation reference is the caller's.
FontAtlas* storeAtlas(const std::string& key, Font* font) {
    // A create that refused its input arrives here as null. Nothing is cached for it, so the next
    // request with that key tries again.
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    // The getters come here only after findAtlas missed, so this assignment does not overwrite a
    // live entry.
    if (atlas) atlasMap()[key] = atlas;
    return atlas;
}

}  // namespace

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, float size,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    if (useDistanceField) name += "df";
    // File "a.fnt" at size 0 gives "a.fnt0.00". Sizes that agree to two decimals, such as 12.001
    // and 12.004, share a key.
    name += StringUtils::format("%.2f", size);
    return name;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    // An outline switches the distance field off in the key: with both requested and an outline of
    // 2, the name carries no "df" and ends in "_outline_2".
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    const std::string key = generateFontName(config.fontFilePath, config.fontSize, useDistanceField) +
                            "_outline_" + std::to_string(config.outlineSize);
    if (FontAtlas* atlas = findAtlas(key)) return atlas;
    // TrueType faces are rendered by the FreeType font, which plugs in here.
    log("FontAtlasCache::getFontAtlasTTF: no TrueType renderer for \"%s\"", config.fontFilePath.c_str());
    return nullptr;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string key = generateFontName(fontFileName, 0, false);
    if (FontAtlas* atlas = findAtlas(key)) return atlas;
    return storeAtlas(key, FontFNT::create(fontFileName, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMapPlist(const std::string& plistFile) {
    const std::string key = generateFontName(plistFile, 0, false);
    if (FontAtlas* atlas = findAtlas(key)) return atlas;
    return storeAtlas(key, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                                      int startCharMap) {
    // This test has to come before the key is made, because the key reads the texture's name.
    if (!texture) {
        log("FontAtlasCache::getFontAtlasCharMapTexture: refused a null texture");
        return nullptr;
    }
    // Texture 7 with cells of 16 x 32 from code 48 gives "name:7_16_32_48", to which
    // generateFontName adds "0.00".
    const std::string text = StringUtils::format(
        "name:%u_%d_%d_%d", static_cast<unsigned>(texture->getName()), itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(text, 0, false);
    if (FontAtlas* atlas = findAtlas(key)) return atlas;
    return storeAtlas(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMapFile(const std::string& charMapFile, int itemWidth,
                                                   int itemHeight, int startCharMap) {
    // The whole file name: two long names that share a beginning are two fonts.
    const std::string text =
        "name:" + charMapFile + StringUtils::format("_%d_%d_%d", itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(text, 0, false);
    if (FontAtlas* atlas = findAtlas(key)) return atlas;
    return storeAtlas(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& atlases = atlasMap();
    // The caller has the atlas but not its key, so the map is searched by pointer, in time linear
    // in the number of entries.
    for (auto it = atlases.begin(); it != atlases.end(); ++it) {
        if (it->second != atlas) continue;
        // The count is read and the entry erased before release, which destroys the atlas when
        // this was the last reference. The iterator is dead after the erase, so the loop has to
        // end here.
        if (atlas->getReferenceCount() == 1) atlases.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

size_t FontAtlasCache::getCachedAtlasCount() {
    return atlasMap().size();
}

}  // namespace ember
