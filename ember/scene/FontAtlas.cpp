/*
 * Packs glyph bitmaps into fixed-size texture pages and records for each UTF-16 unit where its
 * glyph lies and how it is placed. For a dynamic font, prepareLetterDefinitions finds the units
 * not yet recorded, has their glyphs rendered into one memory buffer that mirrors the current
 * page, and uploads the touched rows at the end or when the page fills up. The cursor, row height
 * and buffer persist between calls, so later texts go on filling the same row. Other fonts get no
 * buffer; their definitions and textures come in through addLetterDefinition and addTexture.
 */
#include "ember/scene/FontAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "ember/core/Log.h"
#include "ember/core/Size.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/DynamicFont.h"
#include "ember/scene/Font.h"

namespace ember {

namespace {

// Twice the distance map's spread: the map grows a glyph by 3 pixels on each side.
constexpr int kDistanceFieldMargin = 6;
constexpr int kEdgeExtend = 2;

}  // namespace

FontAtlas::FontAtlas(Font* font) : _font(font) {
    if (_font) _font->retain();
    _dynamicFont = dynamic_cast<DynamicFont*>(font);
    if (!_dynamicFont) return;

    _lineHeight = static_cast<float>(_dynamicFont->getFontMaxHeight());
    _fontAscender = _dynamicFont->getFontAscender();
    _letterEdgeExtend = kEdgeExtend;
    _letterPadding = _dynamicFont->isDistanceFieldEnabled() ? kDistanceFieldMargin : 0;
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    _pixelFormat = PixelFormat::A8;
    const float outline = _dynamicFont->getOutlineSize();
    // The outline adds its width above and below the line, and AI88 takes two bytes a pixel, so
    // the buffer doubles.
    if (outline > 0) {
        _lineHeight += 2 * outline;
        _currentPageDataSize *= 2;
        _pixelFormat = PixelFormat::AI88;
    }
    _currentPageData = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(_currentPageDataSize), 1));
    // Without a buffer prepareLetterDefinitions returns at once, so the atlas gains no glyphs from
    // texts.
    if (!_currentPageData) {
        log("FontAtlas::FontAtlas: no memory for a page of %d bytes", _currentPageDataSize);
        _currentPageDataSize = 0;
        return;
    }
    openPage(0);
}

FontAtlas::~FontAtlas() {
    if (_font) _font->release();
    _font = nullptr;
    for (auto& entry : _atlasTextures) {
        if (entry.second) entry.second->release();
    }
    _atlasTextures.clear();
    std::free(_currentPageData);
    _currentPageData = nullptr;
    if (_iconv != reinterpret_cast<iconv_t>(-1)) iconv_close(_iconv);
}

void FontAtlas::addLetterDefinition(char16_t utf16Char, const FontLetterDefinition& letterDefinition) {
    _letterDefinitions[utf16Char] = letterDefinition;
}

// Copies the definition out even when it is invalid and the result is false; for an unknown unit
// the output is left untouched.
bool FontAtlas::getLetterDefinitionForChar(char16_t utf16Char, FontLetterDefinition* letterDefinition) const {
    auto found = _letterDefinitions.find(utf16Char);
    if (found == _letterDefinitions.end()) return false;
    if (letterDefinition) *letterDefinition = found->second;
    return found->second.validDefinition;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (!texture) {
        log("FontAtlas::addTexture: refused a null texture for page %d", slot);
        return;
    }
    // Retained before the old texture is released, so putting the same texture into its slot again
    // does not free it.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end()) {
        if (found->second) found->second->release();
        found->second = texture;
    } else {
        _atlasTextures.emplace(slot, texture);
    }
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

// Counts slots up from 0 and stops at the first without a texture, so pages beyond a gap are not
// counted.
int FontAtlas::getPageCount() const {
    int count = 0;
    while (getTexture(count)) ++count;
    return count;
}

// ---- Pages that grow ----

