#pragma once

#include <cstdint>
#include <map>

namespace ember {

// Pixel layouts of decoded pictures and textures. Texture2D::PixelFormat is this type.
// AUTO means "the picture's own format" wherever a format is requested.
enum class PixelFormat : int32_t {
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    NONE = -1,
};

// How a format goes to GL. GL enums are kept as plain integers so that this header needs no GL
// headers; -1 stands for "not used" (compressed formats have no format or type).
struct PixelFormatInfo {
    uint32_t internalFormat;
    int32_t format;
    int32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

// The 13 formats a texture can be made from (BGRA8888 to PVRTC2A), built once; read-only after.
const PixelFormatInfoMap& pixelFormatTable();
// The row of a format, or null for a format outside the table (AUTO, NONE, ETC, S3TC, ATC).
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace ember
