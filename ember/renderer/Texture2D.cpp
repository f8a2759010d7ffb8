/*
 * Turns decoded pixels, an image or a string into a GL 2-D texture. Pixels may first pass through
 * convertPixels, where a reader for the source layout and a writer for the target are paired at
 * compile time around one struct of channel values. The initialisers end in initWithMipmaps, which
 * makes the GL name, sets the filtering, uploads the levels and then records the size and resets
 * the flags, so its callers set premultiplied alpha and the opaque core after it succeeds.
 * Uploading, updating and destroying a live texture need a current GL context.
 */
#include "ember/renderer/Texture2D.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "ember/core/Log.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/SystemFontRenderer.h"

namespace ember {

namespace {

// Read by initWithImage when no format is passed, and by initWithText. AUTO leaves the source
// format alone; a change affects later uploads, not textures that already exist.
PixelFormat g_defaultPixelFormat = PixelFormat::AUTO;

// ---- Pixel conversion ----

struct RGBA {
    // Channels hold 0 to 255 in a wider type, so the shifts and weighted sums below have room
    // before the writers cut them down to bytes or words.
    unsigned r, g, b, a;
};

// Weighted luma in integers: the weights add up to 1000 and the 500 rounds to nearest. Pure red
// gives (299 * 255 + 500) / 1000 = 76, and a gray v gives (1000 * v + 500) / 1000 = v.
inline unsigned intensity(const RGBA& c) {
    return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

// GL reads the packed 16-bit types as words in the machine's own byte order, so the word is copied
// whole; memcpy does that without casting the byte pointer to another type.
inline void store16(unsigned char* out, unsigned value) {
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(out, &word, sizeof word);
}

// Source layouts: reads one pixel as colour and alpha (gray sources give equal channels, so the
// intensity of a gray pixel is its own value).
struct ReadI8 {
    static constexpr int kBytes = 1;
    // The source has no alpha, so the pixel counts as fully opaque.
    static RGBA read(const unsigned char* p) { return {p[0], p[0], p[0], 255}; }
};
struct ReadAI88 {
    static constexpr int kBytes = 2;
    static RGBA read(const unsigned char* p) { return {p[0], p[0], p[0], p[1]}; }
};
struct ReadRGB888 {
    static constexpr int kBytes = 3;
    static RGBA read(const unsigned char* p) { return {p[0], p[1], p[2], 255}; }
};
struct ReadRGBA8888 {
    static constexpr int kBytes = 4;
    static RGBA read(const unsigned char* p) { return {p[0], p[1], p[2], p[3]}; }
};

// Target layouts; 16-bit ones are native words with red in the top bits.
struct WriteRGBA8888 {
    static constexpr int kBytes = 4;
    static void write(const RGBA& c, unsigned char* out) {
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
        out[3] = static_cast<unsigned char>(c.a);
    }
};
struct WriteRGB888 {
    static constexpr int kBytes = 3;
    static void write(const RGBA& c, unsigned char* out) {
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
    }
};
struct WriteRGB565 {
    static constexpr int kBytes = 2;
    static void write(const RGBA& c, unsigned char* out) {
        // Low bits are dropped, not rounded. For (255, 128, 0) the fields are 31, 32 and 0, which
        // makes the word 0xFC00.
        store16(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
};
struct WriteA8 {
    static constexpr int kBytes = 1;
    // Keeps alpha alone; the colour is lost, so this suits sources that carry a real alpha
    // channel.
    static void write(const RGBA& c, unsigned char* out) { out[0] = static_cast<unsigned char>(c.a); }
};
struct WriteI8 {
    static constexpr int kBytes = 1;
    static void write(const RGBA& c, unsigned char* out) {
        out[0] = static_cast<unsigned char>(intensity(c));
    }
};
struct WriteAI88 {
    static constexpr int kBytes = 2;
    static void write(const RGBA& c, unsigned char* out) {
        out[0] = static_cast<unsigned char>(intensity(c));
        out[1] = static_cast<unsigned char>(c.a);
    }
};
struct WriteRGBA4444 {
    static constexpr int kBytes = 2;
    static void write(const RGBA& c, unsigned char* out) {
        // The top four bits of each channel: (255, 128, 0, 255) becomes 0xF80F.
        store16(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};
struct WriteRGB5A1 {
    static constexpr int kBytes = 2;
    static void write(const RGBA& c, unsigned char* out) {
        // Alpha shrinks to its top bit: 128 and above turn opaque, 127 and below turn fully
        // transparent.
        store16(out, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
    }
};

// Runs one reader and one writer over tightly packed pixels. The result comes from malloc, so
// whoever receives it must release it with std::free.
template <class Read, class Write>
unsigned char* convertAll(const unsigned char* in, size_t pixels, size_t* outBytes) {
    *outBytes = pixels * Write::kBytes;
    // At least one byte is asked for because malloc(0) may return null, which would look like
    // running out of memory when there are simply no pixels.
    auto* out = static_cast<unsigned char*>(std::malloc(*outBytes ? *outBytes : 1));
    if (!out) return nullptr;
    unsigned char* o = out;
    for (size_t i = 0; i < pixels; ++i, in += Read::kBytes, o += Write::kBytes)
        Write::write(Read::read(in), o);
    return out;
}

// The converters a source family offers: null for a target it does not.
template <class Read>
unsigned char* convertFrom(PixelFormat to, const unsigned char* in, size_t pixels, size_t* outBytes,
                           bool offersA8, bool offersI8, bool offersRGB888, bool offersRGBA8888,
                           bool* offered) {
    *offered = true;
    // RGB565, AI88, RGBA4444 and RGB5A1 are open to all sources; the other four targets depend on
    // the flags. The offered flag separates the two meanings of a null result: false means there
    // is no such converter, true means the allocation failed.
    switch (to) {
        case PixelFormat::RGBA8888:
            if (offersRGBA8888) return convertAll<Read, WriteRGBA8888>(in, pixels, outBytes);
            break;
        case PixelFormat::RGB888:
            if (offersRGB888) return convertAll<Read, WriteRGB888>(in, pixels, outBytes);
            break;
        case PixelFormat::RGB565:
            return convertAll<Read, WriteRGB565>(in, pixels, outBytes);
        case PixelFormat::A8:
            if (offersA8) return convertAll<Read, WriteA8>(in, pixels, outBytes);
            break;
        case PixelFormat::I8:
            if (offersI8) return convertAll<Read, WriteI8>(in, pixels, outBytes);
            break;
        case PixelFormat::AI88:
            return convertAll<Read, WriteAI88>(in, pixels, outBytes);
        case PixelFormat::RGBA4444:
            return convertAll<Read, WriteRGBA4444>(in, pixels, outBytes);
        case PixelFormat::RGB5A1:
            return convertAll<Read, WriteRGB5A1>(in, pixels, outBytes);
        default:
            break;
    }
    *offered = false;
    return nullptr;
}

// Gives 0 for a format without an entry and, by the integer division, for one of fewer than 8 bits
// per pixel. Callers must test for 0 before dividing by it.
int bytesPerPixel(PixelFormat format) {
    const PixelFormatInfo* info = findPixelFormatInfo(format);
    return info ? info->bpp / 8 : 0;
}

// Unpack alignment of one uncompressed level: the largest of 8, 4, 2 that divides a row.
GLint unpackAlignment(int width, int bpp) {
    // Because the chosen alignment divides the row, GL expects no padding between rows. Five
    // RGBA8888 pixels take 20 bytes and give 4, two RGB888 pixels take 6 and give 2, three take 9
    // and give 1.
    const int64_t rowBytes = static_cast<int64_t>(width) * bpp / 8;
    if (rowBytes % 8 == 0) return 8;
    if (rowBytes % 4 == 0) return 4;
    if (rowBytes % 2 == 0) return 2;
    return 1;
}

// Bytes GL reads for one uncompressed level of width x height with the given row alignment.
int64_t levelBytes(int width, int height, int bpp, GLint alignment) {
    // The stride is the row rounded up to the alignment, and the last row is counted without its
    // padding. A 3 x 2 level at 24 bits with alignment 4 has rows of 9, a stride of 12 and needs
    // 12 + 9 = 21 bytes. The 64-bit type keeps the product from overflowing an int.
    const int64_t row = static_cast<int64_t>(width) * bpp / 8;
    const int64_t stride = (row + alignment - 1) / alignment * alignment;
    return stride * (height - 1) + row;
}

// A zero, negative or NaN scale counts as 1, so getContentSize can divide by the result.
float contentScaleFactor() {
    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    return scale > 0.0f ? scale : 1.0f;
}

}  // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatTable() {
    return pixelFormatTable();
}

void Texture2D::setDefaultPixelFormat(PixelFormat format) {
    g_defaultPixelFormat = format;
}

PixelFormat Texture2D::getDefaultPixelFormat() {
    return g_defaultPixelFormat;
}

PixelFormat Texture2D::convertPixels(const unsigned char* data, ssize_t dataLen, PixelFormat from,
                                     PixelFormat to, unsigned char** outData, ssize_t* outDataLen) {
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // The outputs already name the source, so this return and the later ones that give back the
    // source format leave the caller nothing to free. Callers tell the cases apart by comparing
    // the output pointer with the one they passed in.
    if (to == from || to == PixelFormat::AUTO || !data || dataLen <= 0) return from;

    // The division below drops an incomplete pixel at the end: 10 bytes of RGB888 are 3 pixels. An
    // unknown source format gives 0 pixels instead of a division by zero.
    const int sourceBytes = bytesPerPixel(from);
    const size_t pixels =
        sourceBytes > 0 ? static_cast<size_t>(dataLen) / static_cast<size_t>(sourceBytes) : 0;
    size_t bytes = 0;
    bool offered = false;
    unsigned char* converted = nullptr;
    // The four flags stand for A8, I8, RGB888 and RGBA8888 in that order. A source does not offer
    // its own format, since equal formats returned above, and the two sources without alpha do not
    // offer A8.
    switch (from) {
        case PixelFormat::I8:
            converted = convertFrom<ReadI8>(to, data, pixels, &bytes, false, false, true, true, &offered);
            break;
        case PixelFormat::AI88:
            converted = convertFrom<ReadAI88>(to, data, pixels, &bytes, true, true, true, true, &offered);
            break;
        case PixelFormat::RGB888:
            converted = convertFrom<ReadRGB888>(to, data, pixels, &bytes, false, true, false, true, &offered);
            break;
        case PixelFormat::RGBA8888:
            converted =
                convertFrom<ReadRGBA8888>(to, data, pixels, &bytes, true, true, true, false, &offered);
            break;
        default:
            break;
    }
    if (!offered) return from;
    // Running out of memory ends like a missing converter, with the source pixels still usable in
    // their own format, but it is logged.
    if (!converted) {
        log("Texture2D::convertPixels: out of memory converting %zu pixels; the pixels stay as they are",
            pixels);
        return from;
    }
    *outData = converted;
    *outDataLen = static_cast<ssize_t>(bytes);
    return to;
}

Texture2D::Texture2D() = default;

// Drops the reference setGLProgram took and deletes the GL name, which is why the GL context must
// still be current here.
Texture2D::~Texture2D() {
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = nullptr;
    delete _ninePatchInfo;
    _ninePatchInfo = nullptr;
    if (_name) GL::deleteTexture(_name);
    _name = 0;
}

std::string Texture2D::getDescription() const {
    char text[128];
    std::snprintf(text, sizeof text,
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
                  static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return text;
}

// Arguments are checked before any GL call, so a rejected size or format leaves an existing
// texture untouched. After that the order is name, sampling parameters, levels and last the fields
// that describe the picture.
bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int count, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (!mipmaps || count < 1 || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    // A driver may abort on a size beyond its limit rather than report an error.
    const int limit = maxDecodedImageSize();
    if (pixelsWide > limit || pixelsHigh > limit) {
        log("Texture2D::initWithMipmaps: %d x %d is larger than the GPU's %d x %d", pixelsWide, pixelsHigh,
            limit, limit);
        return false;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(pixelFormat);
    if (!info) return false;
    // This turns away a GPU with no compressed family at all. A format from a family this GPU
    // lacks passes here and is caught by the error check after its upload.
    if (info->compressed) {
        const GPUTextureSupport gpu = gpuTextureSupport();
        if (!gpu.pvrtc && !gpu.etc && !gpu.s3tc && !gpu.atitc) return false;
    }

    // One alignment has to suit all levels, and rows shrink from level to level: RGB888 rows of 4,
    // 2 and 1 pixels take 12, 6 and 3 bytes. A mip chain therefore uses 1.
    const GLint alignment = (count == 1 && !info->compressed) ? unpackAlignment(pixelsWide, info->bpp) : 1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // Initialising again replaces the GL texture, so other code must not hold on to the old name.
    if (_name) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // Relies on GL's numbering, where GL_LINEAR is GL_NEAREST + 1 and GL_LINEAR_MIPMAP_NEAREST is
    // GL_NEAREST_MIPMAP_NEAREST + 1. A mipmap filter on a single level would leave the texture
    // incomplete, hence the test on count.
    const GLint minFilter =
        (count == 1 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST) + (_antialiasEnabled ? 1 : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2.0 starts with GL_REPEAT, under which a texture whose sides are not powers of two
    // is incomplete and samples as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Reads off an error from the set-up or from earlier GL calls, so that it is not blamed on
    // level 0 below. It is logged and the upload goes on.
    const GLenum setupError = glGetError();
    if (setupError != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %s %d", setupError, __FILE__, "initWithMipmaps", __LINE__);
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        // A null address is accepted for uncompressed formats: glTexImage2D then reserves the
        // storage without filling it, and the length check is skipped.
        const unsigned char* bytes = mipmaps[i].address;
        const GLsizei length = mipmaps[i].len;
        // GL reads a whole level from the bytes whatever their length: a short one is refused here.
        if (!info->compressed && bytes && length < levelBytes(width, height, info->bpp, alignment)) {
            log("Texture2D::initWithMipmaps: level %d of %d x %d holds %d bytes, fewer than its pixels need",
                i, width, height, length);
            return false;
        }
        if (info->compressed) {
            // Here GL gets the length itself and raises an error if it does not match the format
            // and size, which the check below turns into a failure.
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, length, bytes);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height, 0,
                         static_cast<GLenum>(info->format), static_cast<GLenum>(info->type), bytes);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            log("Texture2D::initWithMipmaps: GL refused level %d (%d x %d) of pixel format %d with error "
                "0x%04X",
                i, width, height, static_cast<int>(pixelFormat), error);
            return false;
        }
        // Halves with truncation and stops at 1, as GL requires of a mip chain: 5 x 2 is followed
        // by 2 x 1 and then 1 x 1.
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
    }

    // Reached once all levels are in. The texture coordinates end at 1 because the picture fills
    // the whole texture.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Raw bytes do not say whether their colours are premultiplied or where they are opaque, so
    // both flags start over; initWithImage and initWithText set what they know afterwards.
    _hasPremultipliedAlpha = false;
    _hasOpaqueCore = false;
    _hasMipmaps = count > 1;
    GLProgramCache* programs = GLProgramCache::getInstance();
    // Replaces a program chosen before this call, so a custom one has to be set after
    // initialising.
    setGLProgram(programs ? programs->getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE) : nullptr);
    return true;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize) {
    (void)contentSize;
    // The length must fit the int of the level record. The const_cast further down exists because
    // that record holds a non-const pointer; the upload only reads from it.
    if (dataLen < 0 || dataLen > INT32_MAX) return false;
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, g_defaultPixelFormat);
}

// Takes one of three routes: a mip chain and compressed data go up in the image's own format,
// other pixels pass through convertPixels. The requested format matters on the last route alone.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) return false;
    const int limit = maxDecodedImageSize();
    if (image->getWidth() > limit || image->getHeight() > limit) {
        log("Texture2D::initWithImage: image \"%s\" of %d x %d is larger than the GPU's %d x %d",
            image->getFilePath().c_str(), image->getWidth(), image->getHeight(), limit, limit);
        return false;
    }
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) format = image->getRenderFormat();

    const PixelFormat imageFormat = image->getRenderFormat();
    bool uploaded = false;
    if (image->getNumberOfMipmaps() > 1) {
        uploaded = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), imageFormat,
                                   image->getWidth(), image->getHeight());
    } else if (image->isCompressed()) {
        uploaded = initWithData(image->getData(), image->getDataLen(), imageFormat, image->getWidth(),
                                image->getHeight(), Size::ZERO);
    } else {
        unsigned char* bytes = nullptr;
        ssize_t length = 0;
        const PixelFormat produced =
            convertPixels(image->getData(), image->getDataLen(), imageFormat, format, &bytes, &length);
        uploaded = initWithData(bytes, length, produced, image->getWidth(), image->getHeight(), Size::ZERO);
        // A different pointer means convertPixels allocated a buffer; the same pointer is the
        // image's own data and must not be freed here.
        if (bytes != image->getData()) std::free(bytes);
    }
    if (!uploaded) return false;
    // Has to follow the upload, because initWithMipmaps clears this flag and the opaque core.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    findOpaqueCore(image);
    return true;
}

// Grows a rectangle from the centre, a row or column at a time, while every texel it takes in is
// fully opaque; then takes one texel off each side.
void Texture2D::findOpaqueCore(const Image* image) {
    _hasOpaqueCore = false;
    const int width = image->getWidth(), height = image->getHeight();
    // The search reads alpha as the fourth byte of a pixel, so other layouts are left out. The
    // length test keeps those reads inside the data, and the size test ties the result to the
    // texture just uploaded.
    if (image->isCompressed() || image->getRenderFormat() != PixelFormat::RGBA8888 || width < 8 || height < 8 ||
        image->getDataLen() < static_cast<ssize_t>(width) * height * 4 || width != _pixelsWide ||
        height != _pixelsHigh)
        return;
    const unsigned char* data = image->getData();
    const auto opaque = [&](int x0, int y0, int x1, int y1) {  // [x0, x1) x [y0, y1)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (data[(static_cast<size_t>(y) * width + x) * 4 + 3] != 255) return false;
        return true;
    };
    // Starts with the 2 x 2 texels at the centre: a width of 10 gives columns 4 and 5. If one of
    // them is not opaque, there is no core.
    int x0 = width / 2 - 1, x1 = width / 2 + 1, y0 = height / 2 - 1, y1 = height / 2 + 1;
    if (!opaque(x0, y0, x1, y1)) return;
    // A pass tries to move each side out by one texel and tests just the new strip, since the
    // inside is already known to be opaque. The loop ends after a pass in which no side moved.
    for (bool grew = true; grew;) {
        grew = false;
        if (x0 > 0 && opaque(x0 - 1, y0, x0, y1)) --x0, grew = true;
        if (x1 < width && opaque(x1, y0, x1 + 1, y1)) ++x1, grew = true;
        if (y0 > 0 && opaque(x0, y0 - 1, x1, y0)) --y0, grew = true;
        if (y1 < height && opaque(x0, y1, x1, y1 + 1)) ++y1, grew = true;
    }
    // A start that could not grow shrinks to zero area here and is then dropped by the quarter
    // test.
    ++x0, ++y0, --x1, --y1;
    // Only a core of a quarter of the texture or more pays for its own draw.
    if ((x1 - x0) * (y1 - y0) * 4 < width * height) return;
    // Stored as fractions of the texture: texels 11 to 89 of 100 become an origin of 0.11 and a
    // width of 0.78.
    _opaqueCore = Rect(static_cast<float>(x0) / width, static_cast<float>(y0) / height,
                       static_cast<float>(x1 - x0) / width, static_cast<float>(y1 - y0) / height);
    _hasOpaqueCore = true;
}

namespace {

// The platform's alignment code: the horizontal nibble low, the vertical one high; 0 for a vertical
// alignment out of range.
unsigned char textAlignmentCode(const FontDefinition& definition) {
    // Top left is 0x11, bottom right 0x22 and centred both ways 0x33. Valid codes have two
    // non-zero nibbles, which frees 0 to mean failure. A horizontal value other than LEFT or
    // CENTER counts as right.
    unsigned vertical;
    switch (definition.verticalAlignment) {
        case TextVAlignment::TOP:
            vertical = 1;
            break;
        case TextVAlignment::BOTTOM:
            vertical = 2;
            break;
        case TextVAlignment::CENTER:
            vertical = 3;
            break;
        default:
            return 0;
    }
    const unsigned horizontal = definition.alignment == TextHAlignment::LEFT     ? 1
                                : definition.alignment == TextHAlignment::CENTER ? 3
                                                                                 : 2;
    return static_cast<unsigned char>((vertical << 4) | horizontal);
}

// Truncated and held in the int's range: a size that large names no font, and the platform says so.
int scaledFontSize(int size, float scale) {
    // Converting a float outside the int's range, or a NaN, is undefined in C++, so those cases
    // are settled before the cast. In range the fraction is cut: 13 * 1.5 = 19.5 gives 19.
    const float pixels = static_cast<float>(size) * scale;
    // 2^31: the first float past the int's range.
    constexpr float kPastRange = 2147483648.0f;
    if (std::isnan(pixels)) return 0;
    if (pixels >= kPastRange) return std::numeric_limits<int>::max();
    // The lower bound itself, -2^31, is exact as a float and fits an int, so it may go through the
    // cast.
    if (pixels < -kPastRange) return std::numeric_limits<int>::min();
    return static_cast<int>(pixels);
}

// Works on a copy, so the caller's definition stays in points. Font size, box and stroke must grow
// by the same factor or the text would no longer fit its box.
FontDefinition inPixels(const FontDefinition& definition, float scale) {
    FontDefinition scaled = definition;
    scaled.fontSize = scaledFontSize(definition.fontSize, scale);
    scaled.dimensions = Size(definition.dimensions.width * scale, definition.dimensions.height * scale);
    scaled.stroke.size = definition.stroke.size * scale;
    scaled.shadow.enabled = false;
    return scaled;
}

}  // namespace

bool Texture2D::initWithText(const char* text, const FontDefinition& definition) {
    if (!text || !*text) return false;
    const unsigned char alignment = textAlignmentCode(definition);
    if (!alignment) return false;
    const SystemFontRenderer renderer = getSystemFontRenderer();
    if (!renderer) {
        log("Texture2D::initWithText: no system-font renderer is installed");
        return false;
    }
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The bitmap has to live until the upload is over, because convertPixels may hand back a
    // pointer into it.
    const Data bitmap =
        renderer(text, inPixels(definition, contentScaleFactor()), alignment, &width, &height, &premultiplied);
    // The renderer must deliver exactly four bytes per pixel: 100 x 20 means 8000 bytes. Any other
    // length is refused, since the steps below treat the bytes as RGBA8888.
    if (bitmap.isNull() || width <= 0 || height <= 0 ||
        bitmap.getSize() != static_cast<ssize_t>(width) * height * 4) {
        return false;
    }

    unsigned char* bytes = nullptr;
    ssize_t length = 0;
    const PixelFormat produced = convertPixels(bitmap.getBytes(), bitmap.getSize(), PixelFormat::RGBA8888,
                                               g_defaultPixelFormat, &bytes, &length);
    const bool uploaded = initWithData(bytes, length, produced, width, height, Size::ZERO);
    if (bytes != bitmap.getBytes()) std::free(bytes);
    if (!uploaded) return false;
    // Set after the upload, which clears it.
    _hasPremultipliedAlpha = premultiplied;
    return true;
}

// The data must be in the format the texture ended up with, which a conversion may have changed
// from the image's. The rectangle must lie inside the texture, or GL raises GL_INVALID_VALUE and
// changes nothing.
bool Texture2D::updateRegion(const void* data, int x, int y, int width, int height) {
    if (!_name) return false;
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    if (!info || info->compressed) return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, static_cast<GLenum>(info->format),
                    static_cast<GLenum>(info->type), data);
    // The new texels may not be opaque.
    _hasOpaqueCore = false;
    return true;
}

