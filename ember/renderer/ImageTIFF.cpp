#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"

namespace ember {

namespace {

using imagereaders::TiffMemorySource;

tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t count) {
    TiffMemorySource* source = static_cast<TiffMemorySource*>(handle);
    if (count <= 0 || source->offset >= source->size) return 0;
    uint64_t n = static_cast<uint64_t>(count);
    if (n > source->size - source->offset) n = source->size - source->offset;
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(n));
    source->offset += n;
    return static_cast<tsize_t>(n);
}

tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) {
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    return imagereaders::tiffMemorySeek(static_cast<TiffMemorySource*>(handle), offset, whence);
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffMemorySource*>(handle)->size;
}

int tiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, tdata_t, toff_t) {}

int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    TiffMemorySource* source = static_cast<TiffMemorySource*>(user);
    char message[200];
    std::vsnprintf(message, sizeof message, format, args);
    std::snprintf(source->error, sizeof source->error, "%s%s%s", module ? module : "", module ? ": " : "",
                  message);
    return 1;  // handled: nothing goes to the process-wide handler
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Messages libtiff reports before a handle exists go to the process-wide handlers, which print to
// standard error. Silence them once.
void silenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// Orientations 5 to 8 store the upright picture's columns as rows; libtiff's reader only flips them.
bool storesColumnsAsRows(uint16_t orientation) {
    return orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
}

// Reads the pixels as RGBA words, top row first, into `raster` of width x height words. Orientations
// 1 to 4 come out upright; 5 to 8 come out as stored, to be turned by turnUpright. Stops at the first
// damaged strip or tile, so that a cut file fails instead of coming out partly blank.
bool readRGBA(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster) {
    char message[1024] = "";
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message)) {
        TIFFErrorExtR(tif, TIFFFileName(tif), "%s", message);
        return false;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    if (storesColumnsAsRows(image.orientation)) image.orientation = ORIENTATION_TOPLEFT;
    const int read = TIFFRGBAImageGet(&image, raster, width, height);
    TIFFRGBAImageEnd(&image);
    return read != 0;
}

// The stored pixels of an orientation 5 to 8 (width x height, top row first) turned upright into
// `upright` (height x width): stored row r is the upright column x = r, counted from the right for
// 6 and 7; stored column c is the upright row y = c, counted from the bottom for 7 and 8.
void turnUpright(const uint32_t* stored, uint32_t width, uint32_t height, uint16_t orientation,
                 uint32_t* upright) {
    const bool fromRight = orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
    const bool fromBottom = orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    for (uint32_t y = 0; y < width; ++y) {
        const uint32_t c = fromBottom ? width - 1 - y : y;
        for (uint32_t x = 0; x < height; ++x) {
            const uint32_t r = fromRight ? height - 1 - x : x;
            upright[static_cast<size_t>(y) * height + x] = stored[static_cast<size_t>(r) * width + c];
        }
    }
}

}  // namespace

namespace imagereaders {

uint64_t tiffMemorySeek(TiffMemorySource* source, uint64_t offset, int whence) {
    const int64_t delta = static_cast<int64_t>(offset);
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(source->offset);
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(source->size);
    } else if (delta < 0) {
        return static_cast<uint64_t>(-1);
    }
    if (delta < 0 ? base + delta < 0 : delta > INT64_MAX - base) return static_cast<uint64_t>(-1);
    source->offset = static_cast<uint64_t>(base + delta);
    return source->offset;
}

}  // namespace imagereaders

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    silenceGlobalHandlers();
    TiffMemorySource source{};
    source.data = data;
    source.size = static_cast<uint64_t>(dataLen);

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return fail("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &source);
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return fail("TIFF error: %s", source.error[0] ? source.error : "cannot open");

    uint32_t width = 0, height = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!checkSize(width, height)) {
        TIFFClose(tif);
        return false;
    }
    const bool turned = storesColumnsAsRows(orientation);
    const size_t size = static_cast<size_t>(width) * height * 4;
    imagereaders::MallocPtr pixels = imagereaders::allocate(size);
    imagereaders::MallocPtr stored = turned ? imagereaders::allocate(size) : nullptr;
    if (!pixels || (turned && !stored)) {
        TIFFClose(tif);
        return fail("out of memory");
    }
    // libtiff hands back premultiplied colour, one 32-bit word per pixel with red in the low byte.
    uint32_t* upright = reinterpret_cast<uint32_t*>(pixels.get());
    const bool read =
        readRGBA(tif, width, height, turned ? reinterpret_cast<uint32_t*>(stored.get()) : upright);
    TIFFClose(tif);
    if (!read) return fail("TIFF error: %s", source.error[0] ? source.error : "cannot read the pixels");
    if (turned) {
        turnUpright(reinterpret_cast<const uint32_t*>(stored.get()), width, height, orientation, upright);
        std::swap(width, height);
    }

    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(size);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

}  // namespace ember
