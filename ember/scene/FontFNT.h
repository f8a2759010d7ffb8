#pragma once

#include <string>
#include <vector>

#include "ember/core/Vec2.h"
#include "ember/scene/Font.h"

namespace ember {

class BMFontConfiguration;

// The font over a bitmap-font configuration: its atlas holds every character of the description on
// one page, the page picture.
class FontFNT : public Font {
public:
    // Null when the description cannot be read or its page picture cannot be loaded. The image offset
    // is in pixels of the picture.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached configuration (the director's reset does this).
    static void purgeCachedData();

    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForText(const std::u16string& text) const override;
    // 0 when the pair has no kerning.
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration;
    // Points.
    Vec2 _imageOffset;
};

}  // namespace ember
