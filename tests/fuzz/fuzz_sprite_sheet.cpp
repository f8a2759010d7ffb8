// Sprite sheets: any bytes read as a property list and made into frames, aliases and meshes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/core/FileUtils.h"
#include "ember/core/Value.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Reads every vertex and index a frame's mesh claims to hold.
void touch(ember::SpriteFrame* frame) {
    // The caller passes names taken from the raw dictionary, and a lookup in the cache may find no
    // frame for one.
    if (!frame) return;
    const ember::PolygonInfo& info = frame->getPolygonInfo();
    unsigned sum = 0;
    for (ssize_t i = 0; i < info.triangles.vertCount; ++i) sum += info.triangles.verts[i].colors.r;
    for (ssize_t i = 0; i < info.triangles.indexCount; ++i) {
        // Indices count from zero, so with 4 vertices 0 to 3 pass and 4 traps: it would already
        // point past the last vertex.
        if (info.triangles.indices[i] >= info.triangles.vertCount) __builtin_trap();
        sum += info.triangles.indices[i];
    }
    ember::fuzz::sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 1 MiB (1048576 bytes) are skipped, which also keeps the size within int for the
    // cast below.
    if (size > (1u << 20)) return 0;
    // A texture without GL: the frames only refer to it.
    static ember::Texture2D* texture = new ember::Texture2D();
    ember::ValueMap dict =
        ember::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ember::SpriteFrameCache* cache = ember::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(dict, texture);

    // The names to look up come from the same dictionary the cache was just filled from. Arbitrary
    // bytes can put any kind of value under a key, so each type is checked before the value is
    // read as a map or vector.
    const auto frames = dict.find("frames");
    if (frames != dict.end() && frames->second.getType() == ember::Value::Type::MAP) {
        for (const auto& [name, entry] : frames->second.asValueMap()) {
            touch(cache->getSpriteFrameByName(name));
            if (entry.getType() != ember::Value::Type::MAP) continue;
            const auto aliases = entry.asValueMap().find("aliases");
            if (aliases == entry.asValueMap().end() || aliases->second.getType() != ember::Value::Type::VECTOR)
                continue;
            for (const ember::Value& alias : aliases->second.asValueVector())
                touch(cache->getSpriteFrameByName(alias.asString()));
        }
    }
    // The cache is a singleton, so dropping it here keeps this input's frames from answering
    // lookups for the next one.
    ember::SpriteFrameCache::destroyInstance();
    return 0;
}
