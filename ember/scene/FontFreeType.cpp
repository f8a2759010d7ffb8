/*
 * Opens font files with FreeType and renders single characters into coverage bitmaps for an atlas
 * to place. Font bytes are shared by name between fonts, and one library instance serves them all.
 * Faces whose head table announces the compact glyph format take a second path: their outlines are
 * decoded by FtfFace, then handed to FreeType as ordinary outlines. A character goes through
 * getGlyphBitmap, which renders it and may merge in a stroked border, and then through
 * renderCharAt, which writes it to the page. Faces and strokers must be freed before the library,
 * and faces before their bytes.
 */
#include "ember/scene/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ember/core/Data.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/scene/DistanceMap.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FtfFace.h"

namespace ember {

// The enum values are used interchangeably with FreeType's encoding tags, so a mismatch has to
// stop the build.
static_assert(DynamicFont::EncodingUnicode == FT_ENCODING_UNICODE, "encoding tags follow FreeType's");
static_assert(DynamicFont::EncodingGB2312 == FT_ENCODING_PRC, "encoding tags follow FreeType's");

namespace {

// At 72 dots per inch one point is one pixel, so a size in pixels is simply the font size times
// the content scale.
constexpr int kDpi = 72;
// Glyphs larger than this, in pixels, are refused rather than rasterised.
constexpr long kMaxGlyphPixels = 2048;

// The bytes of one font file and the number of fonts using them. FreeType reads a memory face in
// place, so the bytes must stay until the last such face is closed.
struct FontData {
    Data bytes;
    int useCount = 0;
};

// What the fonts share: the library, which starts on demand, and the font files by name.
struct FreeTypeState {
    FT_Library library = nullptr;
    bool initialised = false;
    std::unordered_map<std::string, FontData> fontData;
    // Fonts that hold a face, so that shutting FreeType down can free theirs first.
    std::unordered_set<FontFreeType*> liveFonts;
};

FreeTypeState& state() {
    static FreeTypeState instance;
    return instance;
}

// The characters to render in advance. NEHE gives the 95 codes 32 to 126, ASCII adds the 94 codes
// 161 to 254, and DYNAMIC gives none because its glyphs are rendered when a text needs them.
std::u16string collectionText(GlyphCollection glyphs, const std::string& custom) {
    std::u16string text;
    switch (glyphs) {
        case GlyphCollection::NEHE:
            for (char16_t c = 32; c <= 126; ++c) text += c;
            break;
        case GlyphCollection::ASCII:
            for (char16_t c = 32; c <= 126; ++c) text += c;
            for (char16_t c = 161; c <= 254; ++c) text += c;
            break;
        case GlyphCollection::CUSTOM:
            if (!StringUtils::UTF8ToUTF16(custom, text)) {
                log("FontFreeType::createFontAtlas: the custom glyphs are not UTF-8");
                text.clear();
            }
            break;
        case GlyphCollection::DYNAMIC:
            break;
    }
    return text;
}

// Row r (top first) of an FT bitmap, whichever way its pitch runs.
const unsigned char* bitmapRow(const FT_Bitmap& bitmap, unsigned r) {
    // With a negative pitch the buffer begins with the bottom row: for 3 rows and a pitch of -4,
    // row 0 starts at byte 8.
    const int pitch = bitmap.pitch;
    if (pitch >= 0) return bitmap.buffer + static_cast<size_t>(r) * pitch;
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - r) * static_cast<size_t>(-pitch);
}

// A bitmap that claims pixels it does not hold: a bitmap font's glyph with a box and no rows.
bool lacksItsPixels(const FT_Bitmap& bitmap) {
    // A bitmap with no area claims nothing, so a space does not count as lacking pixels.
    if (bitmap.width == 0 || bitmap.rows == 0) return false;
    if (!bitmap.buffer) return true;
    // Rows read as 8-bit coverage here must hold the width.
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256;
    return gray && static_cast<unsigned>(std::abs(bitmap.pitch)) < bitmap.width;
}

// Copies a rendered bitmap as tightly packed 8-bit coverage; mono and other depths are converted.
bool copyCoverage(FT_Library library, const FT_Bitmap& source, std::vector<unsigned char>* out) {
    // An outline of no width or height (a line) renders rows of no pixels, or no rows.
    if (source.width == 0 || source.rows == 0) {
        out->clear();
        return true;
    }
    // Full 8-bit coverage needs no conversion, but goes row by row because the pitch may include
    // padding or run upwards.
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY && source.num_grays == 256) {
        out->resize(static_cast<size_t>(source.width) * source.rows);
        for (unsigned r = 0; r < source.rows; ++r) {
            std::memcpy(out->data() + static_cast<size_t>(r) * source.width, bitmapRow(source, r), source.width);
        }
        return true;
    }
    // Init comes first so that Done is valid on the failure path as well.
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    if (FT_Bitmap_Convert(library, &source, &converted, 1) != 0) {
        FT_Bitmap_Done(library, &converted);
        return false;
    }
    // Converted levels run 0 .. num_grays - 1; spread them over the full byte.
    const unsigned levels = std::max(converted.num_grays, static_cast<unsigned short>(2)) - 1u;
    // A mono bitmap has 2 levels, so the divisor is 1 and a set pixel becomes 255; with 4 levels
    // the divisor is 3 and level 2 becomes 170. The minimum of 2 above keeps the divisor from
    // reaching 0.
    out->resize(static_cast<size_t>(converted.width) * converted.rows);
    for (unsigned r = 0; r < converted.rows; ++r) {
        const unsigned char* row = bitmapRow(converted, r);
        for (unsigned c = 0; c < converted.width; ++c) {
            (*out)[static_cast<size_t>(r) * converted.width + c] =
                static_cast<unsigned char>(std::min(255u, row[c] * 255u / levels));
        }
    }
    FT_Bitmap_Done(library, &converted);
    return true;
}