// Without a GL name the choice is just remembered, and the next initWithMipmaps applies it. With
// mip levels the filter still picks the nearest level and antialias decides the sampling inside
// it.
void Texture2D::applyFiltering(bool antialias) {
    _antialiasEnabled = antialias;
    if (!_name) return;
    GL::bindTexture2D(_name);
    GLint minFilter;
    if (_hasMipmaps) {
        minFilter = antialias ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        minFilter = antialias ? GL_LINEAR : GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, antialias ? GL_LINEAR : GL_NEAREST);
}

void Texture2D::setNearestFiltering() {
    if (_antialiasEnabled) applyFiltering(false);
}

void Texture2D::setLinearFiltering() {
    if (!_antialiasEnabled) applyFiltering(true);
}

// Divides at the time of the call, so a changed scale factor shows at once: 100 pixels at scale 2
// are 50 points.
Size Texture2D::getContentSize() const {
    const float scale = contentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

unsigned int Texture2D::getBitsPerPixel() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    return info ? static_cast<unsigned int>(info->bpp) : 0;
}

// Passing the current program changes no reference count; null just drops the one held.
void Texture2D::setGLProgram(GLProgram* program) {
    if (program == _shaderProgram) return;
    if (program) program->retain();
    if (_shaderProgram) _shaderProgram->release();
    _shaderProgram = program;
}

// The record is made on first use, since many textures need none. A frame serves purely as a key
// here: it is neither retained nor read, and setting it again overwrites its insets.
void Texture2D::setCapInsetsForFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!_ninePatchInfo) {
        _ninePatchInfo = new (std::nothrow) NinePatchInfo();
        if (!_ninePatchInfo) return;
    }
    if (frame) {
        _ninePatchInfo->capInsetMap[frame] = capInsets;
    } else {
        _ninePatchInfo->capInsetSize = capInsets;
    }
}

// A frame without insets of its own gets the zero rectangle, not those of the whole texture.
Rect Texture2D::getCapInsetsForFrame(SpriteFrame* frame) const {
    if (!_ninePatchInfo) return Rect::ZERO;
    if (!frame) return _ninePatchInfo->capInsetSize;
    auto it = _ninePatchInfo->capInsetMap.find(frame);
    return it == _ninePatchInfo->capInsetMap.end() ? Rect::ZERO : it->second;
}

}  // namespace ember
