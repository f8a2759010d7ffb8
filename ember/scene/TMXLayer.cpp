/*
 * Draws one layer of a tile map as a batch with one quad per visible cell, and makes a sprite for
 * a cell only when it is asked for. After a successful init, setupTiles walks the cells row by row
 * and lets one reused sprite write the quads. _tiles holds the ids by cell number and
 * _atlasIndexArray holds the cell number of each quad in atlas order; these and the atlas must
 * change together. The walk leaves the array sorted, so getTileAt can find a cell's quad by binary
 * search, while removeChild goes the other way, from quad to cell.
 */
#include "ember/scene/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ember/core/Log.h"
#include "ember/core/RetainScope.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXLayerInfo.h"
#include "ember/scene/TMXMapInfo.h"
#include "ember/scene/TMXTilesetInfo.h"
#include "ember/scene/VertexColor.h"

namespace ember {

namespace {

// Whether the integer part of v is odd (false for values no integer holds).
bool integerPartIsOdd(float v) {
    const double whole = std::trunc(static_cast<double>(v));
    // The remainder keeps its sign, so -3 gives -1 and still counts as odd. The isfinite test is
    // needed because the remainder of an infinity is NaN, which differs from 0 and would read as
    // odd.
    return std::isfinite(whole) && std::fmod(whole, 2.0) != 0.0;
}

// Leaves the conversion to Value; a plain cast is undefined for a float outside the range of int.
int truncated(float v) {
    return Value(v).asInt();
}

// The tile array for a layer: the record's own, taken over, or a copy when another owner has it.
uint32_t* takeTiles(TMXLayerInfo* layerInfo) {
    uint32_t* tiles = layerInfo->getTiles();
    if (!tiles) return nullptr;
    // Clearing the flag moves ownership: the layer's destructor frees the array from now on, and
    // another layer made from the same record takes the copying path below.
    if (layerInfo->isOwnTiles()) {
        layerInfo->setOwnTiles(false);
        return tiles;
    }
    const Size& size = layerInfo->getLayerSize();
    const size_t bytes =
        static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * sizeof(uint32_t);
    // Allocated with malloc because the destructor frees a copy and a taken array alike with free.
    auto* copy = static_cast<uint32_t*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, tiles, bytes);
    return copy;
}

}  // namespace

// The new layer has its tiles but no quads yet; setupTiles adds them.
TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createAutoreleased(new (std::nothrow) TMXLayer(), &TMXLayer::initWithTilesetInfo, tilesetInfo,
                              layerInfo, mapInfo);
}

TMXLayer::TMXLayer() = default;

// Also runs for a layer whose init failed part way, when some of these members were never filled.
TMXLayer::~TMXLayer() {
    if (_tileSet) _tileSet->release();
    if (_reusedTile) _reusedTile->release();
    PlainArray::destroy(_atlasIndexArray);
    std::free(_tiles);
}