// Copies rows of width x height pixels of bpp bytes into a page of 512-pixel rows at (x, y), clipped
// to the page.
void copyToPage(unsigned char* page, int x, int y, const unsigned char* pixels, int width, int height,
                int bpp) {
    if (!page || !pixels || x < 0 || y < 0) return;
    // A box 20 pixels wide at x = 500 is cut to 12 columns. The source offset below still steps by
    // the full width, so clipping does not skew the rows.
    const int columns = std::min(width, FontAtlas::CacheTextureWidth - x);
    const int rows = std::min(height, FontAtlas::CacheTextureHeight - y);
    if (columns <= 0 || rows <= 0) return;
    for (int r = 0; r < rows; ++r) {
        std::memcpy(page + (static_cast<size_t>(y + r) * FontAtlas::CacheTextureWidth + x) * bpp,
                    pixels + static_cast<size_t>(r) * width * bpp, static_cast<size_t>(columns) * bpp);
    }
}

}  // namespace

// ---- The library ----

FT_Library FontFreeType::getFTLibrary() {
    // Starts FreeType on the first call. A failed start is not remembered, so a later call tries
    // again, and callers must handle null.
    FreeTypeState& s = state();
    if (!s.initialised) {
        if (FT_Init_FreeType(&s.library) != 0) {
            log("FontFreeType::getFTLibrary: FreeType cannot start");
            s.library = nullptr;
            return nullptr;
        }
        s.initialised = true;
    }
    return s.library;
}

// Ends FreeType while fonts may still exist. They lose their face and stroker but stay valid
// objects, whose metrics then read 0 and whose glyphs are null. A later getFTLibrary starts a
// fresh library without reopening those faces.
void FontFreeType::shutdownFreeType() {
    FreeTypeState& s = state();
    if (!s.initialised) return;
    // The loop needs a copy, because releaseFreeTypeObjects erases each font from liveFonts and
    // would invalidate the iterator.
    const std::unordered_set<FontFreeType*> fonts = s.liveFonts;
    for (FontFreeType* font : fonts) font->releaseFreeTypeObjects();
    FT_Done_FreeType(s.library);
    s.library = nullptr;
    s.initialised = false;
}

size_t FontFreeType::getFontDataCount() {
    return state().fontData.size();
}

int FontFreeType::getFontDataUseCount(const std::string& fontName) {
    auto found = state().fontData.find(fontName);
    return found == state().fontData.end() ? 0 : found->second.useCount;
}

