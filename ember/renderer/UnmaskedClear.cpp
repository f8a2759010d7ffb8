#include "ember/renderer/UnmaskedClear.h"

namespace ember {

namespace {

// A stencil buffer of GL ES 2 (depth-stencil or stencil-index) has eight bits: a mask that holds them
// writes all of it. (GL may answer a mask of all ones with those bits alone.)
constexpr GLuint kStencilBits = 0xFFu;

}  // namespace

UnmaskedClear::UnmaskedClear(GLbitfield buffers) : _buffers(buffers) {
    if (buffers & GL_COLOR_BUFFER_BIT) {
        glGetBooleanv(GL_COLOR_WRITEMASK, _color);
        _colorOpened = !_color[0] || !_color[1] || !_color[2] || !_color[3];
        if (_colorOpened) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (buffers & GL_DEPTH_BUFFER_BIT) {
        GLboolean depth = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        _depthOpened = !depth;
        if (_depthOpened) glDepthMask(GL_TRUE);
    }
    // A clear writes the stencil through the front faces' mask; the back faces' is left alone.
    if (buffers & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_WRITEMASK, &_stencil);
        _stencilOpened = (static_cast<GLuint>(_stencil) & kStencilBits) != kStencilBits;
        if (_stencilOpened) glStencilMaskSeparate(GL_FRONT, ~0u);
    }
    _scissorOff = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (_scissorOff) glDisable(GL_SCISSOR_TEST);
}

UnmaskedClear::~UnmaskedClear() {
    if (_scissorOff) glEnable(GL_SCISSOR_TEST);
    if (_stencilOpened) glStencilMaskSeparate(GL_FRONT, static_cast<GLuint>(_stencil));
    if (_depthOpened) glDepthMask(GL_FALSE);
    if (_colorOpened) glColorMask(_color[0], _color[1], _color[2], _color[3]);
}

}  // namespace ember
