#pragma once

#include <cstdint>
#include <string>

#include "ember/core/Color.h"
#include "ember/core/PlainArray.h"
#include "ember/core/Size.h"
#include "ember/core/Value.h"
#include "ember/core/Vec2.h"
#include "ember/scene/SpriteBatchNode.h"

namespace ember {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// One tile layer of a map, drawn from one tile set: every non-empty cell is one quad of the batch,
// cut from the tile-set picture by a single reused sprite. A real sprite exists for a cell only once
// it is asked for; it then draws that cell in place of its quad.
class TMXLayer : public SpriteBatchNode {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    ~TMXLayer() override;

    // False when the tile-set picture cannot be loaded or the record has no tiles. The layer takes the
    // record's tile array over (a copy of it when the record no longer owns it).
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Reads the layer's own properties and gives every non-empty cell its quad, row by row.
    void setupTiles();

    // The cell's sprite, the same one on every call; null for a cell outside the layer, an empty cell
    // and a cell without a quad (its tile number lies below the tile set's).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    // The cell's tile number (its GID without the flag bits); flags, when given, receives the flag bits
    // in their places. 0 for a cell outside the layer.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    // The cell's position in points, in the layer's space.
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    // The layer property, or an empty value.
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    // In cells.
    const Size& getLayerSize() const { return _layerSize; }
    // In pixels.
    const Size& getMapTileSize() const { return _mapTileSize; }
    uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    const ValueMap& getProperties() const { return _properties; }

    // ---- Node overrides ----

    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Tiles are not added from outside: both forms do nothing.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // A tile's sprite leaves and its cell becomes empty; anything else is ignored with a log line.
    void removeChild(Node* child, bool cleanup = true) override;
    // Every tile's sprite leaves as removeChild has it; the cells without a sprite stay drawn.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The cells without a sprite take the displayed colour and opacity; those with one follow the
    // layer's cascade, which is on from the start.
    void updateColor() override;

protected:
    TMXLayer();

    // The record's offset (in tiles) in pixels, by orientation.
    Vec2 layerOffset(const Vec2& offset) const;
    // The cell number of a coordinate inside the layer; false outside it.
    bool cellNumber(const Vec2& tileCoordinate, int64_t* z) const;
    int vertexZForCell(int x, int y) const;
    void readLayerProperties();
    // The cell's quad (none for a tile number below the tile set's); false when no quad fits any more.
    bool appendTileForGID(uint32_t gid, int x, int y);
    // The reused sprite showing the rectangle, bound to this batch without a quad of its own.
    Sprite* prepareReusedTile(const Rect& rect);
    void placeTileSprite(Sprite* sprite, int x, int y, uint32_t gid);
    // The quad of the cell (its place in the atlas index array), or -1 when the cell has none.
    ssize_t quadIndexForCell(int64_t z) const;
    Rect rectForGIDInPoints(uint32_t gid) const;
    // The colour of the vertices of a cell without a sprite.
    Color4B cellColor() const;

    std::string _layerName;
    uint8_t _opacity = 255;
    // What the cells without a sprite carry.
    Color4B _cellColor = Color4B::WHITE;
    int _vertexZValue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    // The cell number of each quad, in quad order (ascending, as quads are appended row by row).
    PlainArray* _atlasIndexArray = nullptr;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
};

}  // namespace ember