// ---- Making and ending ----

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    // The font is returned with its creation reference and is not autoreleased; createFontAtlas
    // later gives that reference up.
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs) font->_customGlyphs = customGlyphs;
    // Whatever createFontObject acquired before failing is recorded in members, so deleting the
    // font undoes a partial opening.
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled) {
    // Without an outline the font needs no stroker, and FreeType is not started until a face is
    // opened.
    if (outline <= 0) return;
    // The outline is held in pixels, like the glyph metrics it is combined with.
    _outlineSize = outline * RenderEnvironment::get()->getContentScaleFactor();
    FT_Library library = getFTLibrary();
    if (!library || FT_Stroker_New(library, &_stroker) != 0) {
        log("FontFreeType::FontFreeType: no stroker for an outline of %d", outline);
        _stroker = nullptr;
        return;
    }
    // A stroker belongs to the library too, so the font is registered here even though it has no
    // face yet.
    state().liveFonts.insert(this);
    // The radius is in 1/64 pixel: an outline of 2 at scale 1 becomes 128.
    FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

FontFreeType::~FontFreeType() {
    // The face has to close before the shared bytes can be erased below, since it still points
    // into them.
    releaseFreeTypeObjects();
    FreeTypeState& s = state();
    // The flag is set only once this font has been counted, so a font whose file could not be read
    // does not lower the count of others.
    if (_holdsFontData) {
        auto found = s.fontData.find(_fontName);
        if (found != s.fontData.end() && --found->second.useCount <= 0) s.fontData.erase(found);
    }
}

// Frees the stroker and the face, then clears the pointers, so a second call does nothing. It runs
// from the destructor and from shutdownFreeType; after a shutdown the handles are gone with the
// library, hence the initialised test.
void FontFreeType::releaseFreeTypeObjects() {
    FreeTypeState& s = state();
    if (s.initialised) {
        if (_stroker) FT_Stroker_Done(_stroker);
        if (_face) FT_Done_Face(_face);
    }
    _stroker = nullptr;
    _face = nullptr;
    s.liveFonts.erase(this);
}

// Opens the face in a fixed order: bytes, library, face, character map, glyph format, size. The
// format must be known before the size, because compact faces are sized by setCompactSize and not
// by FreeType.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize) {
    FreeTypeState& s = state();
    _fontName = fontName;
    auto found = s.fontData.find(fontName);
    if (found == s.fontData.end()) {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        if (bytes.isNull()) {
            log("FontFreeType::createFontObject: \"%s\" cannot be read", fontName.c_str());
            return false;
        }
        // The entry starts at 0 and the increment below counts this font, so new and shared files
        // take the same route.
        found = s.fontData.emplace(fontName, FontData{std::move(bytes), 0}).first;
    }
    found->second.useCount++;
    _holdsFontData = true;

    FT_Library library = getFTLibrary();
    if (!library) return false;
    FT_Face face = nullptr;
    // A reference, not a copy: the face must point at the map's own bytes, and an unordered_map
    // keeps its elements in place when it grows.
    const Data& bytes = found->second.bytes;
    if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType::createFontObject: \"%s\" is not a font FreeType can open", fontName.c_str());
        return false;
    }
    _face = face;
    s.liveFonts.insert(this);
    if (!selectCharMap()) {
        log("FontFreeType::createFontObject: \"%s\" has no usable character map", fontName.c_str());
        return false;
    }
    if (!openCompactFace()) {
        log("FontFreeType::createFontObject: the glyph data of \"%s\" cannot be read", fontName.c_str());
        return false;
    }
    // openCompactFace leaves _ftf null for an ordinary face, which makes it the switch between the
    // two paths from here on.
    if (!(_ftf ? setCompactSize(fontSize) : setSize(fontSize))) {
        log("FontFreeType::createFontObject: \"%s\" cannot be set to size %g", fontName.c_str(), fontSize);
        return false;
    }
    return true;
}

// Prefers a Unicode map. Otherwise it settles on the first map with a known encoding and returns
// whether that one could be selected; the ones after it are not tried.
bool FontFreeType::selectCharMap() {
    if (FT_Select_Charmap(_face, FT_ENCODING_UNICODE) == 0) {
        _encoding = FT_ENCODING_UNICODE;
        return true;
    }
    for (FT_Int i = 0; i < _face->num_charmaps; ++i) {
        const FT_Encoding encoding = _face->charmaps[i]->encoding;
        if (encoding == FT_ENCODING_NONE) continue;
        _encoding = encoding;
        return FT_Select_Charmap(_face, encoding) == 0;
    }
    return false;
}

