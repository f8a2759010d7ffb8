/*
 * Shows a rectangle of a texture, or a polygon mesh, either on its own or as one quad in the atlas
 * of a batch node; _batchNode decides which. The initialisers go through initWithTexture, which
 * sets up texture, rectangle and quad, and setSpriteFrame adds a frame's offset, rotation and
 * mesh. Changes of position, scale, rotation or skew mark the sprite dirty. For a batched sprite
 * updateTransform turns the mark into corners in batch space and writes them to the atlas, while
 * draw does nothing. An unbatched sprite keeps its corners in its own space, and draw queues a
 * triangles command with the transform.
 */
#include "ember/scene/Animation.h"
#include "ember/scene/AnimationCache.h"
#include "ember/scene/AnimationFrame.h"
#include "ember/scene/Sprite.h"

#include <cmath>
#include <new>
#include <utility>

#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
#include <xmmintrin.h>
#endif

#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Camera.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"
#include "ember/scene/VertexColor.h"

namespace ember {

const char* const Sprite::kWhiteTextureKey = "/em_2x2_white_image";

namespace {

// Pixels per point. Rectangles and sizes are held in points and multiplied by this factor where
// they meet texture pixels.
float contentScale() {
    return RenderEnvironment::get()->getContentScaleFactor();
}

// Null when there is no director; code that loads a file then takes the same path as for a failed
// load.
TextureCache* textureCache() {
    SceneDirector* director = SceneDirector::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

Rect scaledRect(const Rect& r, float s) {
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

}  // namespace

// ---- Factories ----

Sprite* Sprite::create() {
    return createAutoreleased(new (std::nothrow) Sprite(), [](Sprite* sprite) { return sprite->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* sprite) { return sprite->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* sprite) { return sprite->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createAutoreleased(new (std::nothrow) Sprite(), [&](Sprite* sprite) {
        return sprite->initWithTexture(texture, rect, rotated);
    });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite::createWithSpriteFrame: refused a null frame");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Sprite(),
                              [&](Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (!frame) {
        log("Sprite::createWithSpriteFrameName: no frame named \"%s\"", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // The frame and the texture are retained by their setters, so they are released here.
    // _batchNode and _textureAtlas are stored by setBatchNode without a retain and must not be
    // released.
    if (_spriteFrame) _spriteFrame->release();
    _spriteFrame = nullptr;
    if (_texture) _texture->release();
    _texture = nullptr;
}

std::string Sprite::getDescription() const {
    // A batched sprite draws from the atlas, so the atlas texture is the one reported; 0 stands
    // for no texture.
    const Texture2D* texture = (_batchNode && _textureAtlas) ? _textureAtlas->getTexture() : _texture;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag,
                               texture ? static_cast<int>(texture->getName()) : 0);
}

// ---- Initialisers ----

bool Sprite::init() {
    // Null is accepted on this path, unlike in the one-argument initWithTexture: setTexture puts
    // the shared white texture in its place, and the rectangle stays empty until one is set.
    return initWithTexture(nullptr, Rect::ZERO, false);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) {
        log("Sprite::initWithTexture: refused a null texture");
        return false;
    }
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// The other initialisers come down to this one. _batchNode is cleared first because setTexture
// leaves _texture alone while a batch is set, and setTextureRect would then only mark the quad
// dirty instead of placing its corners. setTexture has to come before setTextureRect, which
// divides by the size of the texture to get the coordinates.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    _batchNode = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    _opacityModifyRGB = true;
    _blendFunc = BlendFunc::PREMULTIPLIED;
    _flippedX = _flippedY = false;

    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2::ZERO;

    _quad = TexturedQuad();
    // With a premultiplied texture setOpacityModifyRGB finds its flag already true and skips
    // updateColor, so the quad needs its starting colour from here.
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = Color4B::WHITE;

    setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);

    // setBatchNode(nullptr) has just cleared both flags, so the marks for the first update must be
    // set after it.
    _recursiveDirty = true;
    setDirty(true);
    return true;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(info.filename) : nullptr;
    if (!texture) {
        log("Sprite::initWithPolygon: cannot load the texture \"%s\"", info.filename.c_str());
        return false;
    }
    if (!initWithTexture(texture)) return false;
    // The mesh is assigned after initWithTexture because setTextureRect, called in there, makes
    // _polyInfo describe the plain quad and would replace the mesh.
    _polyInfo = info;
    const float scale = contentScale();
    // The rectangle is in pixels and the content size in points: at a scale factor of 2, a width
    // of 200 pixels becomes 100 points.
    setContentSize(Size(info.rect.size.width / scale, info.rect.size.height / scale));
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite::initWithSpriteFrame: refused a null frame");
        return false;
    }
    // This gives the sprite its base state with the bare rectangle. setSpriteFrame must follow,
    // since it brings the offset, rotation and untrimmed size, which initWithTexture is not given.
    const bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (!frame) {
        log("Sprite::initWithSpriteFrameName: no frame named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        log("Sprite::initWithFile: cannot load \"%s\"", filename.c_str());
        return false;
    }
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height), false);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        log("Sprite::initWithFile: cannot load \"%s\"", filename.c_str());
        return false;
    }
    return initWithTexture(texture, rect, false);
}

// ---- Texture ----

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // After a failed load null is passed on, which brings in the white texture, and the rectangle
    // below keeps its default value.
    setTexture(texture);
    Rect rect;
    if (texture) {
        const Size size = texture->getContentSize();
        rect.size = size;
    }
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        if (TextureCache* cache = textureCache()) {
            // The white texture is made on first need and stored in the cache under this key, so
            // later sprites without a texture share it. Its 2 by 2 pixels of four bytes each fill
            // the 16-byte array.
            texture = cache->findTexture(kWhiteTextureKey);
            if (!texture) {
                auto* image = new (std::nothrow) Image();
                if (image) {
                    unsigned char white[16];
                    for (unsigned char& byte : white) byte = 0xFF;
                    if (image->initWithPixels(white, sizeof(white), 2, 2, 8, false)) {
                        texture = cache->addImage(image, kWhiteTextureKey);
                    }
                    // Reached whether or not the pixels were accepted, so the reference gained by
                    // new is given back on both paths.
                    image->release();
                }
            }
        }
    }
    // While the sprite is batched its own texture is left as it is, because setTextureCoords then
    // measures against the atlas texture. Otherwise the new texture is retained before the old one
    // is released, and the blend function is chosen again to suit the new pixels.
    if (!_batchNode && _texture != texture) {
        if (texture) texture->retain();
        if (_texture) _texture->release();
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::updateBlendFunc() {
    // Premultiplied pixels already have their colour scaled by alpha, so the vertex colour has to
    // be scaled by the opacity too. With straight alpha the blending does that multiplication. A
    // null texture takes the straight branch.
    if (_texture && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::STRAIGHT;
        setOpacityModifyRGB(false);
    }
}

// ---- Rectangle and coordinates ----

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// Sets size, rectangle, texture coordinates and offset together, as each depends on the others.
// untrimmedSize is the full size of the picture before its empty border was cut away, while rect
// covers only the part kept in the texture. The flip flags are read here, so calling this again
// with the same values is enough to apply a changed flip.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    // Turns an offset between centres into the position of the lower left corner. For a 60 by 40
    // rectangle in a 100 by 100 sprite with offset (5, -10), x is 5 + 20 = 25 and y is -10 + 30 =
    // 20. Flipped horizontally, x becomes -5 + 20 = 15.
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // Corners in a batch depend on the transform and wait for updateTransform. Without a batch
    // they stay in the sprite's own space and can be set at once.
    if (_batchNode) {
        setDirty(true);
    } else {
        setQuadPositions();
    }
    // From here on the sprite shows its quad, and a mesh it had is replaced. Code that wants a
    // mesh must assign _polyInfo after this call.
    _polyInfo.setQuad(&_quad);
}