// The layer and map records are read here and not kept; the tile set is retained, because tile
// rectangles are asked of it later.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo,
                                   TMXMapInfo* mapInfo) {
    if (!tilesetInfo || !layerInfo || !mapInfo) {
        log("TMXLayer::initWithTilesetInfo: refused a null record");
        return false;
    }
    if (!layerInfo->getTiles()) {
        log("TMXLayer::initWithTilesetInfo: layer \"%s\" has no tiles", layerInfo->getName().c_str());
        return false;
    }
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(tilesetInfo->getSourceImage()) : nullptr;
    if (!texture) {
        log("TMXLayer::initWithTilesetInfo: layer \"%s\": cannot load the tile set picture \"%s\"",
            layerInfo->getName().c_str(), tilesetInfo->getSourceImage().c_str());
        return false;
    }
    const Size& size = layerInfo->getLayerSize();
    // A layer of 100 x 100 cells asks for room for about 3500 quads, and one without cells still
    // gets room for 1.
    const double cells = static_cast<double>(size.width) * size.height;
    // About a third of the cells hold a tile; the atlas grows when more do.
    const auto capacity = static_cast<ssize_t>(
        std::clamp(cells * 0.35 + 1, 1.0, static_cast<double>(TextureAtlas::kMaxCapacity)));
    if (!SpriteBatchNode::initWithTexture(texture, capacity)) return false;
    // Holds one entry per quad, hence the same starting capacity as the atlas.
    _atlasIndexArray = PlainArray::create(static_cast<int64_t>(capacity));
    // The tiles are taken last: a layer that fails leaves the record as it was.
    _tiles = _atlasIndexArray ? takeTiles(layerInfo) : nullptr;
    if (!_tiles) {
        log("TMXLayer::initWithTilesetInfo: layer \"%s\": out of memory", layerInfo->getName().c_str());
        return false;
    }

    _layerName = layerInfo->getName();
    _layerSize = size;
    _opacity = layerInfo->getOpacity();
    _properties = layerInfo->getProperties();
    _contentScaleFactor = RenderEnvironment::get()->getContentScaleFactor();
    _tileSet = tilesetInfo;
    _tileSet->retain();
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // layerOffset reads the tile size and the orientation, so both must be set before this call.
    // It answers in pixels, and the division makes points of them.
    setPosition(layerOffset(layerInfo->getOffset()) / _contentScaleFactor);
    setContentSize(Size(_layerSize.width * _mapTileSize.width, _layerSize.height * _mapTileSize.height) /
                   _contentScaleFactor);
    _useAutomaticVertexZ = false;
    _vertexZValue = 0;
    // A cell's sprite stands for the cell: it fades and takes a tint with the layer's quads.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Takes an offset in cells and gives pixels with y pointing up. Orthogonal tiles of 32 x 32 with
// an offset of (2, 3) move the layer by (64, -96); isometric tiles of 64 x 32 with an offset of
// (1, 0) move it by (32, -16). A hexagonal layer is not moved.
Vec2 TMXLayer::layerOffset(const Vec2& offset) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    switch (_layerOrientation) {
        case TMXMapInfo::ISOMETRIC:
            return Vec2(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
        case TMXMapInfo::STAGGERED:
            // Rows lie half a tile apart and an odd row offset adds half a tile in x: with tiles
            // of 64 x 32 an offset of (1, 3) gives (96, -48).
            return Vec2(offset.x * tw + (integerPartIsOdd(std::fabs(offset.y)) ? tw / 2 : 0.0f),
                        -offset.y * th / 2);
        case TMXMapInfo::HEXAGONAL:
            return Vec2::ZERO;
        default:
            return Vec2(offset.x * tw, -offset.y * th);
    }
}

// Run this once, after init: each run appends quads for all cells behind those already present.
// Cells must be visited in rising cell number, because quadIndexForCell relies on that order.
void TMXLayer::setupTiles() {
    Texture2D* texture = getTexture();
    if (!texture || !_tiles || !_tileSet) return;
    _tileSet->setImageSize(texture->getContentSizeInPixels());
    // Tiles meet edge to edge: filtering across them would bleed neighbouring tiles in.
    texture->setNearestFiltering();
    // The properties and the colour come before the loop, since each quad is written with the
    // depth and colour they settle.
    readLayerProperties();
    _cellColor = cellColor();

    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Cells are numbered row by row from the top: in a layer 10 wide, cell (3, 2) is
            // number 23. The product is taken in 64 bits so that a large layer does not overflow
            // int.
            const uint32_t gid = _tiles[x + static_cast<int64_t>(y) * width];
            if (gid != 0 && !appendTileForGID(gid, x, y)) {
                log("TMXLayer::setupTiles: layer \"%s\": the atlas is full at %zd tiles; cells from (%d, %d) "
                    "on are not "
                    "drawn",
                    _layerName.c_str(), _textureAtlas->getTotalQuads(), x, y);
                return;
            }
        }
    }
}

// "em_vertexz" holds either the word "automatic" or one depth for the whole layer. Without it the
// depth of 0 from init stays. "em_alpha_func" is read in the automatic case alone.
void TMXLayer::readLayerProperties() {
    const auto vertexZ = _properties.find("em_vertexz");
    if (vertexZ == _properties.end()) return;
    if (vertexZ->second.asString() != "automatic") {
        _vertexZValue = vertexZ->second.asInt();
        return;
    }
    // Set before the program is looked up, so cells get their own depth even when the alpha-test
    // program is missing.
    _useAutomaticVertexZ = true;
    GLProgramState* state =
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    if (!state) {
        log("TMXLayer::readLayerProperties: layer \"%s\": no alpha-test program; drawn without the alpha "
            "test",
            _layerName.c_str());
        return;
    }
    setGLProgramState(state);
    const auto alphaFunc = _properties.find("em_alpha_func");
    const float alpha = alphaFunc == _properties.end() ? 0.0f : alphaFunc->second.asFloat();
    if (GLProgram* program = getGLProgram()) {
        // OpenGL writes a uniform to the program in use, so the program is made current first.
        program->use();
        program->setUniform1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), alpha);
    }
}

