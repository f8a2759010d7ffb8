// Font files through FreeType and the font atlas: any bytes as a font file, made into a plain, an
// outlined and a distance-field font at 10 pixels and a plain one at 24, whose atlas prepares its
// collection and then the letters a label would ask for; a few glyphs are asked of the font directly
// too, whatever its character map. Every bitmap is read whole, every letter placed lies inside its page;
// the kerning has an entry a character; once the atlases go, so do the file's bytes. The pages go to
// no GL context: the atlas's own copy of them is what is filled.
//
// Seeds: faces written by the tests' TrueType writer (outlines, a compact-format face, a GB2312
// face, kerning pairs) and bitmap fonts, one of whose glyphs has a box and no pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontFreeType.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using ember::FontAtlas;
using ember::FontFreeType;
using ember::FontLetterDefinition;

void checkLetters(const FontAtlas& atlas, const std::u16string& text) {
    int sum = 0;
    for (char16_t code : text) {
        FontLetterDefinition d;
        if (!atlas.getLetterDefinitionForChar(code, &d) || d.width <= 0) continue;
        if (d.U < 0 || d.V < 0 || d.height <= 0) __builtin_trap();
        if (d.U + d.width > FontAtlas::CacheTextureWidth || d.V + d.height > FontAtlas::CacheTextureHeight)
            __builtin_trap();
        if (d.textureID < 0) __builtin_trap();
        sum += d.xAdvance + static_cast<int>(d.offsetX + d.offsetY) % 1024;
    }
    ember::fuzz::sink = static_cast<unsigned>(sum);
}

// Glyphs asked of the font itself, as the atlas asks whatever the face's character map: each bitmap
// is read whole and, when a page can hold it, drawn into one.
void checkGlyphs(FontFreeType* font) {
    static std::vector<unsigned char> page(FontAtlas::CacheTextureWidth * FontAtlas::CacheTextureHeight * 2);
    const int bytesPerPixel = font->getOutlineSize() > 0 ? 2 : 1;
    unsigned sum = 0;
    for (uint32_t code : {0x41u, 0x20u, 0u, 0xD6D0u, 0x4E2Du, 0xFFFFu}) {
        int width = -1, height = -1, advance = 0;
        ember::Rect rect;
        const unsigned char* bitmap = font->getGlyphBitmap(code, &width, &height, &rect, &advance);
        if (width < 0 || height < 0) __builtin_trap();
        if (!bitmap) continue;
        if (width == 0 || height == 0) __builtin_trap();
        for (size_t i = 0; i < static_cast<size_t>(width) * height * bytesPerPixel; ++i) sum += bitmap[i];
        // As the atlas draws them: only what a page can hold.
        if (width + 8 <= FontAtlas::CacheTextureWidth && height + 8 <= FontAtlas::CacheTextureHeight)
            font->renderCharAt(page.data(), 1, 1, bitmap, width, height);
    }
    ember::fuzz::sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = ember::fuzz::writeScratchFile("face.ttf", data, size);
    const std::u16string asked = u"AVWAg \u00E9\u00FF\u4E2D\u6587\uFFFD";
    const struct {
        float size;
        bool distanceField;
        int outline;
    } kinds[] = {{10, false, 0}, {10, false, 1}, {10, true, 0}, {24, false, 0}};
    for (const auto& kind : kinds) {
        FontFreeType* font = FontFreeType::create(path, kind.size, ember::GlyphCollection::CUSTOM, "Ag",
                                                  kind.distanceField, kind.outline);
        if (!font) continue;
        checkGlyphs(font);
        FontAtlas* atlas = font->createFontAtlas();
        if (!atlas) {
            font->release();
            continue;
        }
        atlas->prepareLetterDefinitions(asked);
        checkLetters(*atlas, asked);
        const size_t kernings = font->getHorizontalKerningForText(asked).size();
        if (kernings != 0 && kernings != asked.size()) __builtin_trap();
        atlas->release();
    }
    if (FontFreeType::getFontDataCount() != 0) __builtin_trap();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
