#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <string>
#include <unordered_map>

#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/renderer/FontDefinition.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/PixelFormat.h"

namespace ember {

class GLProgram;
class SpriteFrame;

// One GL 2-D texture: uploads decoded pixels (one or several mip levels, raw or compressed) with the
// format, type and alignment its pixel format needs, converting an image's pixels in software first when
// another format is asked for. Carries the size, filtering, premultiplied-alpha flag, default program
// and the nine-patch cap insets of its picture. Main thread only (GL calls).
class Texture2D : public Ref {
public:
    using PixelFormat = ember::PixelFormat;
    using PixelFormatInfo = ember::PixelFormatInfo;
    using PixelFormatInfoMap = ember::PixelFormatInfoMap;
    // One level of an upload: its bytes and their length.
    using MipmapInfo = Image::MipmapLevel;

    // The 13 formats a texture can be made from, with their GL parameters.
    static const PixelFormatInfoMap& getPixelFormatTable();

    // The format initWithImage converts to when none is asked for; AUTO (the image's own) at start.
    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat getDefaultPixelFormat();

    // Converts `dataLen` bytes of pixels in format `from` to format `to`. Gives the format actually
    // produced: `from` itself, with *outData = data, when `to` is AUTO or `from`, or when no converter
    // exists for the pair; else `to`, with *outData a new malloc'd buffer of *outDataLen bytes that the
    // caller frees. The pixel count is dataLen divided by the source's bytes per pixel.
    static PixelFormat convertPixels(const unsigned char* data, ssize_t dataLen, PixelFormat from,
                                     PixelFormat to, unsigned char** outData, ssize_t* outDataLen);

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // Uploads `count` levels, level i being (w >> i) x (h >> i) pixels (at least 1 x 1). False when the
    // format cannot become a texture here or GL refuses a level; the texture then keeps its previous
    // size and format.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int count, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // One level of `dataLen` bytes; the content size is not used.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);
    // In the default pixel format.
    bool initWithImage(Image* image);
    // Converts to `format` (AUTO or NONE: the image's own format) unless the image holds mip levels or
    // compressed data, which go up as they are. False, with nothing uploaded, for a missing image or
    // one larger than the GPU takes, and false when the upload fails.
    bool initWithImage(Image* image, PixelFormat format);
    // The text drawn by the platform's system-font renderer with the definition in points (scaled
    // here to pixels, shadow left out), converted to the default pixel format unless that is AUTO or
    // RGBA8888. False for null or empty text, a vertical alignment out of range, no renderer or
    // nothing drawn.
    bool initWithText(const char* text, const FontDefinition& definition);

    // Replaces a rectangle of level 0 with pixels in the texture's format. False without a GL name.
    bool updateRegion(const void* data, int x, int y, int width, int height);

    // Nearest (or linear) sampling for minification and magnification; only the change reaches GL.
    void setNearestFiltering();
    void setLinearFiltering();

    int getPixelWidth() const { return _pixelsWide; }
    int getPixelHeight() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The size in points: pixels divided by the content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // A centred rectangle of fully opaque texels, inset by one texel so that linear filtering keeps
    // alpha at 1 inside it, in texture coordinates (0 to 1); null when the image had none worth
    // having or was not 8-bit RGBA, and for mipmapped textures (smaller levels mix in the edge).
    const Rect* getOpaqueCore() const { return _hasOpaqueCore && !_hasMipmaps ? &_opaqueCore : nullptr; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntialiased() const { return _antialiasEnabled; }
    // 0 for AUTO and NONE.
    unsigned int getBitsPerPixel() const;

    GLProgram* getGLProgram() const { return _shaderProgram; }
    // Retains the new program, then releases the old one.
    void setGLProgram(GLProgram* program);

    // Nine-patch cap insets: a null frame sets those of the whole texture, a frame those of that frame
    // of a sprite sheet.
    void setCapInsetsForFrame(SpriteFrame* frame, const Rect& capInsets);
    // The recorded insets (null frame: those of the whole texture), or a zero rectangle.
    Rect getCapInsetsForFrame(SpriteFrame* frame) const;

private:
    struct NinePatchInfo {
        Rect capInsetSize;
        std::unordered_map<SpriteFrame*, Rect> capInsetMap;
    };

    void applyFiltering(bool antialias);
    void findOpaqueCore(const Image* image);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasOpaqueCore = false;
    Rect _opaqueCore;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
    NinePatchInfo* _ninePatchInfo = nullptr;
};

}  // namespace ember
