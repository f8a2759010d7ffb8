/*
 * Makes an off-screen colour surface in GL: init generates a render buffer name and gives it RGBA4
 * storage of the target's size, and the destructor deletes that name, so both need the GL context
 * current.
 */
#include "ember/renderer/RenderTargetRenderBuffer.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/core/Ref.h"

namespace ember::experimental {

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(uint32_t width, uint32_t height) {
    return createAutoreleased(new (std::nothrow) RenderTargetRenderBuffer(width, height),
                              &RenderTargetRenderBuffer::init);
}

bool RenderTargetRenderBuffer::init() {
    if (_width == 0 || _height == 0) {
        log("RenderTargetRenderBuffer::init: a %ux%u buffer cannot be made", _width, _height);
        return false;
    }
    glGenRenderbuffers(1, &_colorBuffer);
    // The field starts at 0, which GL never hands out as a name, so 0 here means none was
    // generated.
    if (_colorBuffer == 0) {
        log("RenderTargetRenderBuffer::init: no render buffer name for a %ux%u target", _width, _height);
        return false;
    }
    // Storage can be set only on the bound render buffer, so the caller's binding is kept and put
    // back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, static_cast<GLsizei>(_width),
                          static_cast<GLsizei>(_height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return true;
}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer() {
    // Still 0 when init returned early, for instance on a 0x16 size.
    if (_colorBuffer) glDeleteRenderbuffers(1, &_colorBuffer);
}

}  // namespace ember::experimental
