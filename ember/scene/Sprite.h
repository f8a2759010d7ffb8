#pragma once

#include <sys/types.h>

#include <string>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/core/Rect.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"
#include "ember/renderer/TrianglesCommand.h"
#include "ember/renderer/VertexTypes.h"
#include "ember/scene/Node.h"
#include "ember/scene/PolygonInfo.h"
#include "ember/scene/TextureProtocol.h"

namespace ember {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A rectangle of a texture (or a mesh cut from it), placed by the node transform and tinted by the
// displayed colour and opacity. Standalone it queues a triangles command each frame; batched it is one
// quad of its batch node's atlas, rewritten only when dirty. A plain sprite's mesh is its own quad,
// so a sprite is never copied.
class Sprite : public Node, public TextureProtocol {
public:
    // The key of the 2 x 2 white texture that stands in for a missing one.
    static const char* const kWhiteTextureKey;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // ---- Own virtual operations ----

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    // The texture cache's texture of the file and its whole rectangle.
    virtual void setTexture(const std::string& filename);
    // Null takes the 2 x 2 white texture. A batched sprite keeps the batch's texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    // In points, not rotated, untrimmed.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    // A name the cache lacks, or a null frame, is refused with a log line.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set, or a new (autoreleased, not kept) one describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // A missing animation or an index outside it is refused with a log line.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // A null texture is refused with a log line.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    // The main initialiser; a null texture takes the 2 x 2 white one.
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    // A null frame is refused with a log line.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    // The rectangle in points; flips apply here.
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // ---- Not virtual ----

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const TexturedQuad& getQuad() const { return _quad; }
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }
    // Keeps a copy.
    void setPolygonInfo(const PolygonInfo& info) { _polyInfo = info; }
    bool isInsideBounds() const { return _insideBounds; }

    // ---- Node overrides ----

    std::string getDescription() const override;
    bool init() override;

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void updateColor() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

protected:
    Sprite();

    // The quad's positions from offsetPosition and the rectangle, in the sprite's own space.
    void setQuadPositions();
    // The quad's corners from offsetPosition and the rectangle, through a transform into the batch's
    // space; the flip is in the texture coordinates already.
    void setQuadCorners(const Mat4& transform);
    void markDirtyAfterGeometryChange();
    // Re-derives what a flip changes: the texture coordinates and offset of a quad, the positions of a
    // mesh.
    void applyFlip(bool horizontal);
    // The quad into the batch's atlas at the atlas index, when that index lies inside the atlas.
    bool writeQuadToAtlas();
    // Appends a child of a batched sprite to the batch; false when it cannot join.
    bool prepareChildForBatch(Node* child);

    // What a frame reads and writes comes first, side by side (as in Node), what a batch needs of it
    // between what drawing standalone needs; the rest follows.
    SpriteBatchNode* _batchNode = nullptr;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED;
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _rectRotated = false;
    bool _opacityModifyRGB = false;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;
    Vec2 _offsetPosition;
    Rect _rect;
    TexturedQuad _quad;
    Mat4 _transformToBatch;
    PolygonInfo _polyInfo;
    TrianglesCommand _trianglesCommand;

    SpriteFrame* _spriteFrame = nullptr;
    Vec2 _unflippedOffsetPositionFromCenter;
};

}  // namespace ember