std::vector<std::pair<char16_t, uint32_t>> FontAtlas::findNewCharacters(const std::u16string& utf16Text) {
    std::vector<std::pair<char16_t, uint32_t>> found;
    std::unordered_set<char16_t> seen;
    for (char16_t unit : utf16Text) {
        // Recorded units are skipped even if their definition is invalid, so a failed glyph is not
        // tried again. With 'a' recorded, "abba" yields just 'b'.
        if (_letterDefinitions.count(unit) || !seen.insert(unit).second) continue;
        found.emplace_back(unit, unit);
    }
    if (found.empty() || !_dynamicFont) return found;
    switch (_dynamicFont->getEncoding()) {
        case DynamicFont::EncodingUnicode:
            break;
        case DynamicFont::EncodingGB2312:
            conversionU16TOGB2312(&found);
            break;
        default:
            found.clear();
            break;
    }
    return found;
}

void FontAtlas::conversionU16TOGB2312(std::vector<std::pair<char16_t, uint32_t>>* codes) {
    if (!_iconvTried) {
        _iconvTried = true;
        _iconv = iconv_open("gb2312", "utf-16le");
        if (_iconv == reinterpret_cast<iconv_t>(-1)) {
            log("FontAtlas::conversionU16TOGB2312: no converter from UTF-16 to GB2312");
        }
    }
    for (auto& code : *codes) {
        const char16_t unit = code.first;
        // ASCII has the same codes in GB2312, so the unit stays its own code.
        if (unit < 0x80) continue;
        // Stays 0 when the conversion fails; the pair is kept, so the unit still gets a
        // definition.
        code.second = 0;
        if (_iconv == reinterpret_cast<iconv_t>(-1)) continue;
        // One unit at a time, so that a unit GB2312 lacks cannot shift the codes after it.
        char in[2] = {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
        unsigned char out[4] = {0, 0, 0, 0};
        char* inCursor = in;
        char* outCursor = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof(in);
        size_t outLeft = sizeof(out);
        const size_t result = iconv(_iconv, &inCursor, &inLeft, &outCursor, &outLeft);
        iconv(_iconv, nullptr, nullptr, nullptr, nullptr);
        if (result == static_cast<size_t>(-1) || inLeft != 0) continue;
        const size_t written = sizeof(out) - outLeft;
        if (written == 1) {
            code.second = out[0];
        } else if (written == 2) {
            // The first byte goes high: bytes D6 D0 become 0xD6D0.
            code.second = static_cast<uint32_t>(out[0]) << 8 | out[1];
        }
    }
}

bool FontAtlas::openPage(int slot) {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    const bool made =
        texture->initWithData(_currentPageData, _currentPageDataSize, _pixelFormat, CacheTextureWidth,
                              CacheTextureHeight, Size(CacheTextureWidth, CacheTextureHeight));
    if (made) {
        if (_antialiasEnabled) {
            texture->setLinearFiltering();
        } else {
            texture->setNearestFiltering();
        }
        addTexture(texture, slot);
    } else {
        // The page stays unusable; its definitions are kept all the same.
        log("FontAtlas::openPage: page %d cannot be made into a texture", slot);
    }
    // Drops the creating reference: a finished page lives on through the one addTexture took.
    texture->release();
    return made;
}

// Reserves a box at the cursor, filling rows from left to right with a one-pixel gap after and
// below each box. A box larger than a page is refused before anything moves. A 20 x 30 box placed
// at x 100 moves the cursor to 121 and makes the row at least 31 tall. startY is the top of the
// rows still to be uploaded.
bool FontAtlas::placeGlyph(int width, int height, int* x, int* y, int* startY) {
    if (width > CacheTextureWidth || height > CacheTextureHeight || width < 0 || height < 0) return false;
    if (_currentPageOrigX + width > CacheTextureWidth) {
        _currentPageOrigY += _currLineHeight;
        _currLineHeight = 0;
        _currentPageOrigX = 0;
    }
    // Tested after the wrap, since the new row may start too low for the box. The full page is
    // uploaded before the buffer is cleared, because the next page reuses the same memory.
    if (_currentPageOrigY + height > CacheTextureHeight) {
        uploadRows(*startY, CacheTextureHeight - *startY);
        std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
        _currentPageOrigX = 0;
        _currentPageOrigY = 0;
        _currLineHeight = 0;
        _currentPage++;
        openPage(_currentPage);
        *startY = 0;
    }
    // The row is as tall as its tallest box, the one that opens it included.
    _currLineHeight = std::max(_currLineHeight, height + 1);
    *x = static_cast<int>(_currentPageOrigX);
    *y = static_cast<int>(_currentPageOrigY);
    _currentPageOrigX += static_cast<float>(width + 1);
    return true;
}

// Sends whole rows of the buffer to the current page, cut to the page's bounds; does nothing for a
// page whose texture could not be made.
void FontAtlas::uploadRows(int startY, int height) {
    startY = std::max(startY, 0);
    height = std::min(height, CacheTextureHeight - startY);
    if (height <= 0 || !_currentPageData) return;
    Texture2D* page = getTexture(_currentPage);
    if (!page) return;
    const int bytesPerRow = _currentPageDataSize / CacheTextureHeight;
    page->updateRegion(_currentPageData + static_cast<size_t>(startY) * bytesPerRow, 0, startY,
                       CacheTextureWidth, height);
}

// True means that new definitions were recorded, even if no glyph was drawn; false, that there was
// nothing new or the atlas cannot grow.
bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16Text) {
    if (!_dynamicFont || !_currentPageData) return false;
    const std::vector<std::pair<char16_t, uint32_t>> newCharacters = findNewCharacters(utf16Text);
    if (newCharacters.empty()) return false;

    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    // 8 pixels with a distance field, else 2; half of it lies on each side of the glyph.
    const int extra = _letterPadding + _letterEdgeExtend;
    // The open row may hold glyphs of an earlier call and new ones join it, so the upload starts
    // at its top.
    int startY = static_cast<int>(_currentPageOrigY);
    for (const auto& [code, fontCode] : newCharacters) {
        FontLetterDefinition definition;
        int bitmapWidth = 0;
        int bitmapHeight = 0;
        int xAdvance = 0;
        Rect rect;
        const unsigned char* bitmap =
            _dynamicFont->getGlyphBitmap(fontCode, &bitmapWidth, &bitmapHeight, &rect, &xAdvance);
        definition.xAdvance = xAdvance;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0) {
            // The drawn size follows the metric box, while the space reserved below may be larger:
            // without a distance field, a metric width of 10 and a bitmap width of 13 give 12
            // drawn and 15 reserved.
            definition.width = rect.size.width + extra;
            definition.height = rect.size.height + extra;
            // The box starts its margin and edge before the glyph, on the left as at the top, so that
            // the glyph lands where the font puts it whatever the margin.
            definition.offsetX = rect.origin.x - _letterPadding / 2 - _letterEdgeExtend / 2;
            definition.offsetY = _fontAscender + rect.origin.y - _letterPadding / 2 - _letterEdgeExtend / 2;
            // The box holds the metric box and the bitmap alike, so the bitmap never spills over.
            const int boxWidth =
                static_cast<int>(std::max(rect.size.width, static_cast<float>(bitmapWidth))) + extra;
            const int boxHeight =
                static_cast<int>(std::max(rect.size.height, static_cast<float>(bitmapHeight))) + extra;
            int x = 0;
            int y = 0;
            if (placeGlyph(boxWidth, boxHeight, &x, &y, &startY)) {
                _dynamicFont->renderCharAt(_currentPageData, x + _letterEdgeExtend / 2,
                                           y + _letterEdgeExtend / 2, bitmap, bitmapWidth, bitmapHeight);
                definition.validDefinition = true;
                definition.U = x / scale;
                definition.V = y / scale;
                definition.width /= scale;
                definition.height /= scale;
                definition.textureID = _currentPage;
            } else {
                log("FontAtlas::prepareLetterDefinitions: the glyph of U+%04X (%d x %d) is larger than a "
                    "page",
                    static_cast<unsigned>(code), boxWidth, boxHeight);
                // The default definition is stored all the same, so later texts do not render this
                // unit again.
                definition = FontLetterDefinition();
            }
        } else {
            // A space advances the pen without drawing; a glyph with neither is a placeholder.
            definition.validDefinition = xAdvance != 0;
            definition.xAdvance = xAdvance;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[code] = definition;
    }
    // Covers the finished rows from startY and the open one: with startY 62 and an open row at 93
    // that is 31 tall, 62 rows.
    uploadRows(startY, static_cast<int>(_currentPageOrigY) - startY + _currLineHeight);
    return true;
}

}  // namespace ember
