/*
 * Turns encoded image bytes, or raw RGBA pixels, into a pixel buffer that the Image owns. Loading
 * a file resolves the path, reads the bytes and joins initWithData, which drops the old picture
 * and calls decode. decode unpacks an EMZ or gzip wrapper, finds the format by its signature and
 * hands over to the reader for it. Problems are reported through fail, whose text initWithData
 * logs. After a failed load the image is empty, holding neither the earlier picture nor a
 * half-read one.
 */
#include "ember/renderer/Image.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/core/Data.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/ZipUtils.h"
#include "ember/renderer/ETC.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/ImageReaders.h"
#include "ember/renderer/TGA.h"

namespace ember {

namespace imagereaders {
// One flag for the whole process, not one per image.
std::atomic<bool> g_pvrHaveAlphaPremultiplied{false};
}  // namespace imagereaders

using namespace imagereaders;

namespace {

// The length is tested before the compare, so nothing past the end is read: "WEBP" at offset 8
// needs at least 12 bytes.
bool startsWith(const unsigned char* data, ssize_t dataLen, ssize_t offset, const char* text) {
    const size_t n = std::strlen(text);
    return dataLen >= offset + static_cast<ssize_t>(n) && std::memcmp(data + offset, text, n) == 0;
}

}  // namespace

Image::Image() = default;

Image::~Image() {
    releasePixels();
}

void Image::releasePixels() {
    // With _unpack set, each mipmap level is an allocation of its own; otherwise _data is the one
    // block to free. This has to run before the resets below, which clear both the flag and the
    // level count.
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) std::free(_mipmaps[i].address);
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _fileType = Format::UNKNOWN;
    _renderFormat = PixelFormat::NONE;
    for (MipmapLevel& level : _mipmaps) level = MipmapLevel{};
    _numberOfMipmaps = 0;
    _hasPremultipliedAlpha = true;
}

// Stores the message and returns false, so a reader can write "return fail(...)". Text beyond 511
// characters is cut off.
bool Image::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    _failure = buffer;
    return false;
}

// Takes 64-bit values so that a large unsigned size from a header arrives as it is and does not
// turn negative. A side equal to the limit still passes.
bool Image::checkSize(int64_t width, int64_t height) {
    const int64_t limit = maxDecodedImageSize();
    if (width <= 0 || height <= 0) {
        return fail("invalid size %lld x %lld", static_cast<long long>(width),
                    static_cast<long long>(height));
    }
    if (width > limit || height > limit) {
        return fail("size %lld x %lld is above the largest texture size %lld", static_cast<long long>(width),
                    static_cast<long long>(height), static_cast<long long>(limit));
    }
    return true;
}

bool Image::initWithFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    _filePath = files ? files->fullPathForFilename(path) : std::string();
    if (_filePath.empty()) {
        releasePixels();
        log("Image::initWithFile: image \"%s\": file not found", path.c_str());
        return false;
    }
    return initWithFileOffMainThread(_filePath);
}

// Expects a path that is already resolved, since it goes straight to reading; initWithFile does
// the lookup beforehand.
bool Image::initWithFileOffMainThread(const std::string& fullPath) {
    _filePath = fullPath;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files ? files->getDataFromFile(_filePath) : Data();
    if (data.isNull()) {
        releasePixels();
        log("Image::initWithFileOffMainThread: image \"%s\": cannot read the file", _filePath.c_str());
        return false;
    }
    return initWithData(data.getBytes(), data.getSize());
}

bool Image::initWithData(const unsigned char* data, ssize_t dataLen) {
    releasePixels();
    _failure.clear();
    if (decode(data, dataLen)) return true;
    // A reader may have set fields or stored pixels before it failed, so everything is cleared
    // again.
    releasePixels();
    log("Image::initWithData: image \"%s\": %s", _filePath.empty() ? "(in memory)" : _filePath.c_str(),
        _failure.empty() ? "cannot decode" : _failure.c_str());
    return false;
}

