/*
 * Builds a font and its one-page atlas from a parsed bitmap-font description. create obtains the
 * shared configuration and loads the page picture once as a test, so that a font with no picture
 * is refused early. createFontAtlas asks for the page again and turns each parsed character into a
 * letter definition. Kerning is answered straight from the configuration's pair table and does not
 * involve the atlas.
 */
#include "ember/scene/FontFNT.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/BMFontConfiguration.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// The page through the director's texture cache; null when it cannot be loaded.
Texture2D* loadPage(const std::string& file) {
    // Both steps may come up empty, and callers see one null for a missing director, a missing
    // cache or a picture that fails to load.
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache ? cache->addImage(file) : nullptr;
}

}  // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::getOrCreate(fntFilePath);
    if (!configuration) return nullptr;
    // The texture itself is not kept here; createFontAtlas fetches it by name again.
    if (!loadPage(configuration->getAtlasName())) {
        log("FontFNT::create: the page \"%s\" of \"%s\" cannot be loaded",
            configuration->getAtlasName().c_str(), fntFilePath.c_str());
        return nullptr;
    }
    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    // The offset is turned into points once, because createFontAtlas adds it to coordinates that
    // are already in points. At scale 2, an offset of 10 pixels is stored as 5.
    auto* font =
        new (std::nothrow) FontFNT(configuration, Vec2(imageOffset.x / scale, imageOffset.y / scale));
    if (font) font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() {
    BMFontConfiguration::purgeCache();
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset) {
    // The font's own reference keeps the configuration alive when purgeCachedData empties the
    // cache while the font is still in use; the destructor gives it back.
    _configuration->retain();
}

FontFNT::~FontFNT() {
    _configuration->release();
}

std::vector<int> FontFNT::getHorizontalKerningForText(const std::u16string& text) const {
    std::vector<int> kernings(text.size(), 0);
    // Entry c is the adjustment between characters c - 1 and c, so entry 0 stays 0. Starting at 1
    // also lets an empty text return an empty vector.
    for (size_t c = 1; c < text.size(); ++c) kernings[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    return kernings;
}

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    const auto& kernings = _configuration->getKerningDictionary();
    if (kernings.empty()) return 0;
    // The key depends on the order of the two characters as passed, first then second.
    auto found = kernings.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    return found == kernings.end() ? 0 : found->second;
}

FontAtlas* FontFNT::createFontAtlas() {
    const auto& definitions = _configuration->getFontDefs();
    // These checks come before the atlas is allocated, so the failure returns have nothing to
    // free.
    if (definitions.empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0) {
        log("FontFNT::createFontAtlas: the font has no characters or no line height");
        return nullptr;
    }
    Texture2D* page = loadPage(_configuration->getAtlasName());
    if (!page) {
        log("FontFNT::createFontAtlas: the page \"%s\" cannot be loaded",
            _configuration->getAtlasName().c_str());
        return nullptr;
    }
    // The atlas retains this font, so the font lives at least as long as the atlas does.
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas) return nullptr;
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonHeight()));

    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    for (const BMFontDef& definition : definitions) {
        FontLetterDefinition letter;
        // The image offset shifts where letters are read from on the page, not where they are
        // drawn. A rectangle at x = 64 with scale 2 and an offset of 5 points gives U = 37.
        letter.U = definition.rect.origin.x / scale + _imageOffset.x;
        letter.V = definition.rect.origin.y / scale + _imageOffset.y;
        letter.width = definition.rect.size.width / scale;
        letter.height = definition.rect.size.height / scale;
        // Offsets and advance stay in font pixels, unlike the rectangle above, as
        // FontLetterDefinition expects.
        letter.offsetX = definition.xOffset;
        letter.offsetY = definition.yOffset;
        letter.textureID = 0;
        letter.validDefinition = true;
        letter.xAdvance = definition.xAdvance;
        // Codes above the 16-bit range land on their low 16 bits.
        atlas->addLetterDefinition(static_cast<char16_t>(definition.charID & 0xffff), letter);
    }
    // The letters name texture 0, so the page must go into slot 0.
    atlas->addTexture(page, 0);
    return atlas;
}

}  // namespace ember