bool FontFreeType::setSize(float fontSize) {
    // FreeType takes sizes in 1/64 pixel: 24 at a content scale of 2 is 3072, or 48 pixels. A size
    // that truncates to 0 or less is refused.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64 * RenderEnvironment::get()->getContentScaleFactor());
    if (size <= 0 || FT_Set_Char_Size(_face, size, size, kDpi, kDpi) != 0) return false;
    // The shift drops the fraction, leaving whole pixels.
    _lineHeight = static_cast<int>(_face->size->metrics.height >> 6);
    return true;
}

// ---- Faces in the compact glyph-data format ----

namespace {

// A whole SFNT table, or empty when the face has none.
bool loadTable(FT_Face face, FT_ULong tag, std::vector<unsigned char>* out) {
    // A length of 0 with no buffer makes FreeType report the table's size; the second call fills a
    // buffer of exactly that size.
    FT_ULong length = 0;
    out->clear();
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return false;
    out->resize(length);
    return FT_Load_Sfnt_Table(face, tag, 0, out->data(), &length) == 0;
}

}  // namespace

// Returns true for an ordinary face, leaving _ftf null, and false only when a face announces the
// compact format but its tables cannot be used.
bool FontFreeType::openCompactFace() {
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(_face, FT_SFNT_HEAD));
    if (!head || head->Glyph_Data_Format != FtfFace::GlyphDataFormat) return true;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(_face, FT_SFNT_HHEA));
    std::vector<unsigned char> header, glyphs, locations;
    // The lower bound on units per em also keeps the later divisions by it away from zero. The
    // horizontal metrics go into a member because compactAdvance reads them for as long as the
    // font lives.
    if (!hhea || head->Units_Per_EM < 16 || !loadTable(_face, FT_MAKE_TAG('F', 'T', 'F', 'H'), &header) ||
        !loadTable(_face, TTAG_loca, &locations) || !loadTable(_face, TTAG_hmtx, &_ftfMetrics)) {
        return false;
    }
    // A face of empty glyphs may have no glyph table at all.
    loadTable(_face, FT_MAKE_TAG('F', 'T', 'F', 'G'), &glyphs);
    auto face = std::make_unique<FtfFace>();
    // A non-zero location format means 32-bit offsets in the location table, zero means 16-bit
    // ones.
    const int error = face->open(header.data(), header.size(), glyphs.data(), glyphs.size(), locations.data(),
                                 locations.size(), head->Index_To_Loc_Format != 0);
    if (error != FtfFace::Ok) {
        log("FontFreeType::openCompactFace: \"%s\": glyph header error %d", _fontName.c_str(), error);
        return false;
    }
    // Stored only after a successful open, so a non-null _ftf can be decoded from without further
    // checks.
    _ftf = std::move(face);
    _ftfUnitsPerEm = head->Units_Per_EM;
    // A metric takes 4 bytes, so the count is capped by what the table holds: 100 announced
    // metrics in 200 bytes become 50.
    _ftfMetricCount = std::min<int>(hhea->number_Of_HMetrics, static_cast<int>(_ftfMetrics.size() / 4));
    return true;
}

// Does for a compact face what setSize gets from FreeType: derives the pixel size, the ascender
// and the line height from font units.
bool FontFreeType::setCompactSize(float fontSize) {
    const auto size = static_cast<long>(fontSize * 64 * RenderEnvironment::get()->getContentScaleFactor());
    if (size <= 0 || size > 0xFFFF * 64) return false;
    // Rounds to whole pixels per em: 12.5 pixels is 800, and 832 >> 6 gives 13.
    _ftfPpem = static_cast<int>((size + 32) >> 6);
    if (_ftfPpem <= 0) return false;
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(_face, FT_SFNT_HHEA));
    const long scale = static_cast<long>(_ftfPpem) * 64;
    // The ascender is in 1/64 pixel, cut to a whole pixel. With 1900 of 2048 units at 20 pixels,
    // 1900 * 1280 / 2048 is 1187, which is cut to 1152, or 18 pixels.
    _ftfAscender = (hhea->Ascender * scale / _ftfUnitsPerEm) & ~63L;
    // The descender is negative below the baseline, so subtracting it adds its depth. With 1900,
    // -500 and no gap at 20 pixels per em, 2400 units scale to 1500, and the line height rounds to
    // 23.
    const long height = (hhea->Ascender - hhea->Descender + hhea->Line_Gap) * scale;
    _lineHeight = static_cast<int>(((height + _ftfUnitsPerEm / 2) / _ftfUnitsPerEm + 32) >> 6);
    return true;
}

