// Reads arbitrary bytes as a TMX map and reads back every record it kept: each layer's cells, each
// tile's rectangle in its set, each object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/TMXMapInfo.h"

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
        for (ember::TMXTilesetInfo* tileset : info->getTilesets()) {
            tileset->setImageSize(
                ember::Size(tileset->getTileSize().width * 3, tileset->getTileSize().height * 2));
            for (uint32_t gid = tileset->getFirstGid(); gid < tileset->getFirstGid() + 8u; ++gid) {
                const ember::Rect rect = tileset->getRectForGID(gid);
                total += static_cast<uint64_t>(rect.size.width != 0);
            }
        }
        for (ember::TMXObjectGroup* group : info->getObjectGroups()) total += group->getObjects().size();
        volatile uint64_t sink = total;
        (void)sink;
    }
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
