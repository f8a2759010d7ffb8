/*
 * Turns a byte string into a row of textured quads, one per byte, cut from a picture of equal
 * cells. Loading by file name goes through the director's texture cache and ends in the texture
 * form, which sets up the atlas and then hands the text to setString. That call makes room in the
 * atlas, has updateAtlasValues fill in corners, texture coordinates and colours, and settles the
 * content size and the number of quads to draw. A later colour change rewrites the colours alone.
 * The string, the start character and the atlas's quad array are the state these steps share.
 */
#include "ember/scene/LabelAtlas.h"

#include <algorithm>
#include <new>

#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/VertexColor.h"

namespace ember {

LabelAtlas* LabelAtlas::create() {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label) label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    // The cast picks the file-name overload of initWithString; the bare name would be ambiguous as
    // a member pointer.
    return createAutoreleased(
        new (std::nothrow) LabelAtlas(),
        static_cast<bool (LabelAtlas::*)(const std::string&, const std::string&, int, int, int)>(
            &LabelAtlas::initWithString),
        string, charMapFile, itemWidth, itemHeight, startCharMap);
}

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    // A missing director or cache leaves the texture null, so it ends in the same logged failure
    // as a picture that does not load.
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture) {
        log("LabelAtlas::initWithString: cannot load the character map \"%s\"", charMapFile.c_str());
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The atlas cannot hold more quads than its limit; a longer text shows its first cells.
    const ssize_t items = std::min(static_cast<ssize_t>(string.size()), TextureAtlas::kMaxCapacity);
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(items))) return false;
    // Has to be stored before setString, which works out the cells at once from it.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    const ssize_t length = static_cast<ssize_t>(label.size());
    // Room is asked for only when the text outruns the quads in use. A refused resize is not
    // fatal, because updateAtlasValues stops at the capacity the atlas has.
    if (_textureAtlas && length > _textureAtlas->getTotalQuads() && !_textureAtlas->resize(length)) {
        log("LabelAtlas::setString: %zd characters do not fit the atlas; the first %zd are drawn", length,
            _textureAtlas->getCapacity());
    }
    _string.clear();
    _string = label;
    updateAtlasValues();
    // Measured in unscaled cells: five characters of 12 by 20 give a size of 60 by 20.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // A picture narrower than one cell fills no quad, and none is drawn.
    _quadsToDraw = _itemsPerRow > 0 ? length : 0;
}

void LabelAtlas::updateAtlasValues() {
    // The row length is a divisor in the loop below, so zero has to leave here.
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) return;
    // Never more cells than the atlas has room for.
    const ssize_t n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    if (n <= 0) return;

    const float textureWide = static_cast<float>(texture->getPixelWidth());
    const float textureHigh = static_cast<float>(texture->getPixelHeight());
    float itemWidthInPixels = static_cast<float>(_itemWidth);
    float itemHeightInPixels = static_cast<float>(_itemHeight);
    // Texture coordinates are fractions of the picture's pixel size, so the cell is scaled to
    // pixels for them, while the vertices keep the unscaled size.
    if (!_ignoreContentScaleFactor) {
        const float scale = RenderEnvironment::get()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }

    TexturedQuad* quads = _textureAtlas->getQuads();
    // Coloured as updateColor colours them: the node's colour is kept unpremultiplied.
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    const auto width = static_cast<float>(_itemWidth);
    const auto height = static_cast<float>(_itemHeight);
    for (ssize_t i = 0; i < n; ++i) {
        // A byte below the start character wraps round to the cells at the end.
        const auto cell = static_cast<uint8_t>(static_cast<unsigned char>(_string[i]) - _mapStartChar);
        // With start character 48 and four cells per row, '7' (55) is cell 7: row 1, column 3. A
        // '.' (46) gives -2, which the 8-bit cast above turns into cell 254.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;

        // With 16-pixel cells on a 64-pixel picture, column 3 spans 0.75 to 1.0. Rows are counted
        // from coordinate 0, which goes to the upper corners.
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        TexturedQuad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);

        const float x = static_cast<float>(i) * width;
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + width, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, height, 0.0f);
        quad.tr.vertices = Vec3(x + width, height, 0.0f);
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    }
    // The loop wrote straight into the atlas's array, so the atlas has to be told of the change
    // and, below, of the added quads.
    _textureAtlas->setDirty(true);
    const ssize_t total = _textureAtlas->getTotalQuads();
    // The total only grows here: going from 8 characters to 5 leaves it at 8, and _quadsToDraw
    // carries the shorter count.
    if (n > total) _textureAtlas->addToTotalQuads(n - total);
}

// Copies each quad, recolours its four corners and hands it back through updateQuad, so the
// positions and texture coordinates from updateAtlasValues stay as they are.
void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    const ssize_t n = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    if (n <= 0) return;
    TexturedQuad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < n; ++i) {
        TexturedQuad quad = quads[i];
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

}  // namespace ember
