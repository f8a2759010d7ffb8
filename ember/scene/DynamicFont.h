#pragma once

#include <cstdint>

#include "ember/core/Rect.h"
#include "ember/scene/Font.h"

namespace ember {

// A font that renders its glyphs on demand: its atlas asks it for each glyph a text needs and packs
// the bitmaps into 512 x 512 pages as they come.
class DynamicFont : public Font {
public:
    // Pixels from the line top to the baseline.
    virtual int getFontAscender() const = 0;
    // Pixels; 0 without an outline. An outlined font renders two bytes a pixel (outline coverage,
    // then glyph coverage).
    virtual float getOutlineSize() const = 0;
    virtual bool isDistanceFieldEnabled() const = 0;
    // The coverage bitmap of a character with its size, its box (x from the pen, y from the baseline,
    // down positive, pixels) and its advance; null when the character has none (a space). The bitmap
    // stays the font's and is valid until the next call.
    virtual const unsigned char* getGlyphBitmap(uint32_t charCode, int* outWidth, int* outHeight,
                                                Rect* outRect, int* outXAdvance) = 0;
    // Writes the bitmap into a page of 512-pixel rows with its top-left at (x, y).
    virtual void renderCharAt(unsigned char* page, int x, int y, const unsigned char* bitmap, int width,
                              int height) = 0;
};

}  // namespace ember