bool Image::decode(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) return fail("no data");

    // Owns the unpacked bytes until decode returns. data points into them from then on, so this
    // must outlive the reader calls below.
    MallocPtr unpacked;
    if (ZipUtils::isEMZBuffer(data, dataLen)) {
        // Enciphered containers are deciphered in place: work on a copy.
        MallocPtr copy = allocate(static_cast<size_t>(dataLen));
        if (!copy) return fail("out of memory");
        std::memcpy(copy.get(), data, static_cast<size_t>(dataLen));
        unsigned char* out = nullptr;
        const ssize_t length = ZipUtils::inflateEMZBuffer(copy.get(), dataLen, &out);
        if (length <= 0 || !out) {
            // The unpacker may have set a buffer even though it reported failure; freeing null
            // does nothing.
            std::free(out);
            return fail("cannot unpack the EMZ container");
        }
        unpacked.reset(out);
        data = out;
        dataLen = length;
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unsigned char* out = nullptr;
        const ssize_t length = ZipUtils::inflateMemory(data, dataLen, &out);
        if (length <= 0 || !out) {
            std::free(out);
            return fail("cannot inflate the gzip data");
        }
        unpacked.reset(out);
        data = out;
        dataLen = length;
    }

    // Only one wrapper is removed: the unpacked bytes go straight to format detection and are not
    // tested for EMZ or gzip again.
    _fileType = detectFormat(data, dataLen);
    switch (_fileType) {
        case Format::PNG:
            return initWithPngData(data, dataLen);
        case Format::JPG:
            return initWithJpgData(data, dataLen);
        case Format::TIFF:
            return initWithTiffData(data, dataLen);
        case Format::WEBP:
            return initWithWebpData(data, dataLen);
        case Format::PVR:
            return initWithPVRData(data, dataLen);
        case Format::ETC:
            return initWithETCData(data, dataLen);
        case Format::S3TC:
            return initWithS3TCData(data, dataLen);
        case Format::ATITC:
            return initWithATITCData(data, dataLen);
        default: {
            // TGA has no signature at its start, so it is tried last, on anything not recognised.
            // That is why some of the messages below speak of an unknown format as well as of a
            // TGA.
            std::unique_ptr<TGAImage, FreeDeleter> tga(loadTGABuffer(data, dataLen));
            if (!tga) return fail("out of memory");
            if (tga->status == TGA_OK) return initWithTGAData(tga.get(), data);
            switch (tga->status) {
                case TGA_ERROR_READING_FILE:
                    return fail("TGA pixel data is truncated");
                case TGA_ERROR_INDEXED_COLOR:
                    return fail("indexed-colour TGA files are not supported");
                case TGA_ERROR_MEMORY:
                    return fail("unknown format (or a TGA with a truncated header, zero size or no memory)");
                default:
                    return fail("unknown format (or a TGA of unsupported type %d or depth %d)", tga->type,
                                tga->pixelDepth);
            }
        }
    }
}

// Looks only at signatures and a minimum length, so a match does not mean that the rest of the
// data is valid; the reader finds that out. TGA data comes back as UNKNOWN.
Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || dataLen <= 0) return Format::UNKNOWN;
    if (dataLen >= 9 && std::memcmp(data, kPNGSignature, 8) == 0) return Format::PNG;
    if (dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8) return Format::JPG;
    // The two byte orders of TIFF: "II" is little-endian and "MM" big-endian, each followed by the
    // number 42 in that order.
    if (dataLen >= 5 &&
        (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0)) {
        return Format::TIFF;
    }
    // RIFF is a general container, so the type at offset 8 must match too; bytes 4 to 7 hold a
    // size and are skipped.
    if (dataLen >= 13 && startsWith(data, dataLen, 0, "RIFF") && startsWith(data, dataLen, 8, "WEBP")) {
        return Format::WEBP;
    }
    // The older PVR header has its tag at offset 44, the version 3 header at offset 0. Both
    // headers are 52 bytes long, hence the minimum.
    if (dataLen >= 52 && (startsWith(data, dataLen, 44, "PVR!") || startsWith(data, dataLen, 0, "PVR\x03"))) {
        return Format::PVR;
    }
    if (dataLen >= kPKMHeaderSize && isValidPKMHeader(data)) return Format::ETC;
    if (startsWith(data, dataLen, 0, "DDS")) return Format::S3TC;
    // The KTX identifier starts with a non-text byte, so the letters are looked for from offset 1.
    if (startsWith(data, dataLen, 1, "KTX")) return Format::ATITC;
    return Format::UNKNOWN;
}