// Places the corners without applying a transform; draw hands the transform over with the command
// instead.
void Sprite::setQuadPositions() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0.0f);
    _quad.br.vertices = Vec3(x2, y1, 0.0f);
    _quad.tl.vertices = Vec3(x1, y2, 0.0f);
    _quad.tr.vertices = Vec3(x2, y2, 0.0f);
}

void Sprite::setTextureCoords(const Rect& pointRect) {
    const Rect rect = scaledRect(pointRect, contentScale());
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture;
    // Without a usable texture there is nothing to divide by, so the quad keeps the coordinates it
    // had.
    if (!texture) return;
    const float atlasWidth = static_cast<float>(texture->getPixelWidth());
    const float atlasHeight = static_cast<float>(texture->getPixelHeight());
    if (atlasWidth <= 0.0f || atlasHeight <= 0.0f) return;

    // Take a 30 by 40 rectangle at (10, 20) in a 100 by 200 texture, at scale factor 1. Unrotated,
    // right is 40 / 100 = 0.4 and bottom is 60 / 200 = 0.3. Rotated, the sizes trade places: right
    // is 50 / 100 = 0.5 and bottom is 50 / 200 = 0.25.
    if (_rectRotated) {
        // Stored turned by 90 degrees: width and height trade places in the texture only.
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // In the turned picture the sprite's horizontal axis runs along the vertical axis of the
        // texture, so a horizontal flip swaps top and bottom.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Texture rows are counted from the top while the sprite's y grows upwards, so unflipped
        // lower corners take the larger vertical coordinate.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

// ---- Frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (!frame) {
        log("Sprite::setSpriteFrame: no frame named \"%s\"", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        log("Sprite::setSpriteFrame: refused a null frame");
        return;
    }
    // Setting the same frame again skips the reference counting, yet everything below is still
    // applied, so rectangle, offset and mesh return to the frame's values.
    if (spriteFrame != _spriteFrame) {
        spriteFrame->retain();
        if (_spriteFrame) _spriteFrame->release();
        _spriteFrame = spriteFrame;
    }
    // Offset and texture must be in place before setTextureRect: it reads the offset to position
    // the rectangle and the texture to work out the coordinates.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();

    Texture2D* texture = spriteFrame->getTexture();
    if (texture != _texture) setTexture(texture);

    _rectRotated = spriteFrame->isRotated();
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getUntrimmedSize());

    // setTextureRect has just switched _polyInfo to the quad, so the frame's mesh can only go in
    // after it. The mirroring below also needs the content size which that call has set.
    if (spriteFrame->hasPolygonInfo()) {
        _polyInfo = spriteFrame->getPolygonInfo();
        // The mesh comes white; it takes the sprite's colour and flips like the quad did.
        if (_flippedX || _flippedY) {
            TexturedVertex* verts = _polyInfo.triangles.verts;
            for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
                if (_flippedX) verts[i].vertices.x = _contentSize.width - verts[i].vertices.x;
                if (_flippedY) verts[i].vertices.y = _contentSize.height - verts[i].vertices.y;
            }
        }
        updateColor();
    }
}

