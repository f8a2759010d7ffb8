/*
 * Decodes three block-compressed file kinds, PKM, DDS and KTX, into plain pixels in software,
 * without asking what the GPU supports. The PKM reader handles a single level and yields RGB888.
 * The DDS and KTX readers share a path: they check the header, let listBlockLevels plan where each
 * mip level is read and written, and hand that plan to decodeLevels, which fills one RGBA8888
 * buffer. The plan is checked against the file length before anything is decoded. The image takes
 * over the buffer only once decoding is done.
 */
#include <cstring>
#include <vector>

#include "ember/renderer/ATITC.h"
#include "ember/renderer/ETC.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"
#include "ember/renderer/S3TC.h"

namespace ember {

using namespace imagereaders;

namespace {

constexpr ssize_t kDDSHeaderSize = 128;
constexpr ssize_t kKTXHeaderSize = 64;
constexpr uint32_t kATCRGB = 0x8C92;                // GL_ATC_RGB_AMD
constexpr uint32_t kATCExplicitAlpha = 0x8C93;      // GL_ATC_RGBA_EXPLICIT_ALPHA_AMD
constexpr uint32_t kATCInterpolatedAlpha = 0x87EE;  // GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD

// One mip level of a block-compressed file decoded to RGBA8888.
struct BlockLevel {
    uint64_t width, height;
    uint64_t source;  // offset of the encoded bytes in the file
    uint64_t sourceSize;
    uint64_t target;  // offset of the pixels in the decoded buffer
};

// Both sides round up to whole 4 x 4 blocks: a 5 x 3 level with 8-byte blocks takes 2 * 1 * 8 = 16
// bytes, and a 1 x 1 level still takes a full block.
uint64_t blockBytes(uint64_t width, uint64_t height, uint64_t blockSize) {
    return blockSize * ((width + 3) / 4) * ((height + 3) / 4);
}

// Decodes every level into one RGBA8888 buffer, filling `mipmaps`; null when memory runs out.
// decode(encoded bytes, pixels, width, height) decodes one level.
template <class Decode>
MallocPtr decodeLevels(const unsigned char* data, const std::vector<BlockLevel>& levels,
                       Image::MipmapLevel* mipmaps, uint64_t* total, Decode decode) {
    *total = levels.back().target + levels.back().width * levels.back().height * 4;
    // Targets grow from level to level, so the end of the last one is the size of the whole
    // buffer. `levels` must hold at least one entry, which the callers ensure by turning a level
    // count of 0 into 1.
    MallocPtr pixels = allocate(static_cast<size_t>(*total));
    if (!pixels) return pixels;
    for (size_t i = 0; i < levels.size(); ++i) {
        const BlockLevel& level = levels[i];
        unsigned char* out = pixels.get() + level.target;
        decode(data + level.source, out, static_cast<int>(level.width), static_cast<int>(level.height));
        // The level addresses point into the shared buffer, level 0 at its start, and own nothing
        // themselves.
        mipmaps[i] = {out, static_cast<int>(level.width * level.height * 4)};
    }
    return pixels;
}

}  // namespace

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPKMHeaderSize || !isValidPKMHeader(data)) return fail("not a PKM file");
    const uint32_t width = pkmWidth(data);
    const uint32_t height = pkmHeight(data);
    if (!checkSize(width, height)) return false;
    const uint64_t needed = blockBytes(width, height, 8);
    // The length check at the top keeps this subtraction from going negative before the cast. A 6
    // x 6 picture needs 2 * 2 blocks of 8, that is 32 bytes after the header.
    if (static_cast<uint64_t>(dataLen - kPKMHeaderSize) < needed) {
        return fail("ETC1 data is truncated (%llu bytes needed, %lld present)", (unsigned long long)needed,
                    static_cast<long long>(dataLen - kPKMHeaderSize));
    }

    const size_t size = static_cast<size_t>(width) * 3 * height;
    MallocPtr pixels = allocate(size);
    if (!pixels) return fail("out of memory");
    if (decodeETC1Image(data + kPKMHeaderSize, pixels.get(), width, height, 3, width * 3) != 0) {
        return fail("ETC1 decoding failed");
    }
    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(size);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    return true;
}