int FontFreeType::compactAdvance(uint32_t glyphIndex) const {
    if (_ftfMetricCount <= 0) return 0;
    // Glyphs beyond the last metric share its advance, as in TrueType: with 200 metrics, glyph 300
    // reads entry 199 at byte 796.
    const size_t entry = std::min<size_t>(glyphIndex, static_cast<size_t>(_ftfMetricCount) - 1) * 4;
    // The advance is the first two bytes of the entry, high byte first. At 20 pixels per em, 1024
    // of 2048 units come to 640, or 10 pixels.
    const long advance = _ftfMetrics[entry] << 8 | _ftfMetrics[entry + 1];
    return static_cast<int>(advance * _ftfPpem * 64 / _ftfUnitsPerEm >> 6);
}

// Decodes a compact glyph and wraps it as a FreeType outline glyph, so rendering and stroking can
// treat it like any other. The caller owns the result and must free it with FT_Done_Glyph; null
// means the glyph could not be made.
FT_Glyph FontFreeType::compactOutlineGlyph(uint32_t charCode) {
    // A character the face lacks gives index 0, so the face's placeholder glyph is decoded.
    const FT_UInt index = FT_Get_Char_Index(_face, charCode);
    FtfOutline decoded;
    const int error = _ftf->decodeGlyph(index, _ftfPpem, _ftfPpem, _ftfAscender, &decoded);
    if (error != FtfFace::Ok) {
        log("FontFreeType::compactOutlineGlyph: glyph %u of \"%s\": error %d", index, _fontName.c_str(), error);
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FT_New_Glyph(getFTLibrary(), FT_GLYPH_FORMAT_OUTLINE, &glyph) != 0) return nullptr;
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    const auto points = static_cast<FT_UInt>(decoded.x.size());
    const auto contours = static_cast<FT_Int>(decoded.contourEnds.size());
    // The arrays belong to the glyph once allocated, so FT_Done_Glyph frees them in the failure
    // branches further down.
    if (FT_Outline_New(getFTLibrary(), points, contours, outline) != 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    for (FT_UInt i = 0; i < points; ++i) {
        outline->points[i].x = static_cast<FT_Pos>(decoded.x[i]);
        outline->points[i].y = static_cast<FT_Pos>(decoded.y[i]);
        outline->tags[i] = static_cast<char>(decoded.tags[i]);
    }
    // Each entry is the index of the contour's last point, not a point count.
    for (FT_Int c = 0; c < contours; ++c) outline->contours[c] = decoded.contourEnds[static_cast<size_t>(c)];
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    // The limits are in 1/64 pixel, so 2048 pixels is 131072. Both the extent and the distance
    // from the origin are bounded before a bitmap of this size is allocated or coordinates reach
    // the rasteriser.
    if (FT_Outline_Check(outline) != 0 || box.xMax - box.xMin > kMaxGlyphPixels * 64 ||
        box.yMax - box.yMin > kMaxGlyphPixels * 64 || std::abs(box.xMin) > kMaxGlyphPixels * 64 ||
        std::abs(box.yMax) > kMaxGlyphPixels * 64) {
        log("FontFreeType::compactOutlineGlyph: glyph %u of \"%s\" is malformed or too large", index,
            _fontName.c_str());
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    // A glyph's advance is in 16.16 fixed point, unlike its points: 10 pixels is stored as 655360.
    glyph->advance.x = static_cast<FT_Pos>(compactAdvance(index)) << 16;
    return glyph;
}

// Fills the same GlyphImage fields as renderGlyph, so getGlyphBitmap need not know which kind of
// face it has.
bool FontFreeType::renderCompactGlyph(uint32_t charCode, GlyphImage* image) {
    FT_Glyph glyph = compactOutlineGlyph(charCode);
    if (!glyph) return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &box);
    // A distance field is made from unhinted shapes, so its box is left unrounded here. Otherwise
    // the box grows outwards: x from -10 to 650 becomes -64 to 704, a bearing of -1 and a width of
    // 12.
    if (!_distanceFieldEnabled) {
        // Metrics on whole pixels, as FreeType fits those of hinted glyphs.
        box.xMin &= ~63L;
        box.yMin &= ~63L;
        box.xMax = (box.xMax + 63) & ~63L;
        box.yMax = (box.yMax + 63) & ~63L;
    }
    image->bearingX = static_cast<int>(box.xMin >> 6);
    image->bearingY = static_cast<int>(box.yMax >> 6);
    image->metricWidth = static_cast<int>((box.xMax - box.xMin) >> 6);
    image->metricHeight = static_cast<int>((box.yMax - box.yMin) >> 6);
    image->advance = compactAdvance(FT_Get_Char_Index(_face, charCode));
    // On success the outline glyph is destroyed and the pointer replaced by a bitmap glyph; on
    // failure it still holds the outline. Either way there is one glyph to free.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    // The coverage must be copied out first, since the bitmap is freed with its glyph.
    const bool copied = takeCoverage(reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap, image);
    FT_Done_Glyph(glyph);
    return copied;
}

FontAtlas* FontFreeType::createFontAtlas() {
    // Later calls return the same atlas and add no reference to it.
    if (_fontAtlas) return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(this);
    if (!_fontAtlas) return nullptr;
    // A fixed set is rendered now, while the font still has its creation reference; a dynamic font
    // starts with no letters.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        const std::u16string text = collectionText(_usedGlyphs, _customGlyphs);
        if (!text.empty()) _fontAtlas->prepareLetterDefinitions(text);
    }
    // The atlas holds the font from now on.
    release();
    return _fontAtlas;
}