// Compares by value, so a different frame object with the same rectangle, texture name and offset
// counts as displayed. A missing texture is treated as name 0 on both sides.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    const Texture2D* frameTexture = frame->getTexture();
    const GLuint frameName = frameTexture ? frameTexture->getName() : 0;
    const GLuint ownName = _texture ? _texture->getName() : 0;
    const Vec2& offset = frame->getOffset();
    constexpr float kTolerance = 1.1920929e-7f;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           std::fabs(offset.x - _unflippedOffsetPositionFromCenter.x) <= kTolerance &&
           std::fabs(offset.y - _unflippedOffsetPositionFromCenter.y) <= kTolerance;
}

// Returns the retained frame when there is one. Otherwise a frame is built from the sprite's
// present state, with rectangle, offset and size converted from points to pixels: 50 points become
// 100 pixels at a scale factor of 2.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (_spriteFrame) return _spriteFrame;
    const float scale = contentScale();
    return SpriteFrame::createWithTexture(_texture, scaledRect(_rect, scale), _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale,
                                          Size(_contentSize.width * scale, _contentSize.height * scale));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation \"%s\"", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Valid indexes run from 0 to one less than the number of frames: with 4 frames, index 4 is
    // refused and the sprite keeps what it shows.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: animation \"%s\" has no frame %zd",
            animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- Flipping ----

void Sprite::setFlippedX(bool flippedX) {
    // This return is needed for more than speed: mirroring a mesh is relative to its present
    // positions, so applying the same value twice would undo the flip.
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    applyFlip(true);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    applyFlip(false);
}

// Brings the picture in line with a flag that has just changed, so it must run once per change. In
// a mesh 100 wide, a vertex at x = 30 moves to 70, and the next flip brings it back to 30. The
// quad is instead worked out afresh from the flags.
void Sprite::applyFlip(bool horizontal) {
    if (_polyInfo.isVertsOwner) {
        // A mesh keeps its texture coordinates: its positions are mirrored.
        TexturedVertex* verts = _polyInfo.triangles.verts;
        for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
            if (horizontal) {
                verts[i].vertices.x = _contentSize.width - verts[i].vertices.x;
            } else {
                verts[i].vertices.y = _contentSize.height - verts[i].vertices.y;
            }
        }
        if (_textureAtlas) setDirty(true);
        return;
    }
    // A quad carries its flip in its texture coordinates and its offset, in both modes alike.
    setTextureRect(_rect, _rectRotated, _contentSize);
    if (_textureAtlas) setDirty(true);
}

// ---- Colour ----