// The tile set measures in pixels and sprites take points: at scale 2 a tile at (64, 0) of 32 x 32
// becomes (32, 0) of 16 x 16.
Rect TMXLayer::rectForGIDInPoints(uint32_t gid) const {
    const Rect r = _tileSet->getRectForGID(gid);
    const float s = _contentScaleFactor;
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

// False means that the cell has no quad because something failed, and setupTiles then stops. An id
// below the tile set's first is not a failure: it is no tile of this set, so it is passed over and
// the walk goes on.
bool TMXLayer::appendTileForGID(uint32_t gid, int x, int y) {
    // The flip flags share the number with the tile id and would spoil the comparison with the
    // first id.
    const uint32_t number = gid & kGidTileMask;
    if (number == 0 || number < _tileSet->getFirstGid()) return true;
    Sprite* tile = prepareReusedTile(rectForGIDInPoints(gid));
    if (!tile) return false;
    placeTileSprite(tile, x, y, gid);
    // The quad goes to the end, where its atlas index equals the index of its new entry in
    // _atlasIndexArray. The two must stay equal.
    const auto index = static_cast<ssize_t>(_atlasIndexArray->count);
    const ssize_t quads = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // An unchanged count is the sign that the quad was not inserted.
    if (_textureAtlas->getTotalQuads() == quads) return false;
    // Fetched after the insertion, as an atlas that grows may move its quads. The sprite's colours
    // are replaced by the common cell colour, which updateColor later compares against.
    TexturedQuad& quad = _textureAtlas->getQuads()[index];
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = _cellColor;
    const int64_t z = x + static_cast<int64_t>(y) * static_cast<int64_t>(_layerSize.width);
    if (PlainArray::insertAt(_atlasIndexArray, static_cast<uintptr_t>(z), index)) return true;
    // Every quad needs its cell number.
    _textureAtlas->removeQuad(index);
    return false;
}

// One sprite serves all cells as the writer of their quads. It is not added as a child; the layer
// retains it until its destructor runs. Null is returned only when the first creation fails.
Sprite* TMXLayer::prepareReusedTile(const Rect& rect) {
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect);
        if (!_reusedTile) return nullptr;
        _reusedTile->retain();
    } else {
        // Unbound, so that nothing set up for this cell is written over the previous cell's quad.
        _reusedTile->setBatchNode(nullptr);
        if (!_reusedTile->getTextureRect().equals(rect)) _reusedTile->setTextureRect(rect, false, rect.size);
    }
    _reusedTile->setBatchNode(this);
    return _reusedTile;
}

// Serves both the reused sprite of setupTiles and the sprites getTileAt makes, which keeps a
// cell's look the same when a sprite takes over its quad.
void TMXLayer::placeTileSprite(Sprite* sprite, int x, int y, uint32_t gid) {
    const Vec2 position = getPositionAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
    sprite->setPosition(position);
    sprite->setPositionZ(static_cast<float>(vertexZForCell(x, y)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    // The reused sprite still carries the previous cell's flips and turn, so they are cleared
    // before this cell's flags are applied.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (gid & kGidFlipDiagonal) {
        // A diagonal mirror is a quarter turn plus, unless both other flags are set, a flip.
        const Size& size = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The tile turns about its centre, and its sides swap: a 32 x 16 tile then covers 16 x 32,
        // so its centre lies 8 to the right of and 16 above the cell's corner.
        sprite->setPosition(position.x + size.height / 2, position.y + size.width / 2);
        const uint32_t flips = gid & (kGidFlipHorizontal | kGidFlipVertical);
        // With exactly one of the two flags the turn is enough, by 90 or 270 degrees. With both or
        // neither a flip in x is added.
        if (flips == kGidFlipHorizontal) {
            sprite->setRotation(90.0f);
        } else if (flips == kGidFlipVertical) {
            sprite->setRotation(270.0f);
        } else if (flips == (kGidFlipHorizontal | kGidFlipVertical)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kGidFlipHorizontal) sprite->setFlippedX(true);
        if (gid & kGidFlipVertical) sprite->setFlippedY(true);
    }
}

// Gives the place, in points, for a cell's sprite anchored at its lower left corner. Rows count
// from the top while y points up: in an orthogonal map 10 rows high with 32 pixel tiles at scale
// 1, cell (2, 0) is at (64, 288).
Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) const {
    const float x = tileCoordinate.x;
    const float y = tileCoordinate.y;
    const float w = _layerSize.width;
    const float h = _layerSize.height;
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    Vec2 position;
    switch (_layerOrientation) {
        case TMXMapInfo::ISOMETRIC:
            // A step to the next column goes half a tile right and half a tile down. On a 10 x 8
            // map of 64 x 32 tiles, cell (0, 0) is at (288, 224) and cell (1, 0) at (320, 208)
            // before scaling.
            position = Vec2(tw / 2 * (w + x - y - 1), th / 2 * (h * 2 - x - y - 2));
            break;
        case TMXMapInfo::HEXAGONAL:
            // Columns are three quarters of a tile apart, and odd columns sit half a tile lower.
            position = Vec2(x * tw * 3 / 4, (h - y - 1) * th - (integerPartIsOdd(x) ? th / 2 : 0.0f));
            break;
        case TMXMapInfo::STAGGERED:
            // Rows are half a tile height apart, and odd rows sit half a tile to the right.
            position = Vec2(x * tw + (integerPartIsOdd(y) ? tw / 2 : 0.0f), (h - y - 1) * th / 2);
            break;
        default:
            position = Vec2(x * tw, (h - y - 1) * th);
            break;
    }
    return position / _contentScaleFactor;
}

