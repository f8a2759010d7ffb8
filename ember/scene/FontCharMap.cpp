/*
 * Treats a picture as a grid of equal cells and gives consecutive character codes to them. The
 * create overloads form a chain: the property-list form reads its values and calls the file form,
 * which loads the picture and calls the texture form, which allocates the font. createFontAtlas
 * then walks the grid and stores cell positions and sizes in points, while the line height and the
 * advance stay in pixels.
 */
#include "ember/scene/FontCharMap.h"

#include <new>

#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/Value.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plistFile);
    // An unresolved path becomes an empty map, so a missing list and an unreadable one fail in the
    // same branch.
    const ValueMap dict = path.empty() ? ValueMap() : files->getValueMapFromFile(path);
    if (dict.empty()) {
        log("FontCharMap::create: cannot read the description \"%s\"", plistFile.c_str());
        return nullptr;
    }
    // The folder is cut from the resolved path, not from the argument: "fonts/digits.plist" gives
    // "fonts/", and the picture's name is appended to that.
    const size_t slash = path.rfind('/');
    const std::string folder = (slash == std::string::npos ? path : path.substr(0, slash)) + "/";

    // A missing key yields a default Value instead of failing here; the numbers are judged by the
    // create that receives them.
    auto read = [&dict](const char* key) {
        auto found = dict.find(key);
        return found == dict.end() ? Value() : found->second;
    };
    const std::string picture = folder + read("textureFilename").asString();
    return create(picture, read("itemWidth").asInt(), read("itemHeight").asInt(), read("firstChar").asInt());
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight,
                                 int startCharMap) {
    // Cell sizes are checked before the picture is loaded, so a refused grid costs no texture.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap::create: cells of %d x %d in \"%s\" are refused", itemWidth, itemHeight,
            charMapFile.c_str());
        return nullptr;
    }
    SceneDirector* director = SceneDirector::getInstance();
    // With no director there is no texture cache; the null runs on to the one failure branch
    // below.
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture) {
        log("FontCharMap::create: cannot load the character map \"%s\"", charMapFile.c_str());
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    // createFontAtlas divides by both cell sizes and reads the texture without testing them, so it
    // relies on this check.
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("FontCharMap::create: refused %s with cells of %d x %d", texture ? "a texture" : "a null texture",
            itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    // The caller gets a font it does not own; the font survives the autorelease pool only if
    // something, such as its atlas, retains it.
    if (font) font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

FontCharMap::~FontCharMap() = default;

std::vector<int> FontCharMap::getHorizontalKerningForText(const std::u16string& text) const {
    (void)text;
    // The result is empty and not a zero per character as FontFNT gives, so its length does not
    // match the text.
    return {};
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas) return nullptr;

    const Size size = _texture->getContentSizeInPixels();
    // The casts drop partial cells at the bottom and right edges: a picture 130 pixels wide with
    // 16-pixel cells has 8 columns and 2 unused pixels.
    const int itemsPerColumn = static_cast<int>(size.height / _itemHeight);
    const int itemsPerRow = static_cast<int>(size.width / _itemWidth);
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    FontLetterDefinition letter;
    letter.offsetX = 0;
    letter.offsetY = 0;
    letter.textureID = 0;
    letter.validDefinition = true;
    // At a content scale of 2, a cell 32 pixels wide gets a width of 16 points and an advance of
    // 32 pixels.
    letter.width = _itemWidth / scale;
    letter.height = _itemHeight / scale;
    letter.xAdvance = _itemWidth;

    // Codes are 16-bit: past 65,536 cells they would only come round again.
    auto code = static_cast<char16_t>(_mapStartChar);
    int cells = 0;
    // Both loops test the cell count, so the limit also stops in the middle of a row.
    for (int row = 0; row < itemsPerColumn && cells < kMaxCells; ++row) {
        for (int column = 0; column < itemsPerRow && cells < kMaxCells; ++column, ++cells) {
            // With 8 columns of 16 x 32 cells at scale 1, the eleventh cell is row 1, column 2: U
            // is 32, V is 32, and a map starting at code 48 gives it code 58.
            letter.U = static_cast<float>(column) * _itemWidth / scale;
            letter.V = static_cast<float>(row) * _itemHeight / scale;
            atlas->addLetterDefinition(code, letter);
            // The code wraps from 65535 to 0 when the start character is high enough; the cell
            // limit keeps a wrapped code from reaching one already assigned.
            ++code;
        }
    }
    // Slot 0 has to match the textureID written into the letters above.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace ember
