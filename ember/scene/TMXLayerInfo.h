#pragma once

#include <cstdint>
#include <string>

#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Value.h"
#include "ember/core/Vec2.h"

namespace ember {

// One tile layer of a map as read from the file: its cells' GIDs, row by row from the top row and
// left to right within a row, and the layer's attributes and properties.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // In cells; whole numbers.
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& layerSize) { _layerSize = layerSize; }
    // Width x height GIDs, or null when the layer's data was not read.
    uint32_t* getTiles() const { return _tiles; }
    // Takes an array from the C allocator, freeing one it owned before; the record owns the new one.
    void setTiles(uint32_t* tiles);
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    uint8_t getOpacity() const { return _opacity; }
    void setOpacity(uint8_t opacity) { _opacity = opacity; }
    // Whether the record frees the tile array; a tile layer that takes the array over clears it.
    bool isOwnTiles() const { return _ownTiles; }
    void setOwnTiles(bool ownTiles) { _ownTiles = ownTiles; }
    // In tiles, as written in the file.
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }

    TMXLayerInfo(const TMXLayerInfo&) = delete;
    TMXLayerInfo& operator=(const TMXLayerInfo&) = delete;

private:
    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    uint8_t _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

}  // namespace ember