// With automatic depth, cells further down the map get a higher value. On a 10 x 10 isometric map
// it runs from -20 at (0, 0) to -2 at (9, 9), on an orthogonal one from -10 in the top row to -1
// in the bottom row. A hexagonal layer stays at 0.
int TMXLayer::vertexZForCell(int x, int y) const {
    if (!_useAutomaticVertexZ) return _vertexZValue;
    const int w = static_cast<int>(_layerSize.width);
    const int h = static_cast<int>(_layerSize.height);
    switch (_layerOrientation) {
        case TMXMapInfo::ISOMETRIC:
            return -((w + h) - (x + y));
        case TMXMapInfo::HEXAGONAL:
            return 0;
        default:
            return -(h - y);
    }
}

// Guards the lookups in _tiles by coordinate: NaN and cells outside the layer are turned away, and
// the number is written only when the result is true.
bool TMXLayer::cellNumber(const Vec2& tileCoordinate, int64_t* z) const {
    if (std::isnan(tileCoordinate.x) || std::isnan(tileCoordinate.y)) return false;
    const int x = truncated(tileCoordinate.x);
    const int y = truncated(tileCoordinate.y);
    const auto width = static_cast<int64_t>(_layerSize.width);
    const auto height = static_cast<int64_t>(_layerSize.height);
    if (!_tiles || x < 0 || y < 0 || x >= width || y >= height) return false;
    *z = x + y * width;
    return true;
}

// A cell outside the layer reads as 0, just like an empty one. The flags are optional and are
// written in both cases.
uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) const {
    int64_t z = 0;
    const uint32_t gid = cellNumber(tileCoordinate, &z) ? _tiles[z] : 0;
    if (flags) *flags = gid & kGidFlags;
    return gid & kGidTileMask;
}

// The search is right only while the array is sorted; removals keep it so. With entries 0, 3, 7,
// cell 3 gives quad 1, while the search for cell 4 stops at 7 and gives -1.
ssize_t TMXLayer::quadIndexForCell(int64_t z) const {
    const uintptr_t* begin = _atlasIndexArray->items;
    const uintptr_t* end = begin + _atlasIndexArray->count;
    const uintptr_t* found = std::lower_bound(begin, end, static_cast<uintptr_t>(z));
    return found != end && *found == static_cast<uintptr_t>(z) ? static_cast<ssize_t>(found - begin) : -1;
}

