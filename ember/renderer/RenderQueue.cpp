/*
 * Files one frame's commands into buckets and orders them for drawing. push stores each command
 * beside its visit quad and counts it by type; sort, called after the last push, reorders three of
 * the five buckets; clear empties them for the next frame. The two vectors of a bucket share an
 * index, so sortByGlobalOrder moves both together. The GL state functions stand apart from the
 * queues: captureGLState must run before reapplyGLState.
 */
#include "ember/renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "ember/renderer/RenderState.h"

namespace ember {

RenderQueue::RenderQueue() = default;

void RenderQueue::push(RenderCommand* command, int32_t visitQuad) {
    const float z = command->getGlobalOrder();
    Bucket bucket = GLOBALZ_ZERO;
    if (z < 0.0f) {
        bucket = GLOBALZ_NEG;
    } else if (z > 0.0f) {
        bucket = GLOBALZ_POS;
    } else if (command->is3D()) {
        bucket = command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
    }
    _commands[bucket].push_back(command);
    _visitQuads[bucket].push_back(visitQuad);
    // A quad command raises neither counter: after one quad, one triangles and one custom command
    // in a bucket, both counts are 1.
    const RenderCommand::Type type = command->getType();
    if (type == RenderCommand::Type::TRIANGLES_COMMAND) {
        ++_trianglesCommands[bucket];
    } else if (type != RenderCommand::Type::QUAD_COMMAND) {
        ++_stateCommands[bucket];
    }
}

ssize_t RenderQueue::size() const {
    size_t total = 0;
    for (const auto& bucket : _commands) total += bucket.size();
    return static_cast<ssize_t>(total);
}

// Sorts small keys of order and index, then rebuilds both vectors from them. Orders 2, 1, 2 give
// the keys (2,0), (1,1), (2,2), which sort to (1,1), (2,0), (2,2), so the commands come out as 1,
// 0, 2.
void RenderQueue::sortByGlobalOrder(Bucket bucket) {
    std::vector<RenderCommand*>& commands = _commands[bucket];
    if (commands.size() < 2) return;
    std::vector<int32_t>& quads = _visitQuads[bucket];
    _sortKeys.clear();
    bool sorted = true;
    for (size_t i = 0; i < commands.size(); ++i) {
        const float order = commands[i]->getGlobalOrder();
        // A bucket already queued in order, equal neighbours included, skips the sort and the
        // copying.
        sorted = sorted && (i == 0 || !(order < _sortKeys.back().order));
        _sortKeys.push_back({order, static_cast<uint32_t>(i)});
    }
    if (sorted) return;
    // Equal orders by their place in the queue: stable, without the buffer a stable sort would take.
    // (These buckets hold no NaN orders.)
    std::sort(_sortKeys.begin(), _sortKeys.end(), [](const SortKey& a, const SortKey& b) {
        return a.order < b.order || (a.order == b.order && a.index < b.index);
    });
    _sortedCommands.clear();
    _sortedQuads.clear();
    for (const SortKey& key : _sortKeys) {
        _sortedCommands.push_back(commands[key.index]);
        _sortedQuads.push_back(quads[key.index]);
    }
    std::copy(_sortedCommands.begin(), _sortedCommands.end(), commands.begin());
    std::copy(_sortedQuads.begin(), _sortedQuads.end(), quads.begin());
}

void RenderQueue::sort() {
    // Stable, and a NaN depth compares as nothing, so no ordering is ever inconsistent. 3-D commands
    // have no visit quads.
    std::stable_sort(
        _commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
        [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    sortByGlobalOrder(GLOBALZ_NEG);
    sortByGlobalOrder(GLOBALZ_POS);
}

// Clearing a vector keeps its capacity, so a frame no larger than earlier ones is queued without
// allocating.
void RenderQueue::clear() {
    for (auto& bucket : _commands) bucket.clear();
    for (auto& bucket : _visitQuads) bucket.clear();
    for (ssize_t& count : _stateCommands) count = 0;
    for (ssize_t& count : _trianglesCommands) count = 0;
}

void RenderQueue::captureGLState() {
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) != GL_FALSE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _isDepthWrite = depthWrite != GL_FALSE;
}

// Without an earlier capture the three flags are false, and this turns culling, the depth test and
// depth writes off.
void RenderQueue::reapplyGLState() {
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock();
    if (_isCullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    // The default block must record what GL now has, since StateBlock compares against it to
    // decide which calls to issue.
    if (defaults) defaults->setCullFace(_isCullEnabled);

    if (_isDepthEnabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (defaults) defaults->setDepthTest(_isDepthEnabled);

    glDepthMask(_isDepthWrite ? GL_TRUE : GL_FALSE);
    if (defaults) defaults->setDepthWrite(_isDepthWrite);
}

}  // namespace ember