void Sprite::updateColor() {
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
    TexturedVertex* verts = _polyInfo.triangles.verts;
    // For a plain quad these vertices are the corners of _quad, attached by setQuad. A mesh with
    // vertices of its own leaves _quad untouched, so the quad is coloured separately below.
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) verts[i].colors = color;
    if (_polyInfo.isVertsOwner) {
        _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = color;
    }

    if (_batchNode) {
        // A sprite that has a place in the atlas sends its new colour at once. With index -1 it
        // has none yet, so it is marked and updateTransform writes the quad later.
        if (_atlasIndex != -1) {
            writeQuadToAtlas();
        } else {
            setDirty(true);
        }
    }
}

// Copies the quad into the sprite's place in the atlas. The index has to lie from 0 to capacity -
// 1, so with a capacity of 30 index 30 is refused. The result is false when there is no atlas or
// the index is out of range.
bool Sprite::writeQuadToAtlas() {
    if (!_textureAtlas) return false;
    if (_atlasIndex < 0 || _atlasIndex >= _textureAtlas->getCapacity()) {
        log("Sprite::writeQuadToAtlas: atlas index %zd is outside the atlas (capacity %zd); quad not written",
            _atlasIndex, _textureAtlas->getCapacity());
        return false;
    }
    return _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    updateColor();
}

// ---- Dirty marking ----

void Sprite::markDirtyAfterGeometryChange() {
    // A set flag means that the sprites below were marked already, so several setters in a row
    // walk the children once. updateTransform clears the flag, and the next change then marks them
    // again.
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    // The children are marked because their corners in the batch are built from this sprite's
    // transform. A child that is no sprite is passed over, together with what lies below it.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirtyAfterGeometryChange();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyAfterGeometryChange();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyAfterGeometryChange();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyAfterGeometryChange();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyAfterGeometryChange();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyAfterGeometryChange();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyAfterGeometryChange();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyAfterGeometryChange();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyAfterGeometryChange();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyAfterGeometryChange();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // Visibility counts as geometry here: updateTransform hides a batched sprite by collapsing its
    // corners, and sprites below it must be updated to follow.
    markDirtyAfterGeometryChange();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyAfterGeometryChange();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyAfterGeometryChange();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyAfterGeometryChange();
}

void Sprite::setIgnoreAnchorPointForPosition(bool ignore) {
    Node::setIgnoreAnchorPointForPosition(ignore);
}

// ---- Batch membership and transform ----

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    if (spriteBatchNode) {
        // The identity is a starting value; updateTransform puts the real transform in its place
        // once the sprite is dirty.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = spriteBatchNode->getTextureAtlas();
    } else {
        _atlasIndex = -1;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        // The corners may still hold positions in the space of the batch that was left. They are
        // set again in the sprite's own space, which is what draw expects.
        setQuadPositions();
    }
}

// Moves the four corners into batch space: each is x times the first matrix column plus y times
// the second plus the translation. With a pure translation of (100, 50), a 20 by 10 rectangle at
// offset (0, 0) runs from (100, 50) to (120, 60). Depth is taken from _positionZ and not from the
// matrix.
void Sprite::setQuadCorners(const Mat4& transform) {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    const float* m = transform.m;
    const float z = _positionZ;
#if defined(__SSE__) && !defined(EMBER_NO_SIMD)
    // x and y of a corner side by side, summed in the order of the plain road below (same bits).
    const __m128 c0 = _mm_loadu_ps(m);
    // The matrix is stored column by column and read with loads that need no alignment. The third
    // column is left out, since the corners have no depth of their own.
    const __m128 c1 = _mm_loadu_ps(m + 4);
    const __m128 c3 = _mm_loadu_ps(m + 12);
    const __m128 left = _mm_mul_ps(c0, _mm_set1_ps(x1));
    const __m128 right = _mm_mul_ps(c0, _mm_set1_ps(x2));
    const __m128 bottom = _mm_mul_ps(c1, _mm_set1_ps(y1));
    const __m128 top = _mm_mul_ps(c1, _mm_set1_ps(y2));
    auto put = [z](Vec3& v, __m128 corner) {
        // Only the two low lanes, x and y, are stored; a full four-lane store would run past the
        // three floats of the vertex.
        _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), corner);
        v.z = z;
    };
    put(_quad.bl.vertices, _mm_add_ps(_mm_add_ps(left, bottom), c3));
    put(_quad.br.vertices, _mm_add_ps(_mm_add_ps(right, bottom), c3));
    put(_quad.tr.vertices, _mm_add_ps(_mm_add_ps(right, top), c3));
    put(_quad.tl.vertices, _mm_add_ps(_mm_add_ps(left, top), c3));
