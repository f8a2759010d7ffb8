/*
 * Records the points, lines and triangles that Detour's debug drawing emits, then replays them
 * through OpenGL from a queued render command. Vertices gather in one shared array, and a
 * primitive is just a range of it, opened by begin and closed by end. Calling draw only queues the
 * command; drawImplementation runs later and issues one draw call per non-empty range. The
 * recording survives drawing, so it is shown again on each draw until clear empties it.
 */
#include "ember/scene/NavMeshDebugDraw.h"

#include "ember/core/BlendFunc.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderCommand.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"

namespace ember {

// The callback captures this, so a copied object's command would still draw the original.
NavMeshDebugDraw::NavMeshDebugDraw() { _command.func = [this] { drawImplementation(); }; }

NavMeshDebugDraw::~NavMeshDebugDraw() = default;

void NavMeshDebugDraw::begin(duDebugDrawPrimitives primitive, float size) {
    if (_isOpen) return;
    GLenum type = GL_POINTS;
    if (primitive == DU_DRAW_LINES) {
        type = GL_LINES;
    } else if (primitive == DU_DRAW_TRIS) {
        type = GL_TRIANGLES;
    }
    // The depth mask is captured here, so a later depthMask call affects only primitives begun
    // after it.
    _open = Primitive{type, _currentDepthMask, static_cast<GLint>(_vertices.size()), 0, size};
    _isOpen = true;
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color) {
    if (!_isOpen) return;
    // The lowest byte is red and the highest alpha: 0x80ff0000 gives r 0, g 0, b 1 and a 128/255,
    // about 0.5.
    const Color4F rgba((color & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f, ((color >> 16) & 0xff) / 255.0f,
                       ((color >> 24) & 0xff) / 255.0f);
    _vertices.push_back({Vec3(x, y, z), rgba});
    _dirty = true;
}

void NavMeshDebugDraw::vertex(const float* position, unsigned int color) {
    vertex(position[0], position[1], position[2], color);
}

void NavMeshDebugDraw::vertex(const float* position, unsigned int color, const float*) {
    vertex(position[0], position[1], position[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color, const float,
                              const float) {
    vertex(x, y, z, color);
}

void NavMeshDebugDraw::end() {
    if (!_isOpen) return;
    // With 6 vertices stored at begin and 9 now, start is 6 and count 3.
    _open.count = static_cast<GLsizei>(_vertices.size()) - _open.start;
    _primitives.push_back(_open);
    _isOpen = false;
}

void NavMeshDebugDraw::clear() {
    _vertices.clear();
    _primitives.clear();
    // An open primitive is dropped too, as its start would index into the emptied array.
    _isOpen = false;
    _dirty = true;
}

void NavMeshDebugDraw::draw(Renderer* renderer) {
    _renderer = renderer;
    _command.init(0.0f, Mat4(), RenderCommand::FLAGS_RENDER_AS_3D);
    if (renderer) renderer->addCommand(&_command);
}

void NavMeshDebugDraw::drawImplementation() {
    if (_vertices.empty() || _primitives.empty()) return;
    // A failed begin leaves _dirty set, so the next draw passes it again.
    if (!_buffer.begin(Mat4(), _vertices.data(), _vertices.size(), GL_STATIC_DRAW, _dirty, false)) return;
    _dirty = false;

    GL::blendFunc(BlendFunc::STRAIGHT.src, BlendFunc::STRAIGHT.dst);
    RenderState::StateBlock* block = RenderState::StateBlock::create();
    block->setDepthTest(true);
    for (const Primitive& primitive : _primitives) {
        if (primitive.count <= 0) continue;
        block->setDepthWrite(primitive.depthMask);
        if (primitive.type == GL_LINES) glLineWidth(primitive.size);
        block->bind();
        glDrawArrays(primitive.type, primitive.start, primitive.count);
        if (_renderer) {
            _renderer->addDrawnBatches(1);
            _renderer->addDrawnVertices(primitive.count);
        }
    }
    // Line width is global GL state and would otherwise carry over to later line drawing.
    glLineWidth(1.0f);
    // Back to the defaults the other commands expect.
    RenderState::StateBlock::restore(0);
    _buffer.end();
}

}  // namespace ember
