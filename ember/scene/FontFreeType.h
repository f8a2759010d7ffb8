#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ember/scene/DynamicFont.h"
#include "ember/scene/TTFConfig.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;
struct FT_GlyphRec_;
struct FT_Bitmap_;

namespace ember {

class FtfFace;

// The font for TrueType and other outline files, rendered through FreeType at the requested size times
// the content scale factor. Glyphs come as 8-bit coverage, or with an outline stroked around them (two
// bytes a pixel: outline, then glyph), or as distance maps. Fonts made from one file share its bytes.
// Main thread only.
class FontFreeType : public DynamicFont {
public:
    // Null when the file cannot be read or opened, has no usable character map, or the size cannot be
    // set. Not autoreleased: createFontAtlas hands the font over to its atlas.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false,
                                int outline = 0);

    // FreeType, started on first use; null when it cannot start.
    static FT_LibraryRec_* getFTLibrary();
    // Ends FreeType (the director's reset does this). Fonts that are still alive lose their faces and
    // render nothing from then on.
    static void shutdownFreeType();

    // Files whose bytes are held, and how many fonts share one of them (0 when it is not held).
    static size_t getFontDataCount();
    static int getFontDataUseCount(const std::string& fontName);

    ~FontFreeType() override;

    // The font's one atlas; the first call makes it, fills in the glyph collection and gives the
    // font's creation reference to it.
    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForText(const std::u16string& text) const override;
    // Pixels; 0 when either character is missing or the face has no kerning.
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;
    int getFontMaxHeight() const override { return _lineHeight; }
    int getFontAscender() const override;
    uint32_t getEncoding() const override { return _encoding; }
    float getOutlineSize() const override { return _outlineSize; }
    bool isDistanceFieldEnabled() const override { return _distanceFieldEnabled; }
    const std::string& getFontName() const { return _fontName; }

    const unsigned char* getGlyphBitmap(uint32_t charCode, int* outWidth, int* outHeight, Rect* outRect,
                                        int* outXAdvance) override;
    void renderCharAt(unsigned char* page, int x, int y, const unsigned char* bitmap, int width,
                      int height) override;

    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

protected:
    // One glyph as FreeType renders it: 8-bit coverage rows of `width` bytes, its placement (pixels,
    // y up from the baseline) and its advance.
    struct GlyphImage {
        std::vector<unsigned char> pixels;
        int width = 0;
        int rows = 0;
        int bearingX = 0;
        int bearingY = 0;
        int metricWidth = 0;
        int metricHeight = 0;
        int advance = 0;
    };
    // The outline coverage of a stroked glyph and its box, whole pixels, y up.
    struct OutlineImage {
        std::vector<unsigned char> pixels;
        int width = 0;
        int rows = 0;
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

    FontFreeType(bool distanceFieldEnabled, int outline);

    bool createFontObject(const std::string& fontName, float fontSize);
    bool selectCharMap();
    bool setSize(float fontSize);
    // Faces whose 'head' names the compact glyph-data format: their tables are read here and their
    // outlines built by FtfFace, since FreeType sees no outlines in them (and cannot size them).
    bool openCompactFace();
    bool setCompactSize(float fontSize);
    // The compact glyph of a character as a FreeType outline glyph (the caller frees it), or null.
    FT_GlyphRec_* compactOutlineGlyph(uint32_t charCode);
    bool renderCompactGlyph(uint32_t charCode, GlyphImage* image);
    int compactAdvance(uint32_t glyphIndex) const;
    bool renderGlyph(uint32_t charCode, GlyphImage* image);
    // The rendered bitmap as the image's coverage; a bitmap without the pixels it claims gives an
    // empty image (logged once for the font).
    bool takeCoverage(const FT_Bitmap_& bitmap, GlyphImage* image);
    // The glyph's outline as a FreeType glyph (the caller frees it), or null.
    FT_GlyphRec_* loadOutlineGlyph(uint32_t charCode);
    bool getGlyphBitmapWithOutline(uint32_t charCode, OutlineImage* image);
    // Puts the glyph and its outline into one two-channel bitmap; false without an outline.
    bool blendOutline(uint32_t charCode, const GlyphImage& glyph, Rect* rect);
    // Frees the face and the stroker while FreeType still runs.
    void releaseFreeTypeObjects();

    FT_FaceRec_* _face = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    uint32_t _encoding = EncodingUnicode;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::string _customGlyphs;
    // Set when the face keeps its glyphs in the compact glyph-data format.
    std::unique_ptr<FtfFace> _ftf;
    // Of a compact face: ppem, ascender (26.6), units per em and the horizontal metrics table.
    int _ftfPpem = 0;
    long _ftfAscender = 0;
    int _ftfUnitsPerEm = 0;
    std::vector<unsigned char> _ftfMetrics;
    int _ftfMetricCount = 0;
    bool _holdsFontData = false;
    bool _reportedMissingPixels = false;
    // The bitmap handed out by getGlyphBitmap.
    std::vector<unsigned char> _bitmap;
};

}  // namespace ember
