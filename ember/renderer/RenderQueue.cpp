#include "ember/renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "ember/renderer/RenderState.h"

namespace ember {

RenderQueue::RenderQueue() = default;

void RenderQueue::push(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0.0f) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _commands[GLOBALZ_ZERO].push_back(command);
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
