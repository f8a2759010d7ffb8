#include "ember/renderer/FrameBuffer.h"

#include <new>
#include <set>
#include <vector>

#include "ember/core/Log.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderTarget.h"
#include "ember/renderer/RenderTargetDepthStencil.h"
#include "ember/renderer/RenderTargetRenderBuffer.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/UnmaskedClear.h"

namespace ember::experimental {

namespace {

constexpr GLbitfield kAllBuffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

FrameBuffer* defaultFrameBuffer = nullptr;
// The frame buffer bound last through bind(); forgotten when it goes.
FrameBuffer* boundFrameBuffer = nullptr;

std::set<FrameBuffer*>& registry() {
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

}  // namespace

FrameBuffer::FrameBuffer() {
    registry().insert(this);
}

FrameBuffer::~FrameBuffer() {
    if (!_isDefault) {
        if (_rt) _rt->release();
        if (_rtDepthStencil) _rtDepthStencil->release();
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
    }
    registry().erase(this);
    if (boundFrameBuffer == this) boundFrameBuffer = nullptr;
    // Nothing may bind a default that is gone.
    if (defaultFrameBuffer == this) defaultFrameBuffer = nullptr;
}

FrameBuffer* FrameBuffer::getDefault(GLView* view) {
    if (defaultFrameBuffer) return defaultFrameBuffer;
    if (!view) return nullptr;
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (!frameBuffer) return nullptr;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    frameBuffer->_fbo = static_cast<GLuint>(bound);
    frameBuffer->_isDefault = true;
    frameBuffer->autorelease();
    defaultFrameBuffer = frameBuffer;
    return frameBuffer;
}

void FrameBuffer::bindDefault() {
    if (defaultFrameBuffer) defaultFrameBuffer->bind();
}

void FrameBuffer::clearAll() {
    // A copy: nothing in a clear should change the registry, but a stale iterator would be worse. The
    // copy keeps its room from frame to frame (main thread only).
    static std::vector<FrameBuffer*> frameBuffers;
    frameBuffers.assign(registry().begin(), registry().end());
    if (!frameBuffers.empty()) {
        // The masks and the scissor test are GL's, not a frame buffer's: opened once for them all.
        const UnmaskedClear unmasked(kAllBuffers);
        for (FrameBuffer* frameBuffer : frameBuffers) frameBuffer->clearUnmasked(unmasked);
    }
    frameBuffers.clear();
}

FrameBuffer* FrameBuffer::create(uint8_t fid, uint32_t width, uint32_t height) {
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (!frameBuffer) return nullptr;
    glGenFramebuffers(1, &frameBuffer->_fbo);
    if (frameBuffer->_fbo == 0) {
        log("FrameBuffer::create: GL gave no frame buffer for %ux%u", width, height);
        delete frameBuffer;
        return nullptr;
    }
    frameBuffer->_fid = fid;
    frameBuffer->_width = width;
    frameBuffer->_height = height;
    frameBuffer->autorelease();
    return frameBuffer;
}

FrameBuffer* FrameBuffer::getBound() {
    return boundFrameBuffer;
}

GLenum FrameBuffer::bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    boundFrameBuffer = this;
    if (_fboBindingDirty && !_isDefault) {
        if (auto* texture = dynamic_cast<RenderTarget*>(_rt)) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   texture->getTextureName(), 0);
        } else {
            auto* renderBuffer = dynamic_cast<RenderTargetRenderBuffer*>(_rt);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      renderBuffer ? renderBuffer->getBuffer() : 0);
        }
        const GLuint depthStencil = _rtDepthStencil ? _rtDepthStencil->getDepthStencilBuffer() : 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        // A depth-only buffer must not become the stencil attachment: the frame buffer would be
        // incomplete.
        const GLuint stencil = _rtDepthStencil && _rtDepthStencil->hasStencil() ? depthStencil : 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        _fboBindingDirty = false;
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::clear() {
    const UnmaskedClear unmasked(kAllBuffers);
    clearUnmasked(unmasked);
}

void FrameBuffer::clearUnmasked(const UnmaskedClear& unmasked) {
    // An incomplete frame buffer (no colour target yet) cannot be cleared; GL would report an error.
    if (bind() != GL_FRAMEBUFFER_COMPLETE) {
        bindDefault();
        return;
    }
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    unmasked.clear();
    _depthAtClearValue = true;
    // The screen's depth is the renderer's to keep track of.
    if (_isDefault) {
        if (Renderer* renderer = RenderEnvironment::get()->getRenderer())
            renderer->noteScreenDepthCleared(_clearDepth);
    }
    bindDefault();
}

void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget) {
    if (_isDefault || renderTarget == _rt) return;
    if (renderTarget) renderTarget->retain();
    if (_rt) _rt->release();
    _rt = renderTarget;
    _fboBindingDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* depthStencilTarget) {
    if (_isDefault || depthStencilTarget == _rtDepthStencil) return;
    if (depthStencilTarget) depthStencilTarget->retain();
    if (_rtDepthStencil) _rtDepthStencil->release();
    _rtDepthStencil = depthStencilTarget;
    _fboBindingDirty = true;
}

}  // namespace ember::experimental
