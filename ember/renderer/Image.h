#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "ember/core/Ref.h"
#include "ember/renderer/PixelFormat.h"

namespace ember {

struct TGAImage;

// A decoded picture: pixels (or up to 16 mip levels), size, the pixel format a texture is made
// in, and whether the colour is premultiplied by alpha. Reads PNG, JPEG, TIFF, WebP, PVR (2 and 3),
// PKM (ETC1), DDS (DXT1/3/5), KTX (ATC) and TGA, each also wrapped in gzip or an EMZ container.
// Decoding touches nothing but the image, so pictures may be decoded on any thread.
class Image : public Ref {
public:
    enum class Format {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        RAW_DATA = 9,
        UNKNOWN = 10,
    };

    struct MipmapLevel {
        unsigned char* address = nullptr;
        int len = 0;
    };

    static constexpr int kMaxMipmaps = 16;

    Image();
    ~Image() override;

    // Resolves the path through the search paths, reads the file and decodes it.
    bool initWithFile(const std::string& path);
    // The same for a path that is already full, without touching the search paths; for loader threads.
    bool initWithFileOffMainThread(const std::string& fullPath);
    // Decodes a file held in memory. On failure the image holds no pixels, and one log line names
    // the file and the reason.
    bool initWithData(const unsigned char* data, ssize_t dataLen);
    // Copies width * height RGBA8888 pixels; `dataLen` must cover them.
    bool initWithPixels(const unsigned char* data, ssize_t dataLen, int width, int height,
                        int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapLevel* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // Whether the render format is a compressed texture format.
    bool isCompressed() const;

    // Whether PVR version 2 files hold premultiplied colour (version 3 files say so themselves).
    static void setPVRPremultipliedAlpha(bool haveAlphaPremultiplied);

    // The file type from the first bytes; UNKNOWN when nothing matches.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

private:
    bool decode(const unsigned char* data, ssize_t dataLen);

    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(TGAImage* tga, const unsigned char* data);

    // Multiplies r, g and b of every RGBA8888 pixel by alpha: c = c * (a + 1) >> 8.
    void premultiplyAlpha();

    // Checks 0 < width, height <= the largest texture size; records the reason otherwise.
    bool checkSize(int64_t width, int64_t height);
    // Records why the reader failed (for the one log line) and returns false.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Frees the pixels and puts every field but the file path back to its constructed value.
    void releasePixels();

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapLevel _mipmaps[kMaxMipmaps];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    std::string _failure;
};

}  // namespace ember
