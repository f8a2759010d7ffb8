#include "ember/scene/LabelLetter.h"

#include <new>

#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/VertexColor.h"

namespace ember {

LabelLetter* LabelLetter::create() {
    return createAutoreleased(new (std::nothrow) LabelLetter(),
                              [](LabelLetter* letter) { return letter->init(); });
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createAutoreleased(new (std::nothrow) LabelLetter(), [&](LabelLetter* letter) {
        if (!letter->initWithTexture(texture, rect, rotated)) return false;
        letter->setVisible(false);
        return true;
    });
}

LabelLetter::~LabelLetter() = default;

void LabelLetter::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void LabelLetter::updateTransform() {
    if (isDirty()) {
        // Flips live in the texture coordinates already; the corners stay in place.
        const Mat4& t = getNodeToParentTransform();
        const float* m = t.m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        _quad.bl.vertices = Vec3(x1 * m[0] + y1 * m[4] + m[12], x1 * m[1] + y1 * m[5] + m[13], z);
        _quad.br.vertices = Vec3(x2 * m[0] + y1 * m[4] + m[12], x2 * m[1] + y1 * m[5] + m[13], z);
        _quad.tl.vertices = Vec3(x1 * m[0] + y2 * m[4] + m[12], x1 * m[1] + y2 * m[5] + m[13], z);
        _quad.tr.vertices = Vec3(x2 * m[0] + y2 * m[4] + m[12], x2 * m[1] + y2 * m[5] + m[13], z);
        if (_textureAtlas) writeQuadToAtlas();
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    if (!_textureAtlas) return;
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = color;
    writeQuadToAtlas();
}

}  // namespace ember
