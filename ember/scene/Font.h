#pragma once

#include <string>
#include <vector>

#include "ember/core/Ref.h"

namespace ember {

class FontAtlas;

// What a label needs of a font: a glyph atlas and the kerning of a text.
class Font : public Ref {
public:
    // A new atlas (one reference for the caller), or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per UTF-16 unit of the text: the kerning, in pixels, between the unit and the one
    // before it (0 for the first). Empty when the font has no kerning.
    virtual std::vector<int> getHorizontalKerningForText(const std::u16string& text) const = 0;
    // 0 for fonts that do not know it.
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace ember
