/*
 * Describes a piece of a texture, with its rectangle, offset and untrimmed size stored in both
 * points and pixels. Each setter takes one unit and derives the other from the content scale
 * factor of that moment, so the pairs agree. The texture is either held directly or looked up by
 * filename when asked for, and a held one wins.
 */
#include "ember/scene/SpriteFrame.h"

#include <new>

#include "ember/core/StringUtils.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// Read at each conversion and also used as a divisor, so it must not be zero. Values already
// stored do not follow a later change of the factor.
float contentScale() {
    return RenderEnvironment::get()->getContentScaleFactor();
}

Rect scaled(const Rect& r, float s) {
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Size scaled(const Size& size, float s) {
    return Size(size.width * s, size.height * s);
}

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& textureFilename, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    // The rectangle comes in points: at a factor of 2, (10, 20, 30, 40) becomes (20, 40, 60, 80).
    // Zero offset and an untrimmed size equal to the rectangle's mean that nothing was trimmed.
    const Rect inPixels = scaled(rect, contentScale());
    frame->initWithTextureFilename(textureFilename, inPixels, false, Vec2::ZERO, inPixels.size);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) return nullptr;
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
    _texture = nullptr;
}

std::string SpriteFrame::getDescription() const {
    return StringUtils::format("<SpriteFrame | Rect = (%g, %g, %g, %g), Rotated = %d>",
                               _rectInPixels.origin.x, _rectInPixels.origin.y, _rectInPixels.size.width,
                               _rectInPixels.size.height, _rotated ? 1 : 0);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setRectInPixels(rectInPixels);
    setOffsetInPixels(offsetInPixels);
    setUntrimmedSizeInPixels(untrimmedSizeInPixels);
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    // A texture held from before would hide the filename from getTexture. Nothing is loaded here,
    // so true does not mean that the file exists.
    setTexture(nullptr);
    _textureFilename = filename;
    setRectInPixels(rectInPixels);
    setOffsetInPixels(offsetInPixels);
    setUntrimmedSizeInPixels(untrimmedSizeInPixels);
    _rotated = rotated;
    return true;
}

Texture2D* SpriteFrame::getTexture() const {
    if (_texture) return _texture;
    if (_textureFilename.empty()) return nullptr;
    SceneDirector* director = SceneDirector::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    // The result is not stored or retained by the frame, so the next call asks the cache again.
    // Null also stands for a missing director or cache.
    return cache ? cache->addImage(_textureFilename) : nullptr;
}

// The frame owns one reference to its texture, which the destructor gives back. Setting null makes
// getTexture fall back to the filename.
void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = scaled(rect, contentScale());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    // At a factor of 2, a width of 64 pixels is kept as 32 points.
    _rect = scaled(rectInPixels, 1.0f / contentScale());
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    _offsetInPixels = offset * contentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / contentScale();
}

void SpriteFrame::setUntrimmedSize(const Size& size) {
    _untrimmedSize = size;
    _untrimmedSizeInPixels = scaled(size, contentScale());
}

void SpriteFrame::setUntrimmedSizeInPixels(const Size& sizeInPixels) {
    _untrimmedSizeInPixels = sizeInPixels;
    _untrimmedSize = scaled(sizeInPixels, 1.0f / contentScale());
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy) return nullptr;
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _untrimmedSizeInPixels);
    // Must follow the init call, which drops any held texture. The copy shares the texture and
    // holds its own reference.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

}  // namespace ember
