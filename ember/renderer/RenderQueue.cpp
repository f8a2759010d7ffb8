#include "ember/renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "ember/renderer/RenderState.h"

namespace ember {

RenderQueue::RenderQueue() = default;

void RenderQueue::push(RenderCommand* command) {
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

void RenderQueue::sort() {
    // Stable, and a NaN depth compares as nothing, so no ordering is ever inconsistent.
    std::stable_sort(
        _commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
        [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    const auto byOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byOrder);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byOrder);
}

void RenderQueue::clear() {
    for (auto& bucket : _commands) bucket.clear();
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

void RenderQueue::reapplyGLState() {
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock();
    if (_isCullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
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
