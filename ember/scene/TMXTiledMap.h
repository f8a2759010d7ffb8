#pragma once

#include <string>

#include "ember/core/Size.h"
#include "ember/core/Value.h"
#include "ember/core/Vector.h"
#include "ember/scene/Node.h"
#include "ember/scene/TMXObjectGroup.h"

namespace ember {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// A TMX map as a node: one tile layer child per visible layer of the file (local z order and tag are
// the layer's place among the visible ones), and the map's object groups and properties.
class TMXTiledMap : public Node {
public:
    // Null when the file is missing or cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // A map held in memory; its pictures and external tile sets are looked for in resourcePath.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first tile layer child of that name, or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    // The first object group of that name, in file order, or null.
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    // A copy of the tile's property map value; an empty value when the tile has none.
    Value getPropertiesForGID(int gid) const;

    // In cells.
    const Size& getMapSize() const { return _mapSize; }
    // In pixels.
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    const ValueMap& getProperties() const { return _properties; }

    std::string getDescription() const override;

protected:
    TMXTiledMap();

    void buildWithMapInfo(TMXMapInfo* mapInfo);
    // The layer of the record, or null when it has no tiles, no tile set or no picture.
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // The tile set with the highest first GID that a cell of the layer reaches; null for an empty layer.
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace ember
