/*
 * Fills the depth of a camera's target with one value by drawing a quad whose depth test always
 * passes. Creation stores the depth and lays out the quad without touching GL; the first draw
 * fetches the program state and keeps a reference for later ones. Each draw first decides whether
 * it can be skipped, then saves the depth and stencil state it changes, draws from client memory
 * and puts that state back. The target, or the renderer when drawing to the screen, is told that
 * its depth was written.
 */
#include "ember/scene/CameraBackgroundDepthBrush.h"

#include "ember/core/Ref.h"

#include <GLES2/gl2.h>

#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/Camera.h"

namespace ember {

namespace {

// Two triangles sharing the edge between vertices 1 and 2. The numbers count vertices from the
// start of the quad, so they depend on the order of its corners in memory.
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    return createAutoreleased(new (std::nothrow) CameraBackgroundDepthBrush(),
                              [depth](CameraBackgroundDepthBrush* brush) {
                                  brush->_depth = depth;
                                  return brush->init();
                              });
}

bool CameraBackgroundDepthBrush::init() {
    // The program state is taken at the first draw: cameras are made before a GL context may exist.
    const Color4B color(0, 0, 0, 1);
    // The corners span -1 to 1 and are drawn with the identity matrix, so the camera's own
    // matrices play no part. Their z stays 0 because the depth travels as a uniform.
    _quad.tl = {Vec3(-1.0f, 1.0f, 0.0f), color, Tex2F(0.0f, 1.0f)};
    _quad.bl = {Vec3(-1.0f, -1.0f, 0.0f), color, Tex2F(0.0f, 0.0f)};
    _quad.tr = {Vec3(1.0f, 1.0f, 0.0f), color, Tex2F(1.0f, 1.0f)};
    _quad.br = {Vec3(1.0f, -1.0f, 0.0f), color, Tex2F(1.0f, 0.0f)};
    return true;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* camera) {
    Renderer* renderer = RenderEnvironment::get()->getRenderer();
    experimental::FrameBuffer* target = camera ? camera->getFrameBufferObject() : nullptr;
    const experimental::FrameBuffer* screen = experimental::FrameBuffer::getDefault(nullptr);
    // Right after the clears the depth is 1 everywhere in the camera's frame buffer: nothing to write.
    // The screen is cleared by the renderer and, when there is one, its frame buffer's own clear.
    const bool cleared = target ? target->isDepthAtClearValue() && target->getClearDepth() == 1.0f
                                : renderer && renderer->isDepthAtClearValue() &&
                                      (!screen || screen->getClearDepth() == 1.0f);
    // Skipping needs a depth of exactly 1, since only then would the quad repeat what the clear
    // left. A brush with depth 0 draws even on a freshly cleared target, and so does one that
    // writes colour.
    if (camera && !_clearColor && _depth == 1.0f && cleared) return;
    if (!_glProgramState) {
        _glProgramState = GLProgramState::getForProgramKey(GLProgram::SHADER_CAMERA_CLEAR);
        // Leaves before any GL state is changed; the pointer stays null, so the next draw asks
        // again.
        if (!_glProgramState) {
            log("CameraBackgroundDepthBrush::drawBackground: the camera-clear program is not available");
            return;
        }
        _glProgramState->retain();
    }

    // The occlusion pass's depths go first, so that what this brush writes stays for what tests it.
    if (renderer) renderer->clearOcclusionDepths();

    const GLboolean writeColor = _clearColor ? GL_TRUE : GL_FALSE;
    GLint oldStencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &oldStencilMask);
    // The colour mask is not saved: it ends fully on, so a caller that had narrowed it must narrow
    // it again.
    glColorMask(writeColor, writeColor, writeColor, writeColor);
    glStencilMask(0);

    const GLboolean oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    glDepthMask(GL_TRUE);
    // GL writes no depth while the depth test is disabled, so the test is enabled and made to pass
    // always instead of being turned off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4::IDENTITY);

    // The attribute pointers below are real addresses in this object. With a buffer bound, GL
    // would read them as offsets into it.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::setEnabledAttributes((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                             (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                             (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    const auto* base = reinterpret_cast<const unsigned char*>(&_quad);
    constexpr GLsizei stride = sizeof(TexturedVertex);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(TexturedVertex, vertices));
    // Normalised, so the bytes 0 to 255 reach the shader as 0 to 1; the quad's alpha of 1 becomes
    // 1/255.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(TexturedVertex, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(TexturedVertex, texCoords));
    // Unbound for the same reason: the index argument is the address of the array above.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
    if (target) {
        target->noteDepthWritten();
    } else if (renderer) {
        renderer->noteDepthWritten();
    }

    if (!oldDepthTest) glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(oldDepthFunc));
    if (!oldDepthMask) glDepthMask(GL_FALSE);
    // The stencil write mask goes back to what it was, every bit of it.
    glStencilMask(static_cast<GLuint>(oldStencilMask));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace ember
