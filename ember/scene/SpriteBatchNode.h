#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ember/core/BlendFunc.h"
#include "ember/renderer/BatchCommand.h"
#include "ember/scene/Node.h"
#include "ember/scene/TextureProtocol.h"

namespace ember {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite of its subtree from one texture atlas with one batch command. Each sprite owns
// one quad; the quads stand in drawing order and the sprite at position i of the descendants has
// atlas index i. The atlas grows by a third when full (up to the atlas's 16-bit limit) and never
// shrinks.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // False without a texture or when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    // ---- Own virtual operations ----

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- Not virtual ----

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Gives the sprite and its sprite children quads at the end of the atlas. False (with a log line)
    // when the atlas cannot grow to hold them.
    bool appendChild(Sprite* sprite);
    // Takes the sprite's quad and those of its children out of the atlas and makes them standalone. A
    // sprite that is not one of this batch's is refused with a log line.
    void removeSpriteFromAtlas(Sprite* sprite);
    // (capacity + 1) * 4 / 3, at most the atlas's limit; false (with a log line) when full at the limit
    // or when the atlas cannot be resized.
    bool increaseAtlasCapacity();
    // Consecutive atlas positions for the sprite and its subtree in drawing order, from *index on.
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // For tile layers: the sprite's quad at index, without adding the sprite to the tree.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // For tile layers: a child without a quad, its atlas index given by z.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int aTag);

    // ---- Node overrides ----

    std::string getDescription() const override;
    bool init() override;

    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::addChild;
    // Sprites of this batch's texture only; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;

protected:
    SpriteBatchNode();

    void updateBlendFunc();
    // Whether the node may join this batch.
    bool acceptsChild(Node* child) const;
    bool ensureRoomFor(ssize_t quads);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

}  // namespace ember
