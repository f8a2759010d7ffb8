// Reads arbitrary bytes as a TMX map and reads back every record it kept: each layer's cells, each
// tile's rectangle in its set, each object, and every property (a class property's members too).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/TMXMapInfo.h"

namespace {

// Every value below this one, strings by their length.
uint64_t walk(const ember::Value& value) {
    switch (value.getType()) {
        case ember::Value::Type::MAP: {
            uint64_t total = 1;
            for (const auto& entry : value.asValueMap()) total += entry.first.size() + walk(entry.second);
            return total;
        }
        case ember::Value::Type::VECTOR: {
            uint64_t total = 1;
            for (const ember::Value& element : value.asValueVector()) total += walk(element);
            return total;
        }
        case ember::Value::Type::STRING:
            return value.asString().size();
        default:
            return 1;
    }
}

uint64_t walk(const ember::ValueMap& map) {
    uint64_t total = 0;
    for (const auto& entry : map) total += entry.first.size() + walk(entry.second);
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    // No such folder: external tile sets are looked for and not found.
    ember::TMXMapInfo* info = ember::TMXMapInfo::createWithXML(xml, "/nonexistent-fuzz-folder");
    if (info) {
        uint64_t total = 0;
        for (ember::TMXLayerInfo* layer : info->getLayers()) {
            const uint32_t* tiles = layer->getTiles();
            if (!tiles) continue;
            const size_t cells = size_t(layer->getLayerSize().width) * size_t(layer->getLayerSize().height);
            for (size_t i = 0; i < cells; ++i) total += tiles[i];
        }
        for (ember::TMXLayerInfo* layer : info->getLayers()) total += walk(layer->getProperties());
        for (ember::TMXTilesetInfo* tileset : info->getTilesets()) {
            tileset->setImageSize(
                ember::Size(tileset->getTileSize().width * 3, tileset->getTileSize().height * 2));
            for (uint32_t gid = tileset->getFirstGid(); gid < tileset->getFirstGid() + 8u; ++gid) {
                const ember::Rect rect = tileset->getRectForGID(gid);
                total += static_cast<uint64_t>(rect.size.width != 0);
            }
        }
        for (ember::TMXObjectGroup* group : info->getObjectGroups()) {
            total += walk(group->getProperties());
            for (const ember::Value& object : group->getObjects()) total += walk(object);
        }
        total += walk(info->getProperties());
        for (const auto& entry : info->getTileProperties())
            total += static_cast<uint32_t>(entry.first) + walk(entry.second);
        volatile uint64_t sink = total;
        (void)sink;
    }
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
