#pragma once

#include <sys/types.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Color.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/scene/Node.h"
#include "ember/scene/TextureProtocol.h"

namespace ember {

class Renderer;
class Texture2D;
class TextureAtlas;

// A texture cut into equal items, drawn from a texture atlas by one quad command. The atlas is filled
// by subclasses (grid-of-characters labels); this node only draws what it holds.
class AtlasNode : public Node, public TextureProtocol {
public:
    ~AtlasNode() override;

    // False without a texture or when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Fills the atlas; nothing here.
    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Stores the flag only; it counts at the next calculateMaxItems.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    // Items across and down the texture, in points (pixels when the content scale factor is ignored).
    void calculateMaxItems();
    // Premultiplied textures blend with one, others with their alpha, and colours follow.
    void updateBlendFunc();

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // The colour last set. It is stored as it was set, never premultiplied: the vertices take the
    // displayed opacity into it when the picture is premultiplied.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    AtlasNode() = default;

    int32_t _itemsPerRow = 0;
    int32_t _itemsPerColumn = 0;
    int32_t _itemWidth = 0;
    int32_t _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::WHITE;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = true;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace ember
