#pragma once

#include <string>

#include "ember/core/Clonable.h"
#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"
#include "ember/scene/PolygonInfo.h"

namespace ember {

class Texture2D;

// A rectangle of a texture, possibly stored rotated by 90 degrees, trimmed (an offset of its centre
// from the untrimmed centre and the untrimmed size) or cut into a mesh. Pixel values are kept with
// their point values: pixels divided by the content scale factor when the frame is made.
class SpriteFrame : public Ref, public Clonable {
public:
    // The rectangle is in points.
    static SpriteFrame* create(const std::string& textureFilename, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    ~SpriteFrame() override;

    virtual std::string getDescription() const;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    // The texture; without one, the texture cache's texture of the file name (not kept), or null.
    Texture2D* getTexture() const;
    // Retains the new texture, then releases the old one.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }
    void setTextureFilename(const std::string& filename) { _textureFilename = filename; }

    // The setters of a point value also set the pixel value, and the other way round.
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);
    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Size& getUntrimmedSize() const { return _untrimmedSize; }
    void setUntrimmedSize(const Size& size);
    const Size& getUntrimmedSizeInPixels() const { return _untrimmedSizeInPixels; }
    void setUntrimmedSizeInPixels(const Size& sizeInPixels);

    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    // Keeps a copy.
    void setPolygonInfo(const PolygonInfo& info) { _polygonInfo = info; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

    // A frame of the same texture and geometry, autoreleased; the mesh is not copied.
    SpriteFrame* clone() const override;

    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;

protected:
    SpriteFrame();

    Vec2 _offset;
    Size _untrimmedSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _untrimmedSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

}  // namespace ember