// ---- Metrics ----

int FontFreeType::getFontAscender() const {
    // The face is null once FreeType has been shut down, and the size is reachable only through
    // it.
    if (!_face) return 0;
    if (_ftf) return static_cast<int>(_ftfAscender >> 6);
    return static_cast<int>(_face->size->metrics.ascender >> 6);
}

std::vector<int> FontFreeType::getHorizontalKerningForText(const std::u16string& text) const {
    if (!_face || text.empty()) return {};
    std::vector<int> kernings(text.size(), 0);
    // A face without kerning still gets one 0 per character, which saves the glyph lookups for
    // each pair.
    if (FT_HAS_KERNING(_face)) {
        for (size_t c = 1; c < text.size(); ++c) kernings[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    }
    return kernings;
}

int FontFreeType::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    if (!_face) return 0;
    const FT_UInt first = FT_Get_Char_Index(_face, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_face, secondChar);
    // Index 0 is the placeholder for a missing character, for which a pair adjustment would be
    // meaningless.
    if (first == 0 || second == 0) return 0;
    FT_Vector kerning;
    if (_ftf) {
        // FreeType has no size for such faces: scale the font units here.
        if (FT_Get_Kerning(_face, first, second, FT_KERNING_UNSCALED, &kerning) != 0) return 0;
        // With -205 of 2048 units at 20 pixels per em, -205 * 1280 / 2048 is -128, or -2 pixels.
        return static_cast<int>(kerning.x * _ftfPpem * 64 / _ftfUnitsPerEm >> 6);
    }
    if (FT_Get_Kerning(_face, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return static_cast<int>(kerning.x >> 6);
}

// ---- Glyphs ----

bool FontFreeType::renderGlyph(uint32_t charCode, GlyphImage* image) {
    if (_ftf) return renderCompactGlyph(charCode, image);
    // Renders straight into the face's glyph slot and uses the font's own hints, not the automatic
    // hinter. Distance fields drop hinting altogether, because they are drawn at other sizes than
    // the one rendered.
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Char(_face, charCode, flags) != 0) return false;
    const FT_GlyphSlot slot = _face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    image->bearingX = static_cast<int>(metrics.horiBearingX >> 6);
    image->bearingY = static_cast<int>(metrics.horiBearingY >> 6);
    image->metricWidth = static_cast<int>(metrics.width >> 6);
    image->metricHeight = static_cast<int>(metrics.height >> 6);
    image->advance = static_cast<int>(metrics.horiAdvance >> 6);
    // The slot belongs to the face and is overwritten by the next load, so its pixels are copied
    // before returning.
    return takeCoverage(slot->bitmap, image);
}

// Takes the pixels from either rendering path into the image as packed bytes. False means a failed
// conversion; a glyph without pixels is a success with width and rows of 0.
bool FontFreeType::takeCoverage(const FT_Bitmap& bitmap, GlyphImage* image) {
    if (lacksItsPixels(bitmap)) {
        // Read as an empty glyph: no pixels, its advance kept.
        if (!_reportedMissingPixels) {
            log("FontFreeType: \"%s\" has glyphs with a box but no pixels; they are drawn empty",
                _fontName.c_str());
            _reportedMissingPixels = true;
        }
        // The image may hold a previous glyph's pixels, so they are cleared along with both sizes.
        image->pixels.clear();
        image->width = 0;
        image->rows = 0;
        return true;
    }
    if (!copyCoverage(getFTLibrary(), bitmap, &image->pixels)) return false;
    // A bitmap can have a width but no rows; setting both to 0 spares callers that half-empty
    // case.
    const bool empty = image->pixels.empty();
    image->width = empty ? 0 : static_cast<int>(bitmap.width);
    image->rows = empty ? 0 : static_cast<int>(bitmap.rows);
    return true;
}

const unsigned char* FontFreeType::getGlyphBitmap(uint32_t charCode, int* outWidth, int* outHeight,
                                                  Rect* outRect, int* outXAdvance) {
    *outWidth = 0;
    *outHeight = 0;
    *outXAdvance = 0;
    *outRect = Rect();
    // The outputs are already zeroed here, so a failed render leaves a glyph with no size and no
    // advance. The returned pixels live in _bitmap and last only until the next call that renders
    // a glyph.
    GlyphImage glyph;
    if (!_face || !renderGlyph(charCode, &glyph)) return nullptr;

    *outRect = Rect(static_cast<float>(glyph.bearingX), static_cast<float>(-glyph.bearingY),
                    static_cast<float>(glyph.metricWidth), static_cast<float>(glyph.metricHeight));
    *outXAdvance = glyph.advance;
    *outWidth = glyph.width;
    *outHeight = glyph.rows;
    // A glyph without pixels (a space) keeps its advance and gets no outline either.
    if (glyph.width <= 0 || glyph.rows <= 0 || glyph.pixels.empty()) {
        // The origin and the advance stay set, so the null result still tells a space from a
        // failed render, which has no advance.
        outRect->size = Size::ZERO;
        return nullptr;
    }
    // An outlined glyph comes back with two bytes per pixel and the size of the merged box; a
    // plain one has a single byte per pixel.
    if (_outlineSize > 0) {
        if (!blendOutline(charCode, glyph, outRect)) {
            outRect->size = Size::ZERO;
            *outXAdvance = 0;
            return nullptr;
        }
        *outWidth = static_cast<int>(outRect->size.width);
        *outHeight = static_cast<int>(outRect->size.height);
    } else {
        // The glyph's buffer is moved, not copied; the sizes were already read from it.
        _bitmap = std::move(glyph.pixels);
    }
    return _bitmap.data();
}

// Merges the glyph and its border into one two-channel bitmap covering both boxes. On entry rect
// holds the plain glyph's place, on success that of the merged bitmap.
bool FontFreeType::blendOutline(uint32_t charCode, const GlyphImage& glyph, Rect* rect) {
    OutlineImage outline;
    if (!getGlyphBitmapWithOutline(charCode, &outline)) return false;

    // The rectangle's y runs down while glyph boxes run up, hence the negation. A bearing of (1,
    // 10) and 8 x 10 pixels span x 1 to 9 and y 0 to 10.
    const int glyphMinX = static_cast<int>(rect->origin.x);
    const int glyphMaxX = glyphMinX + glyph.width;
    const int glyphMaxY = static_cast<int>(-rect->origin.y);
    const int glyphMinY = glyphMaxY - glyph.rows;

    // If the border spans x -1 to 11 and y -2 to 12 around that glyph, the merged box is 12 x 14
    // and the glyph starts at column 2, row 2.
    const int minX = std::min(glyphMinX, outline.minX);
    const int maxY = std::max(glyphMaxY, outline.maxY);
    const int width = std::max(glyphMaxX, outline.maxX) - minX;
    const int height = maxY - std::min(glyphMinY, outline.minY);
    if (width <= 0 || height <= 0) return false;

    // Zero-filled because the two images need not cover the whole box; 12 x 14 pixels take 336
    // bytes.
    _bitmap.assign(static_cast<size_t>(width) * height * 2, 0);
    const auto put = [&](const std::vector<unsigned char>& pixels, int columns, int rows, int left, int top,
                         int channel) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const int x = left - minX + c;
                const int y = maxY - top + r;
                // The glyph's bitmap and its metrics are rounded separately, so a pixel may fall
                // outside the box and is dropped.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                _bitmap[(static_cast<size_t>(y) * width + x) * 2 + channel] =
                    pixels[static_cast<size_t>(r) * columns + c];
            }
        }
    };
    // The border goes into the first byte of each pixel and the glyph into the second, so the two
    // can be coloured apart.
    put(outline.pixels, outline.width, outline.rows, outline.minX, outline.maxY, 0);
    put(glyph.pixels, glyph.width, glyph.rows, glyphMinX, glyphMaxY, 1);

    rect->origin.x = static_cast<float>(minX);
    // Adding the outline size cancels the border's growth at the top: with an outline of 2 and a
    // top of 12 the origin is -10, as for the plain glyph, and the baseline stays put.
    rect->origin.y = _outlineSize - static_cast<float>(maxY);
    rect->size = Size(static_cast<float>(width), static_cast<float>(height));
    return true;
}

