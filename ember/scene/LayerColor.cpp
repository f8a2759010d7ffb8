/*
 * Fills a rectangle of the layer's content size with one flat colour. Size changes write the
 * corner positions and colour changes write the corner colours. Each draw stores the transform and
 * the renderer, queues one custom command and carries the corners into model-view space; when the
 * command runs, it calls onDraw, which issues the GL calls from those members. They must therefore
 * stay as they are, and the layer must stay alive, until the command has run.
 */
#include "ember/scene/LayerColor.h"

#include <GLES2/gl2.h>

#include <new>

#include "ember/core/StringUtils.h"
#include "ember/core/Vec4.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

LayerColor* LayerColor::create() {
    return createAutoreleased(new (std::nothrow) LayerColor(), &LayerColor::init);
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createAutoreleased(new (std::nothrow) LayerColor(),
                              static_cast<bool (LayerColor::*)(const Color4B&)>(&LayerColor::initWithColor),
                              color);
}

LayerColor::LayerColor() {
    for (Color4F& color : _squareColors) color = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    // Set once: the command calls back into this layer with what draw stored.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

std::string LayerColor::getDescription() const {
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

bool LayerColor::init() {
    const Size& size = _director->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = _director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // updateColor leaves the colour channels unmultiplied by opacity, so the blending has to be
    // the straight kind, not the premultiplied default of the member.
    _blendFunc = BlendFunc::STRAIGHT;
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    // Clearing comes before setContentSize, which writes only the coordinates that depend on the
    // size; the others must already be zero.
    for (Vec2& vertex : _squareVertices) vertex = Vec2(0.0f, 0.0f);
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

void LayerColor::setContentSize(const Size& size) {
    // The strip runs origin, right, up, far corner: a size of 480 by 320 gives (0,0), (480,0),
    // (0,320), (480,320), two triangles sharing the middle pair.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Bytes become fractions of one: an opacity of 51 turns into 0.2.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _drawRenderer = renderer;
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder, transform, flags);
    if (renderer) renderer->addCommand(&_customCommand);

    // The corners are filled after the command is queued, so it must not run before draw returns.
    for (int i = 0; i < 4; ++i) {
        Vec4 corner;
        _modelViewTransform.transformVector(
            Vec4(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f), &corner);
        // Only three floats per corner reach GL, so the division by w has to happen here.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t flags) {
    (void)flags;
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->applyBuiltinUniforms(transform);

    GL::setEnabledAttributes((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                             (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    // With no buffer bound, GL reads the two pointers below as addresses in memory; with one bound
    // it would take them as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (_drawRenderer) {
        _drawRenderer->addDrawnBatches(1);
        _drawRenderer->addDrawnVertices(4);
    }
}

}  // namespace ember
