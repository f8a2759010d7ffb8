#pragma once

#include <string>
#include <vector>

#include "ember/scene/Font.h"

namespace ember {

class Texture2D;

// The font over a character map: a picture of equal cells in character-code order, the first cell
// showing the start character. Its atlas holds one letter per cell, numbered row by row.
class FontCharMap : public Font {
public:
    // Cells at most; a larger grid keeps its first cells.
    static constexpr int kMaxCells = 65536;

    // From a property list naming the picture (relative to the list's folder), the cell size in pixels
    // and the first character. Null when the list or the picture cannot be read, or a cell size is not
    // positive.
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    ~FontCharMap() override;

    FontAtlas* createFontAtlas() override;
    // A character map has no kerning.
    std::vector<int> getHorizontalKerningForText(const std::u16string& text) const override;

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // The texture cache owns it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace ember