FT_Glyph FontFreeType::loadOutlineGlyph(uint32_t charCode) {
    if (_ftf) return compactOutlineGlyph(charCode);
    // Embedded bitmaps are turned off because the stroker needs an outline; a face with bitmaps
    // alone fails the format check below.
    if (FT_Load_Char(_face, charCode, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    // Makes a copy independent of the slot, which the caller must free.
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) return nullptr;
    return glyph;
}

// Strokes the character's outline and rasterises the result as 8-bit coverage, with its box in
// whole pixels measured from the glyph's origin.
bool FontFreeType::getGlyphBitmapWithOutline(uint32_t charCode, OutlineImage* image) {
    if (!_stroker) return false;
    FT_Glyph glyph = loadOutlineGlyph(charCode);
    if (!glyph) return false;
    // Only the outside border: the outline grows the glyph by its full radius.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        // A failed stroke leaves the original glyph in the pointer, and a successful one has
        // already freed it, so this frees whichever is held.
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box;
    // Grid fitting rounds the box outwards to multiples of 64, so the shifts below lose nothing.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    image->width = static_cast<int>((box.xMax - box.xMin) >> 6);
    image->rows = static_cast<int>((box.yMax - box.yMin) >> 6);
    image->minX = static_cast<int>(box.xMin >> 6);
    image->minY = static_cast<int>(box.yMin >> 6);
    image->maxX = static_cast<int>(box.xMax >> 6);
    image->maxY = static_cast<int>(box.yMax >> 6);
    image->pixels.assign(static_cast<size_t>(image->width) * image->rows, 0);

    bool made = true;
    // An empty box skips the rasteriser and still counts as made, with no pixels.
    if (image->width > 0 && image->rows > 0) {
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.rows = static_cast<unsigned>(image->rows);
        bitmap.width = static_cast<unsigned>(image->width);
        // A positive pitch puts the top row first, which is the order blendOutline reads.
        bitmap.pitch = image->width;
        // FreeType draws directly into the image's vector, which keeps ownership, so this bitmap
        // must not be passed to FT_Bitmap_Done.
        bitmap.buffer = image->pixels.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.target = &bitmap;
        params.source = outline;
        params.flags = FT_RASTER_FLAG_AA;
        // The bitmap covers coordinates from 0 up, so the outline's lower left corner moves to the
        // origin. The box was read before this and keeps the real position.
        FT_Outline_Translate(outline, -box.xMin, -box.yMin);
        made = FT_Outline_Render(getFTLibrary(), outline, &params) == 0;
    }
    FT_Done_Glyph(glyph);
    return made;
}

void FontFreeType::renderCharAt(unsigned char* page, int x, int y, const unsigned char* bitmap, int width,
                                int height) {
    // Takes the null that getGlyphBitmap returns for a glyph without pixels and leaves the page as
    // it is.
    if (!bitmap || width <= 0 || height <= 0) return;
    if (_distanceFieldEnabled) {
        // The map is larger than the glyph by the spread on each side, so the place reserved at
        // (x, y) must include that margin.
        const std::vector<unsigned char> map = DistanceMap::make(bitmap, width, height);
        copyToPage(page, x, y, map.data(), width + 2 * DistanceMap::Spread, height + 2 * DistanceMap::Spread,
                   1);
    } else if (_outlineSize > 0) {
        // The two bytes per pixel are those blendOutline wrote, so the page buffer must use the
        // same layout.
        copyToPage(page, x, y, bitmap, width, height, 2);
    } else {
        copyToPage(page, x, y, bitmap, width, height, 1);
    }
}

}  // namespace ember