// The first request makes a sprite that takes over the cell's quad; later ones return the same
// sprite, found by its tag. Null stands for a cell that is outside, empty or not drawn.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
    int64_t z = 0;
    if (!cellNumber(tileCoordinate, &z)) return nullptr;
    const uint32_t gid = _tiles[z];
    if ((gid & kGidTileMask) == 0) return nullptr;
    // The tag is the cell number and must not be changed: the next request would miss the sprite
    // and make a second one for the same quad.
    if (Node* child = getChildByTag(static_cast<int>(z))) return dynamic_cast<Sprite*>(child);

    const ssize_t index = quadIndexForCell(z);
    // A cell can have an id and no quad, when the id lies below the tile set's first or setupTiles
    // stopped early.
    if (index < 0) return nullptr;
    Sprite* tile = Sprite::createWithTexture(getTexture(), rectForGIDInPoints(gid));
    if (!tile) return nullptr;
    tile->setBatchNode(this);
    // Set up as the quad it takes over was, flips included, so the cell looks the same.
    const auto width = static_cast<int64_t>(_layerSize.width);
    placeTileSprite(tile, static_cast<int>(z % width), static_cast<int>(z / width), gid);
    // The sprite is tied to the quad that exists. Inserting another would shift the quads behind
    // it away from their entries in _atlasIndexArray.
    addSpriteWithoutQuad(tile, static_cast<int>(index), static_cast<int>(z));
    // Joining the layer's cascade wrote the sprite's colour into the quad; its corners follow at once.
    tile->updateTransform();
    return tile;
}

// The colour shared by the quads that have no sprite of their own. A file opacity of 128 under a
// displayed opacity of 128 gives 64, the fraction being cut off.
Color4B TMXLayer::cellColor() const {
    // As the cell's sprite would be coloured: the layer's opacity from the file under the displayed one.
    const auto opacity = static_cast<uint8_t>(static_cast<double>(_opacity) * _displayedOpacity / 255.0);
    const Texture2D* texture = getTexture();
    return vertexColor(_displayedColor, opacity, texture && texture->hasPremultipliedAlpha());
}

void TMXLayer::updateColor() {
    if (!_textureAtlas) return;
    const Color4B color = cellColor();
    // With an unchanged colour the quads need no rewriting.
    if (color == _cellColor) return;
    _cellColor = color;
    const ssize_t count = _textureAtlas->getTotalQuads();
    if (count <= 0) return;
    // The quads of the cells' sprites are theirs to colour.
    std::vector<bool> taken(static_cast<size_t>(count), false);
    // The sprites' quads are marked in one pass, so the loop below need not search the sprites for
    // each quad.
    for (const Sprite* sprite : _descendants) {
        const ssize_t index = sprite->getAtlasIndex();
        if (index >= 0 && index < count) taken[static_cast<size_t>(index)] = true;
    }
    TexturedQuad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        if (taken[static_cast<size_t>(i)]) continue;
        quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
    }
}

// A missing property gives an empty Value. The result is a copy, so changing it does not change
// the layer.
Value TMXLayer::getProperty(const std::string& propertyName) const {
    const auto found = _properties.find(propertyName);
    return found == _properties.end() ? Value() : found->second;
}

// The size shown is the map's tile size in pixels, not the layer's size in cells.
std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, truncated(_mapTileSize.width),
                               truncated(_mapTileSize.height));
}

// Both overloads refuse, since a child from outside would have no cell number to match its quad.
// The sprites of cells join through addSpriteWithoutQuad in getTileAt.
void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("TMXLayer::addChild: tiles are not added from outside; ask for a cell's sprite instead");
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    log("TMXLayer::addChild: tiles are not added from outside; ask for a cell's sprite instead");
}

// Empties the cell itself, not just its sprite: the id becomes 0, so getTileAt returns null for it
// afterwards.
void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The parent is tested because a sprite of another layer may have an atlas index that is valid
    // here too, and would clear an unrelated cell.
    const ssize_t index = sprite && child->getParent() == this ? sprite->getAtlasIndex() : -1;
    if (index < 0 || index >= static_cast<ssize_t>(_atlasIndexArray->count)) {
        log("TMXLayer::removeChild: %s is not a tile of this layer; ignored",
            child->getDescription().c_str());
        return;
    }
    // The cell number must be read before removeAt closes the gap. With entries 0, 3, 7, removing
    // the sprite of quad 1 clears cell 3 and leaves 0, 7, in step with the atlas once the base
    // class has removed the sprite.
    _tiles[_atlasIndexArray->items[index]] = 0;
    PlainArray::removeAt(_atlasIndexArray, index);
    SpriteBatchNode::removeChild(sprite, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    // The batch's own would drop every quad, the cells without a sprite too. The tiles' exit
    // callbacks may take the layer out of the tree.
    const RetainScope keep(this);
    // The loop runs over a copy because removeChild changes _children.
    const Vector<Node*> children = _children;
    for (Node* child : children) removeChild(child, cleanup);
}

}  // namespace ember
