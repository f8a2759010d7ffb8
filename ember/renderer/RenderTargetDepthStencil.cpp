/*
 * Makes a render buffer for depth, with stencil bits where the GL offers the packed format. init
 * picks the format from the extension string and records the choice in _hasStencil; the destructor
 * deletes the buffer.
 */
#include "ember/renderer/RenderTargetDepthStencil.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <new>

#include "ember/core/Log.h"
#include "ember/core/Ref.h"

namespace ember::experimental {

namespace {

bool hasPackedDepthStencil() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString returns null on an error, which counts here as not having the extension.
    return extensions && std::strstr(extensions, "GL_OES_packed_depth_stencil") != nullptr;
}

}  // namespace

RenderTargetDepthStencil* RenderTargetDepthStencil::create(uint32_t width, uint32_t height) {
    return createAutoreleased(new (std::nothrow) RenderTargetDepthStencil(width, height),
                              &RenderTargetDepthStencil::init);
}

bool RenderTargetDepthStencil::init() {
    if (_width == 0 || _height == 0) {
        log("RenderTargetDepthStencil::init: a %ux%u buffer cannot be made", _width, _height);
        return false;
    }
    glGenRenderbuffers(1, &_depthStencilBuffer);
    if (_depthStencilBuffer == 0) {
        log("RenderTargetDepthStencil::init: no render buffer name for a %ux%u target", _width, _height);
        return false;
    }
    _hasStencil = hasPackedDepthStencil();
    GLint previous = 0;
    // The binding belongs to the whole context, so the caller's render buffer is noted here and
    // bound again once the storage is made.
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencilBuffer);
    // The packed format holds 24 bits of depth and 8 of stencil; the fallback has 16 bits of depth
    // and no stencil.
    glRenderbufferStorage(GL_RENDERBUFFER, _hasStencil ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16,
                          static_cast<GLsizei>(_width), static_cast<GLsizei>(_height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return true;
}

RenderTargetDepthStencil::~RenderTargetDepthStencil() {
    if (_depthStencilBuffer) glDeleteRenderbuffers(1, &_depthStencilBuffer);
}

}  // namespace ember::experimental