// Copies tightly packed RGBA8888 pixels, so the caller keeps its buffer. The old picture is
// dropped before the checks, and a refused call therefore leaves the image empty.
bool Image::initWithPixels(const unsigned char* data, ssize_t dataLen, int width, int height,
                           int /*bitsPerComponent*/, bool preMulti) {
    releasePixels();
    if (!data || width <= 0 || height <= 0) {
        log("Image::initWithPixels: no pixels given for %d x %d RGBA8888 pixels", width, height);
        return false;
    }
    // Four bytes per pixel: 2 x 3 pixels need 24 bytes. Fewer are refused, and bytes beyond that
    // are ignored.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (dataLen < 0 || static_cast<size_t>(dataLen) < bytes) {
        log("Image::initWithPixels: %zd bytes given for %d x %d RGBA8888 pixels, %zu needed", dataLen, width,
            height, bytes);
        return false;
    }
    MallocPtr copy = allocate(bytes);
    if (!copy) return false;
    std::memcpy(copy.get(), data, bytes);
    _data = copy.release();
    _dataLen = static_cast<ssize_t>(bytes);
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

// A format without an entry in the table counts as not compressed.
bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

void Image::setPVRPremultipliedAlpha(bool haveAlphaPremultiplied) {
    // Relaxed order is enough because no other data is published along with the flag.
    g_pvrHaveAlphaPremultiplied.store(haveAlphaPremultiplied, std::memory_order_relaxed);
}

// Passes a count of pixels, not bytes, and does not check the format: the buffer must hold four
// bytes per pixel.
void Image::premultiplyAlpha() {
    premultiplyRGBA(_data, static_cast<size_t>(_width) * static_cast<size_t>(_height));
}

bool Image::initWithTGAData(TGAImage* tga, const unsigned char* data) {
    const size_t pixels = static_cast<size_t>(tga->width) * tga->height;
    // Takes the pixels over from the TGA struct, so that each early return below frees them, and
    // clears the struct's pointer so that they have a single owner.
    MallocPtr raw(tga->imageData);
    tga->imageData = nullptr;
    if (!checkSize(tga->width, tga->height)) return false;

    if (tga->type == 3) {
        if (tga->pixelDepth != 8) return fail("gray TGA files of %d bits are not supported", tga->pixelDepth);
        _renderFormat = PixelFormat::I8;
    } else if (tga->pixelDepth == 32) {
        _renderFormat = PixelFormat::RGBA8888;
    } else if (tga->pixelDepth == 24) {
        _renderFormat = PixelFormat::RGB888;
    } else if (tga->pixelDepth == 16) {
        // A1R5G5B5, little-endian, to RGBA8888. Without attribute bits the top bit is unused.
        const bool hasAlpha = (data[17] & 0x0F) != 0;
        MallocPtr rgba = allocate(pixels * 4);
        if (!rgba) return fail("out of memory");
        const unsigned char* in = raw.get();
        unsigned char* out = rgba.get();
        for (size_t i = 0; i < pixels; ++i, in += 2, out += 4) {
            const unsigned v = in[0] | (in[1] << 8);
            const unsigned r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            // Widens 5 bits to 8 by repeating the top bits at the bottom, so that the full range
            // is reached: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
            out[0] = static_cast<unsigned char>((r << 3) | (r >> 2));
            out[1] = static_cast<unsigned char>((g << 3) | (g >> 2));
            out[2] = static_cast<unsigned char>((b << 3) | (b >> 2));
            out[3] = hasAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
        }
        // The move frees the 16-bit source and leaves raw holding the converted pixels, so the
        // code below treats all depths alike.
        raw = std::move(rgba);
        _renderFormat = PixelFormat::RGBA8888;
    } else {
        return fail("TGA files of %d bits per pixel are not supported", tga->pixelDepth);
    }

    _width = tga->width;
    _height = tga->height;
    // Uses the final format, not the depth in the file: 2 x 2 pixels of 16 bits were widened to
    // RGBA8888 and count 16 bytes, while RGB888 gives 12.
    _dataLen = static_cast<ssize_t>(pixels * (findPixelFormatInfo(_renderFormat)->bpp / 8));
    _data = raw.release();
    // Detection left the type at UNKNOWN, so it is set here once the data has proved to be a TGA.
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace ember
