#include "ember/scene/ProgressTimer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <new>

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/VertexColor.h"

namespace ember {

static_assert(sizeof(ProgressTimer::Vertex) == 20, "the timer's vertices are 20 bytes");
static_assert(offsetof(ProgressTimer::Vertex, colors) == 8 &&
                  offsetof(ProgressTimer::Vertex, texCoords) == 12,
              "colour at 8, texture coordinates at 12");

namespace {

constexpr float kTwoPi = 6.2831855f;

// The corners of the unit square clockwise from the top right, packed as (x, y)
// bit pairs.
constexpr uint8_t kCornerBits = 0x4B;

Vec2 boundaryCorner(int k) {
    if (k < 0 || k > 3) return Vec2(0.0f, 0.0f);
    return Vec2(static_cast<float>((kCornerBits >> (2 * k + 1)) & 1),
                static_cast<float>((kCornerBits >> (2 * k)) & 1));
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return createAutoreleased(new (std::nothrow) ProgressTimer(), &ProgressTimer::initWithSprite, sprite);
}

ProgressTimer::ProgressTimer() {
    // Set once: the command calls back into this timer with what draw stored.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    if (_sprite) _sprite->release();
    _sprite = nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sprite);
    setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    freeVertexData();
    _type = type;
}

void ProgressTimer::setPercentage(float percentage) {
    if (percentage == _percentage) return;
    _percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == _sprite) return;
    if (sprite) sprite->retain();
    if (_sprite) _sprite->release();
    _sprite = sprite;
    setContentSize(_sprite ? _sprite->getContentSize() : Size());
    if (_sprite) {
        // The sprite's colour and opacity become the timer's own, which its parent's cascade reaches.
        _realColor = _sprite->getColor();
        _realOpacity = _sprite->getOpacity();
        updateCascadeColor();
        updateCascadeOpacity();
    }
    if (!_vertexData.empty()) {
        freeVertexData();
        updateProgress();
    }
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    const Vec2 clamped(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
    if (clamped == _midpoint) return;
    _midpoint = clamped;
    reshape();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    if (rate == _barChangeRate) return;
    _barChangeRate = rate;
    reshape();
}

void ProgressTimer::reshape() {
    // A timer that shows its percentage shows it in the new shape at once; one that was never given
    // a percentage stays empty, as a new one is.
    if (!_vertexData.empty() || _percentage != 0.0f) updateProgress();
}

void ProgressTimer::updateProgress() {
    if (_type == Type::RADIAL)
        updateRadial();
    else
        updateBar();
}

void ProgressTimer::freeVertexData() {
    _vertexData.clear();
    _vertexData.shrink_to_fit();
    _vertexDataCount = 0;
}

void ProgressTimer::allocateVertexData(int count) {
    freeVertexData();
    _vertexData.resize(static_cast<size_t>(count));
    _vertexDataCount = count;
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (!_sprite) return Tex2F(0.0f, 0.0f);
    const TexturedQuad& quad = _sprite->getQuad();
    const Tex2F min = quad.bl.texCoords;
    const Tex2F max = quad.tr.texCoords;
    // A frame stored rotated in its texture runs its axes the other way round.
    if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    return Tex2F(min.u * (1.0f - alpha.x) + max.u * alpha.x, min.v * (1.0f - alpha.y) + max.v * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const {
    if (!_sprite) return Vec2(0.0f, 0.0f);
    const TexturedQuad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::setVertex(int index, const Vec2& alpha) {
    Vertex& vertex = _vertexData[static_cast<size_t>(index)];
    vertex.texCoords = textureCoordFromAlphaPoint(alpha);
    vertex.vertices = vertexFromAlphaPoint(alpha);
}

void ProgressTimer::updateColor() {
    if (!_sprite || _vertexData.empty()) return;
    // As the sprite would colour its quad, with the displayed values it would have in the timer's place.
    const Color4B color =
        vertexColor(_displayedColor, _displayedOpacity, _sprite->isOpacityModifyRGB());
    for (Vertex& vertex : _vertexData) vertex.colors = color;
}

void ProgressTimer::updateRadial() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 top(_midpoint.x, 1.0f);
    const Vec2 sweepEnd = top.rotateByAngle(_midpoint, kTwoPi * (1.0f - alpha));

    // Where the sweep leaves the unit square, and how many corners it passed on
    // the way.
    int index = 0;
    Vec2 hit = top;
    if (alpha == 1.0f) {
        index = 4;
    } else if (alpha != 0.0f) {
        float minT = FLT_MAX;
        bool found = false;
        for (int i = 0; i <= 4; ++i) {
            Vec2 edgeStart = boundaryCorner(i % 4);
            Vec2 edgeEnd = boundaryCorner((i + 3) % 4);
            // The top edge is split at 12 o'clock: edge 0 right of it, edge 4 left of
            // it.
            if (i == 0) edgeEnd = edgeStart + (edgeEnd - edgeStart) * (1.0f - _midpoint.x);
            if (i == 4) edgeStart = edgeStart + (edgeEnd - edgeStart) * (1.0f - _midpoint.x);
            float s = 0.0f;
            float t = 0.0f;
            if (!Vec2::isLineIntersect(edgeStart, edgeEnd, _midpoint, sweepEnd, &s, &t)) continue;
            if ((i == 0 || i == 4) && (s < 0.0f || s > 1.0f)) continue;
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
                found = true;
            }
        }
        // A midpoint on the top edge has no direction to sweep in: there is nothing
        // to show, and scaling by an unset distance would put the last vertex at
        // infinity.
        if (!found) {
            freeVertexData();
            return;
        }
        hit = _midpoint + (sweepEnd - _midpoint) * minT;
    }

    const int count = index + 3;
    if (count != _vertexDataCount) allocateVertexData(count);
    updateColor();
    // Every vertex: the centre and 12 o'clock move with the midpoint even when the count stays.
    setVertex(0, _midpoint);
    setVertex(1, top);
    for (int i = 0; i < index; ++i) setVertex(i + 2, boundaryCorner(i));
    setVertex(count - 1, hit);
}

void ProgressTimer::updateBar() {
    if (!_sprite) return;
    const float alpha = _percentage / 100.0f;
    const Vec2 offset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                             (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                        0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // A bar that would reach past an edge is pushed back inside.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    if (_vertexData.empty()) allocateVertexData(4);
    setVertex(0, Vec2(min.x, max.y));
    setVertex(1, Vec2(min.x, min.y));
    setVertex(2, Vec2(max.x, max.y));
    setVertex(3, Vec2(max.x, min.y));
    updateColor();
}

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite) _sprite->setColor(color);
    Node::setColor(color);
}

const Color3B& ProgressTimer::getColor() const {
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    Node::setOpacity(opacity);
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData.empty() || !_sprite || !renderer) return;
    _drawRenderer = renderer;
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t flags) {
    (void)flags;
    GLProgram* program = getGLProgram();
    if (!program || !_sprite || _vertexData.empty()) return;
    program->use();
    program->applyBuiltinUniforms(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::setEnabledAttributes((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                             (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                             (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    Texture2D* texture = _sprite->getTexture();
    GL::bindTexture2D(texture ? texture->getName() : 0);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const unsigned char*>(_vertexData.data());
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(Vertex, vertices));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(Vertex, texCoords));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(Vertex, colors));

    glDrawArrays(_type == Type::RADIAL ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP, 0, _vertexDataCount);

    if (_drawRenderer) {
        _drawRenderer->addDrawnBatches(1);
        _drawRenderer->addDrawnVertices(_vertexDataCount);
    }
}

}  // namespace ember
