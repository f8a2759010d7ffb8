#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "ember/renderer/RenderCommand.h"

namespace ember {

// The commands of one frame in five buckets, drawn in bucket order: negative global order, opaque
// 3-D, transparent 3-D, zero, positive. Commands are not owned.
class RenderQueue {
public:
    enum Bucket {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    RenderQueue();

    // By global order: below 0, above 0, else (0 or NaN) by the 3-D and transparent flags. visitQuad is
    // the place of the command's vertices among the renderer's visit quads, or -1.
    void push(RenderCommand* command, int32_t visitQuad = -1);
    // push for a 2-D triangles command whose vertices are the visit quad's (queued once per sprite).
    void pushVisitQuad(RenderCommand* command, int32_t visitQuad) {
        const float z = command->getGlobalOrder();
        const Bucket bucket = z < 0.0f ? GLOBALZ_NEG : z > 0.0f ? GLOBALZ_POS : GLOBALZ_ZERO;
        _commands[bucket].push_back(command);
        _visitQuads[bucket].push_back(visitQuad);
        ++_trianglesCommands[bucket];
    }
    ssize_t size() const;
    // Negative and positive orders smallest first, transparent 3-D farthest first; the other two keep
    // the order of queuing. Equal keys keep their order too.
    void sort();
    void clear();

    std::vector<RenderCommand*>& getSubQueue(Bucket bucket) { return _commands[bucket]; }
    const std::vector<RenderCommand*>& getSubQueue(Bucket bucket) const { return _commands[bucket]; }
    ssize_t getSubQueueSize(Bucket bucket) const { return static_cast<ssize_t>(_commands[bucket].size()); }
    // Of a bucket's commands, those other than triangles and quads: the ones that may change GL state
    // between draws.
    ssize_t getStateCommandCount(Bucket bucket) const { return _stateCommands[bucket]; }
    ssize_t getTrianglesCommandCount(Bucket bucket) const { return _trianglesCommands[bucket]; }
    // Beside each command of a bucket, its visit quad or -1: the renderer reads these instead of the
    // commands.
    const std::vector<int32_t>& getVisitQuads(Bucket bucket) const { return _visitQuads[bucket]; }

    // Remembers the depth test, culling and depth writes the context has, and puts them back (also in
    // the default state block).
    void captureGLState();
    void reapplyGLState();

private:
    // Sorts a bucket of 2-D commands, and their visit quads with them, by global order, smallest first,
    // equal orders in the order of queuing; allocates nothing once its buffers have grown.
    void sortByGlobalOrder(Bucket bucket);

    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    std::vector<int32_t> _visitQuads[QUEUE_COUNT];
    // Kept between frames so that sorting allocates nothing once grown.
    struct SortKey {
        float order;
        uint32_t index;
    };
    std::vector<SortKey> _sortKeys;
    std::vector<RenderCommand*> _sortedCommands;
    std::vector<int32_t> _sortedQuads;
    ssize_t _stateCommands[QUEUE_COUNT] = {};
    ssize_t _trianglesCommands[QUEUE_COUNT] = {};
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

}  // namespace ember
