#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/renderer/PixelFormat.h"

namespace ember {

class DynamicFont;
class Font;
class Texture2D;

// Where one character lies in which page of an atlas. U, V, width and height are in points; the
// offsets and the advance in pixels of the font.
struct FontLetterDefinition {
    float U = 0.0f;
    float V = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;
};

// The letters of one font at one size: a definition per UTF-16 code and the page textures they lie
// in. Bitmap and character-map fonts fill it once; a dynamic font's atlas renders the glyphs a text
// needs into 512 x 512 pages, opening a new page when one is full. Pages only grow. Main thread only.
class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;

    // Retains the font. A dynamic font's atlas opens page 0 at once.
    explicit FontAtlas(Font* font);
    ~FontAtlas() override;

    // Stores (or replaces) the definition.
    void addLetterDefinition(char16_t utf16Char, const FontLetterDefinition& letterDefinition);
    // False when the code has no definition; otherwise copies it and returns its valid flag.
    bool getLetterDefinitionForChar(char16_t utf16Char, FontLetterDefinition* letterDefinition) const;
    size_t getLetterDefinitionCount() const { return _letterDefinitions.size(); }

    // Retains the texture, releasing one stored under the same index.
    void addTexture(Texture2D* texture, int slot);
    // Null when there is no such page.
    Texture2D* getTexture(int slot) const;
    // Pages 0, 1, ... up to the first one missing.
    int getPageCount() const;

    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    float getLineHeight() const { return _lineHeight; }
    Font* getFont() const { return _font; }

    // Renders the characters of the text that have no definition yet (dynamic fonts only) and uploads
    // the rows it touched. False when nothing was new or the font is not dynamic.
    bool prepareLetterDefinitions(const std::u16string& utf16Text);

    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

protected:
    // The units of the text without a definition, each once, in text order.
    std::vector<char16_t> findNewCharacters(const std::u16string& utf16Text) const;
    // Makes the zeroed buffer of the page being filled and its texture, as page `slot`.
    bool openPage(int slot);
    // A box of width x height pixels on the page being filled: rows wrap at the right edge and a box
    // that passes the bottom opens a new page (uploading the rows from *startY first). False for a box
    // larger than a page, which gets no place.
    bool placeGlyph(int width, int height, int* x, int* y, int* startY);
    // Rows [startY, startY + height) of the page being filled into its texture, clipped to the page.
    void uploadRows(int startY, int height);

    std::unordered_map<int64_t, Texture2D*> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    DynamicFont* _dynamicFont = nullptr;
    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currLineHeight = 0;
    PixelFormat _pixelFormat = PixelFormat::A8;
};

}  // namespace ember
