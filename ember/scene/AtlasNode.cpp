/*
 * Submits the quads of a texture atlas as one renderer command and keeps the blend function and
 * the colour handling matched to the texture's alpha. Initialising creates the atlas, and later
 * texture changes go through it; both then choose the blending from the texture found there.
 * Nothing here writes the quads: draw passes on what the atlas holds.
 */
#include "ember/scene/AtlasNode.h"

#include <algorithm>

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"

namespace ember {

AtlasNode::~AtlasNode() {
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::PREMULTIPLIED;

    if (!texture) return false;
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, itemsToRender);
    if (!atlas) return false;
    atlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;

    // The new atlas must be in place by now, because this call and calculateMaxItems both read the
    // texture through it.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
    // Called explicitly, since setOpacityModifyRGB updates the colour only when its flag changes.
    updateColor();
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    // Also keeps the divisions below from a tile size of 0; no tiles fit then.
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The cast drops partial tiles: a texture 100 wide with tiles 32 wide holds 3 per row.
    _itemsPerColumn = static_cast<int32_t>(size.height / _itemHeight);
    _itemsPerRow = static_cast<int32_t>(size.width / _itemWidth);
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // Straight alpha needs its own blend function and colours that are not multiplied by the
    // opacity. A missing texture is treated as premultiplied.
    if (texture && !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::STRAIGHT;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

const Color3B& AtlasNode::getColor() const {
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

// The colour is kept as it was set: the vertices take the opacity into it when they are coloured, so
// that a premultiplied picture is multiplied once, whatever opacity the node shows later.
void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Node::setColor(color);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // An unchanged flag leaves the colours valid, so they are not worked out again.
    if (value == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = value;
    updateColor();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_textureAtlas) return;
    // Never more quads than the atlas holds room for: the command reads them from its array.
    const ssize_t count = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    // An empty atlas, or nothing to draw, queues no command at all.
    if (count <= 0) return;
    Texture2D* texture = _textureAtlas->getTexture();
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, _glProgramState, _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    // The command is a member passed by address: the node must outlive the renderer's use of it,
    // and another draw call fills the same object again.
    renderer->addCommand(&_quadCommand);
}

}  // namespace ember
