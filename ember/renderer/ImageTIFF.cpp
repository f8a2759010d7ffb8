#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!checkSize(width, height)) {
        TIFFClose(tif);
        return false;
    }
    const size_t size = static_cast<size_t>(width) * height * 4;
    imagereaders::MallocPtr pixels = imagereaders::allocate(size);
    if (!pixels) {
        TIFFClose(tif);
        return fail("out of memory");
    }
    // libtiff hands back premultiplied colour, one 32-bit word per pixel with red in the low byte.
    // It stops at the first damaged strip or tile, so that a cut file fails instead of coming out
    // partly blank.
    const int read = TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(pixels.get()),
                                               ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    if (!read) return fail("TIFF error: %s", source.error[0] ? source.error : "cannot read the pixels");

    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(size);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

}  // namespace ember
