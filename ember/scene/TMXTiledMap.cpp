/*
 * Turns a parsed TMX map into a node with tile layer children. Both init methods read the document
 * into a temporary TMXMapInfo and hand it to buildWithMapInfo, which takes over the map-wide
 * records and then makes one child per visible layer record where it can. The lookup methods work
 * on those children and records, so they find nothing until an init has succeeded.
 */
#include "ember/scene/TMXTiledMap.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ember/core/StringUtils.h"
#include "ember/scene/TMXLayer.h"
#include "ember/scene/TMXLayerInfo.h"
#include "ember/scene/TMXMapInfo.h"
#include "ember/scene/TMXTilesetInfo.h"

namespace ember {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createAutoreleased(new (std::nothrow) TMXTiledMap(), &TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createAutoreleased(new (std::nothrow) TMXTiledMap(), &TMXTiledMap::initWithXML, tmxString,
                              resourcePath);
}

TMXTiledMap::TMXTiledMap() = default;

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    // buildWithMapInfo only ever grows the content size, so it has to start from zero.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo) return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    // The map info was made for this map alone.
    _properties = std::move(mapInfo->getProperties());
    // Both property maps are moved out before the layers are made, so code run from parseLayer
    // must not expect them in mapInfo.
    _tileProperties = std::move(mapInfo->getTileProperties());

    // Invisible layers take no place; a visible one that cannot be made keeps its place.
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->isVisible()) continue;
        if (TMXLayer* layer = parseLayer(layerInfo, mapInfo)) {
            addChild(layer, index, index);
            const Size& mine = getContentSize();
            const Size& its = layer->getContentSize();
            // Width and height grow separately: layers of 100x50 and 80x70 give 100x70.
            setContentSize(Size(std::max(mine.width, its.width), std::max(mine.height, its.height)));
        }
        // Records that are visible, hidden, visible without tiles, and visible give children
        // numbered 0 and 2.
        ++index;
    }
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (!tileset) return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer) return nullptr;
    // Cleared only once the layer exists, so a record whose layer could not be made keeps its
    // ownership flag.
    layerInfo->setOwnTiles(false);
    layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const uint32_t* tiles = layerInfo->getTiles();
    if (!tiles) return nullptr;
    const Size& size = layerInfo->getLayerSize();
    const auto width = static_cast<int64_t>(size.width);
    const auto height = static_cast<int64_t>(size.height);
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // Tile sets are tried from the last to the first, and one matching cell settles the whole
    // layer. With first GIDs 1 and 101, cells 5 and 120 pick the second set, while 5 alone falls
    // through to the first.
    for (ssize_t i = tilesets.size() - 1; i >= 0; --i) {
        TMXTilesetInfo* tileset = tilesets.at(i);
        for (int64_t y = 0; y < height; ++y) {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t gid = tiles[x + y * width];
                // Bits outside the mask are not part of the tile number and would make it compare
                // too high.
                if (gid != 0 && (gid & kGidTileMask) >= tileset->getFirstGid()) return tileset;
            }
        }
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        // Children of other node types can be present too; the cast skips them.
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

// The GID is looked up as given, so a raw cell value must be masked first.
Value TMXTiledMap::getPropertiesForGID(int gid) const {
    const auto found = _tileProperties.find(gid);
    return found == _tileProperties.end() ? Value() : found->second;
}

std::string TMXTiledMap::getDescription() const {
    return StringUtils::format("<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                               static_cast<int>(_children.size()));
}

}  // namespace ember