#else
    _quad.bl.vertices = Vec3(x1 * m[0] + y1 * m[4] + m[12], x1 * m[1] + y1 * m[5] + m[13], z);
    _quad.br.vertices = Vec3(x2 * m[0] + y1 * m[4] + m[12], x2 * m[1] + y1 * m[5] + m[13], z);
    _quad.tr.vertices = Vec3(x2 * m[0] + y2 * m[4] + m[12], x2 * m[1] + y2 * m[5] + m[13], z);
    _quad.tl.vertices = Vec3(x1 * m[0] + y2 * m[4] + m[12], x1 * m[1] + y2 * m[5] + m[13], z);
#endif
}

void Sprite::updateTransform() {
    if (isDirty()) {
        Sprite* parentSprite = nullptr;
        // The batch node itself is not a parent sprite: children directly below it use their own
        // transform as the transform to the batch.
        if (_parent && _parent != _batchNode) parentSprite = dynamic_cast<Sprite*>(_parent);
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            // The quad keeps its place in the atlas, so it is hidden by putting all corners on one
            // point, where it covers no pixels. _shouldBeHidden hands this state on to child
            // sprites.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3::ZERO;
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (!parentSprite) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                // The parent's transform must be up to date before this product is taken, so
                // parents have to be updated before their children. With translations only, (100,
                // 0) for the parent and (10, 5) for the child give (110, 5).
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }

            setQuadCorners(_transformToBatch);
        }
        if (_textureAtlas) writeQuadToAtlas();
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- Children ----

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    // The batch is asked first, so a child it turns down is not added to the node tree either.
    if (!prepareChildForBatch(child)) return;
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!prepareChildForBatch(child)) return;
    Node::addChild(child, localZOrder, name);
}

// Enters the child in the batch before addChild puts it in the node tree. True tells addChild to
// go on to Node, which includes the children that Node will turn down itself: they must not reach
// the batch first.
bool Sprite::prepareChildForBatch(Node* child) {
    // Node refuses the null child, one with a parent, and this sprite or one above it.
    if (!_batchNode || refusesChild(child)) return true;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite::addChild: a batched sprite takes only sprite children; refused %s",
            child->getDescription().c_str());
        return false;
    }
    // The quads of a batch are drawn with the one atlas texture, so a child's coordinates are only
    // meaningful if it uses that texture. A child without a texture is let through.
    if (sprite->getTexture() && _textureAtlas && sprite->getTexture() != _textureAtlas->getTexture()) {
        log("Sprite::addChild: %s has another texture than the batch; refused",
            child->getDescription().c_str());
        return false;
    }
    if (!_batchNode->appendChild(sprite)) return false;
    if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    return true;
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    // When the flag is already set, a new sort is pending and the batch need not be told again;
    // only the new order is passed to Node.
    if (_batchNode && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The sprite leaves the atlas before Node lets go of it, as that may drop the last reference.
    // The parent check keeps a sprite from elsewhere in the tree in its place in the atlas.
    if (_batchNode && child && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    // The atlas is cleared of the children while _children still lists them; after the call to
    // Node they could no longer be found here.
    if (_batchNode) {
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_batchNode) {
        // In a batch the order of the whole subtree decides the order of the quads, so sorting
        // continues downwards. A child sprite with a clear flag returns at once.
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // The flag goes up to each sprite between here and the batch node, because sortAllChildren
    // stops at a clear flag and would otherwise not get down to this sprite.
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->_reorderChildDirty = true;
    }
}

// ---- Drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNode || !renderer) return;
    const Camera* visiting = Camera::getVisitingCamera();
    // The last visibility result is used again only for the default camera, and only if neither
    // the sprite's transform nor the camera's view projection has changed. With another camera, or
    // none, the test is repeated.
    const bool reuse = visiting && visiting == Camera::getDefaultCamera() &&
                       !(flags & FLAGS_TRANSFORM_DIRTY) && !visiting->isViewProjectionUpdated();
    if (!reuse) _insideBounds = renderer->isVisibleOnScreen(transform, _contentSize);
    if (!_insideBounds) return;
    // The node's own model-view stays as it is until the frame is drawn: no copy of it.
    _trianglesCommand.init(_globalZOrder, _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc,
                           _polyInfo.triangles, transform, flags, &transform == &getModelViewTransform());
    _trianglesCommand.setOpaqueCore(_texture ? _texture->getOpaqueCore() : nullptr);
    // The renderer is handed the address of the command, so the command is a member and not a
    // local that would end with this call.
    renderer->addQuadCommand(&_trianglesCommand);
}

}  // namespace ember
