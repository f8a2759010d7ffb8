/*
 * Lets a sprite steer one quad in a label's batch without drawing anything itself. A change of
 * place or colour is put into the sprite's own quad and then written to the atlas at its index,
 * provided it has an atlas.
 */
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
        // Hidden because the batch already draws this quad.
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
    // Only a dirty letter rewrites its corners, so whoever rebuilds the batch's quads must mark it
    // dirty, as Label::updateLetterSprites does.
    if (isDirty()) {
        // The letter steers its quad in the label's space: its parent is the label, not the batch.
        setQuadCorners(getNodeToParentTransform());
        if (_textureAtlas) writeQuadToAtlas();
        _recursiveDirty = false;
        setDirty(false);
    }
    // Runs even when the letter is unchanged, so the base class's part of the update is not
    // skipped.
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    // A letter without a quad in the batch has no atlas.
    if (!_textureAtlas) return;
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = color;
    writeQuadToAtlas();
}

}  // namespace ember