namespace {

// The levels of a mip chain from (width, height) down: at most `count` levels (and at most 16),
// ending with the first level whose width and height are both below 2. Each level's encoded bytes
// start `gap` bytes after the previous level's end. False when the data cannot hold a level.
bool listBlockLevels(uint64_t width, uint64_t height, uint32_t count, uint64_t first, uint64_t gap,
                     uint64_t blockSize, uint64_t dataLen, std::vector<BlockLevel>* levels, int* shortLevel) {
    // An 8 x 4 DXT1 picture with 4 levels from offset 128: 8 x 4 reads 16 bytes at 128 and writes
    // at 0, 4 x 2 reads 8 at 144 and writes at 128, 2 x 1 reads 8 at 152 and writes at 160, 1 x 1
    // reads 8 at 160 and writes at 168.
    uint64_t source = first, target = 0;
    for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(Image::kMaxMipmaps); ++i) {
        const uint64_t size = blockBytes(width, height, blockSize);
        // `source` can already lie past the end, as when the key-value data fills a KTX file, so
        // it is compared first; otherwise `dataLen - source` would wrap to a huge number.
        if (source > dataLen || size > dataLen - source) {
            *shortLevel = static_cast<int>(i);
            return false;
        }
        levels->push_back({width, height, source, size, target});
        target += width * height * 4;
        if (width < 2 && height < 2) break;
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
        source += size + gap;
    }
    return true;
}

}  // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kDDSHeaderSize) return fail("DDS header is truncated");
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    uint32_t mipmaps = readLE32(data + 28);
    const unsigned char* fourCC = data + 84;
    S3TCDecodeFlag flag;
    // DXT3 and DXT5 blocks put 8 bytes of alpha beside 8 bytes of colour; DXT1 has no separate
    // alpha part, so its size is halved below.
    uint64_t blockSize = 16;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        flag = S3TCDecodeFlag::DXT1;
        blockSize = 8;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        flag = S3TCDecodeFlag::DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        flag = S3TCDecodeFlag::DXT5;
    } else {
        return fail("unsupported DDS pixel format 0x%08X", readLE32(fourCC));
    }
    if (!checkSize(width, height)) return false;
    if (mipmaps == 0) mipmaps = 1;

    std::vector<BlockLevel> levels;
    int shortLevel = 0;
    if (!listBlockLevels(width, height, mipmaps, kDDSHeaderSize, 0, blockSize, static_cast<uint64_t>(dataLen),
                         &levels, &shortLevel)) {
        return fail("mip level %d is truncated", shortLevel);
    }
    uint64_t total = 0;
    MallocPtr pixels = decodeLevels(
        data, levels, _mipmaps, &total,
        [flag](const uint8_t* in, uint8_t* out, int w, int h) { decodeS3TCImage(in, out, w, h, flag); });
    if (!pixels) return fail("out of memory");
    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(total);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    // May be less than the header's count, since the list stops at 1 x 1 or at 16 levels.
    _numberOfMipmaps = static_cast<int>(levels.size());
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kKTXHeaderSize) return fail("KTX header is truncated");
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    uint32_t mipmaps = readLE32(data + 56);
    const uint32_t keyValueBytes = readLE32(data + 60);
    ATITCDecodeFlag flag;
    uint64_t blockSize = 16;
    switch (internalFormat) {
        case kATCInterpolatedAlpha:
            flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
            break;
        case kATCExplicitAlpha:
            flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
            break;
        case kATCRGB:
            flag = ATITCDecodeFlag::ATC_RGB;
            blockSize = 8;
            break;
        default:
            return fail("unsupported KTX internal format 0x%04X", internalFormat);
    }
    if (!checkSize(width, height)) return false;
    if (mipmaps == 0) mipmaps = 1;
    // Summed in 64 bits, so a huge `keyValueBytes` fails the comparison below instead of wrapping
    // to a small offset.
    const uint64_t keyValueEnd = static_cast<uint64_t>(kKTXHeaderSize) + keyValueBytes;
    if (keyValueEnd > static_cast<uint64_t>(dataLen)) {
        return fail("key-value data of %u bytes runs past the end", keyValueBytes);
    }

    // Every level is preceded by its 4-byte size.
    std::vector<BlockLevel> levels;
    int shortLevel = 0;
    // The size fields are stepped over, not read: the extra 4 passes the first and the gap of 4
    // the others. With no key-value data, level 0 of an 8 x 8 ATC_RGB picture takes 32 bytes at
    // 68, up to 100, and level 1 starts at 104.
    if (!listBlockLevels(width, height, mipmaps, keyValueEnd + 4, 4, blockSize,
                         static_cast<uint64_t>(dataLen), &levels, &shortLevel)) {
        return fail("mip level %d is truncated", shortLevel);
    }
    // ATC cannot become a texture as such: it is always decoded to RGBA8888.
    uint64_t total = 0;
    MallocPtr pixels = decodeLevels(
        data, levels, _mipmaps, &total,
        [flag](const uint8_t* in, uint8_t* out, int w, int h) { decodeATCImage(in, out, w, h, flag); });
    if (!pixels) return fail("out of memory");
    _data = pixels.release();
    _dataLen = static_cast<ssize_t>(total);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = static_cast<int>(levels.size());
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

}  // namespace ember
