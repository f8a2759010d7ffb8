#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ember/core/Rect.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

// The one-quad 2-D sprites queued during a visit, their corners already carried into model-view
// space, each with what drawing asks of it, in the order they were queued. The walk for hidden
// sprites reads only the small part beside the corners, and the batch fill copies the corners, both in
// order, instead of going back to every sprite, which lie scattered through memory. Places are handed
// out in blocks that stay for the next frames: a steady frame allocates nothing, and a place never
// moves while the frame is drawn.
class VisitQuadPool {
public:
    // What the walk and the batch fill read of a quad besides its corners.
    struct alignas(16) Info {
        // The corners' box in model-view space (left, bottom, right, top), and the z they share (NaN when
        // they differ).
        float box[4];
        float z;
        uint32_t materialID;
        // The texture's fully opaque rectangle (texture coordinates), or null.
        const Rect* core;
        // Every corner is opaque white.
        bool opaqueWhite;
        bool skipBatching;
    };

    static constexpr int BLOCK = 4096;

    // The next place and its number; false when no block could be made.
    bool next(int* index, TexturedQuad** corners, Info** info) {
        if (_used == _capacity && !grow()) return false;
        Block& block = *_blocks[static_cast<size_t>(_used) / BLOCK];
        const size_t slot = static_cast<size_t>(_used) % BLOCK;
        *index = _used++;
        *corners = &block.corners[slot];
        *info = &block.info[slot];
        return true;
    }
    const TexturedQuad& corners(int index) const {
        return _blocks[static_cast<size_t>(index) / BLOCK]->corners[static_cast<size_t>(index) % BLOCK];
    }
    const Info& info(int index) const {
        return _blocks[static_cast<size_t>(index) / BLOCK]->info[static_cast<size_t>(index) % BLOCK];
    }
    int size() const { return _used; }
    // Every place is free again; the blocks stay.
    void clear() { _used = 0; }

private:
    struct Block {
        TexturedQuad corners[BLOCK];
        Info info[BLOCK];
    };

    bool grow();

    std::vector<std::unique_ptr<Block>> _blocks;
    int _used = 0;
    int _capacity = 0;
};

}  // namespace ember
