#include "ember/scene/Physics3DDebugDrawer.h"

#include "ember/core/BlendFunc.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"

namespace ember {

namespace {
constexpr size_t kInitialVertices = 512;
}

Physics3DDebugDrawer::Physics3DDebugDrawer() : _vertices(kInitialVertices) {
    _command.func = [this] { drawImplementation(); };
}

void Physics3DDebugDrawer::addLine(const Vec3& from, const Vec3& to, const Color4F& color) {
    if (_used + 2 > _vertices.size()) _vertices.resize(_vertices.size() * 2);
    _vertices[_used++] = {from, color};
    _vertices[_used++] = {to, color};
    _dirty = true;
}

void Physics3DDebugDrawer::draw(Renderer* renderer) {
    _renderer = renderer;
    _command.init(0.0f, Mat4(), 0);
    if (renderer) renderer->addCommand(&_command);
}

void Physics3DDebugDrawer::drawImplementation() {
    // The lines test against the depth the scene's own drawing left, not the occlusion pass's.
    if (_renderer) _renderer->clearOcclusionDepths();
    glEnable(GL_DEPTH_TEST);
    GL::blendFunc(BlendFunc::STRAIGHT.src, BlendFunc::STRAIGHT.dst);
    // The whole buffer goes up, in use or not, so that its size changes only when it grows.
    if (_buffer.begin(Mat4(), _vertices.data(), _vertices.size(), GL_STREAM_DRAW, _dirty, true)) {
        _dirty = false;
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_used));
        _buffer.end();
        if (_renderer) {
            _renderer->addDrawnBatches(1);
            _renderer->addDrawnVertices(static_cast<ssize_t>(_used));
        }
    }
    glDisable(GL_DEPTH_TEST);
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefaultStateBlock()) block->setDepthTest(false);
}

}  // namespace ember
