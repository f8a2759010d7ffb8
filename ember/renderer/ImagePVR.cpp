/*
 * Reads PVR containers of version 2 and 3, keeping the stored format where the GPU takes it and
 * decoding PVRTC or ETC1 in software where it does not. Both readers run the same course: look up
 * the pixel format, settle the render format, check the size, copy the payload, then walk the mip
 * levels. Levels kept as stored are slices of the one copy; decoded levels each get a buffer of
 * their own, and `_unpack` records which layout holds. Until the walk has succeeded, local owners
 * hold the memory, so a failing return frees it.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ember/renderer/ETC.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"
#include "ember/renderer/PVRTC.h"

namespace ember {

using namespace imagereaders;

namespace {

constexpr ssize_t kPVRHeaderSize = 52;
constexpr uint32_t kPVR3Version = 0x03525650;  // "PVR" 3

// One row of a lookup table; `code` is 64 bits wide because version 3 codes fill it, while version
// 2 codes are a single byte.
struct PVRFormat {
    uint64_t code;
    PixelFormat format;
};

// Version 2 pixel types (the low byte of the flags).
constexpr PVRFormat kPVR2Formats[] = {
    {0x1A, PixelFormat::BGRA8888}, {0x12, PixelFormat::RGBA8888}, {0x10, PixelFormat::RGBA4444},
    {0x11, PixelFormat::RGB5A1},   {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},
    {0x1B, PixelFormat::A8},       {0x16, PixelFormat::I8},       {0x17, PixelFormat::AI88},
    {0x18, PixelFormat::PVRTC2A},  {0x19, PixelFormat::PVRTC4A},
};

template <size_t N>
bool findFormat(const PVRFormat (&table)[N], uint64_t code, PixelFormat* format) {
    for (const PVRFormat& entry : table) {
        if (entry.code == code) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

// Version 3 pixel formats: small values for the compressed kinds, otherwise up to four channel
// letters in the low bytes and their bit counts in the high bytes.
constexpr uint64_t channels(char c0, char c1, char c2, char c3, int b0, int b1, int b2, int b3) {
    // For RGB565, ('r', 'g', 'b', 0, 5, 6, 5, 0) gives 0x0005060500626772. Going through uint8_t
    // first keeps a negative char from filling the upper bits.
    return static_cast<uint64_t>(static_cast<uint8_t>(c0)) |
           static_cast<uint64_t>(static_cast<uint8_t>(c1)) << 8 |
           static_cast<uint64_t>(static_cast<uint8_t>(c2)) << 16 |
           static_cast<uint64_t>(static_cast<uint8_t>(c3)) << 24 | static_cast<uint64_t>(b0) << 32 |
           static_cast<uint64_t>(b1) << 40 | static_cast<uint64_t>(b2) << 48 |
           static_cast<uint64_t>(b3) << 56;
}

// The compressed kinds leave the upper 32 bits zero, so they cannot equal a channel code, which
// has bit counts there.
constexpr uint64_t kPVR3PVRTC2 = 0, kPVR3PVRTC2A = 1, kPVR3PVRTC4 = 2, kPVR3PVRTC4A = 3, kPVR3ETC1 = 6;
// Known only to be refused with a reason of their own; these are absent from the table below.
constexpr uint64_t kPVR3DXT1 = 7, kPVR3DXT3 = 9, kPVR3DXT5 = 11;
constexpr uint64_t kPVR3BGRA8888 = channels('b', 'g', 'r', 'a', 8, 8, 8, 8);

constexpr PVRFormat kPVR3Formats[] = {
    {kPVR3PVRTC2, PixelFormat::PVRTC2},
    {kPVR3PVRTC2A, PixelFormat::PVRTC2A},
    {kPVR3PVRTC4, PixelFormat::PVRTC4},
    {kPVR3PVRTC4A, PixelFormat::PVRTC4A},
    {kPVR3ETC1, PixelFormat::ETC},
    {kPVR3BGRA8888, PixelFormat::BGRA8888},
    {channels('r', 'g', 'b', 'a', 8, 8, 8, 8), PixelFormat::RGBA8888},
    {channels('r', 'g', 'b', 'a', 4, 4, 4, 4), PixelFormat::RGBA4444},
    {channels('r', 'g', 'b', 'a', 5, 5, 5, 1), PixelFormat::RGB5A1},
    {channels('r', 'g', 'b', 0, 5, 6, 5, 0), PixelFormat::RGB565},
    {channels('r', 'g', 'b', 0, 8, 8, 8, 0), PixelFormat::RGB888},
    {channels('a', 0, 0, 0, 8, 0, 0, 0), PixelFormat::A8},
    {channels('l', 0, 0, 0, 8, 0, 0, 0), PixelFormat::I8},
    {channels('l', 'a', 0, 0, 8, 8, 0, 0), PixelFormat::AI88},
};

bool isPVRTC(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}
bool isPVRTC2(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A;
}

// The format the texture will be made in: what the GPU cannot take is decoded in software.
PixelFormat resolveRenderFormat(PixelFormat format, const GPUTextureSupport& support) {
    if (isPVRTC(format) && !support.pvrtc) return PixelFormat::RGBA8888;
    if (format == PixelFormat::ETC && !support.etc) return PixelFormat::RGB888;
    return format;
}

// Bytes of one level: PVRTC holds at least 2 x 2 blocks of 8 bytes; ETC1 whole 4 x 4 blocks of 8;
// the rest whole pixels.
uint64_t levelSize(PixelFormat format, uint64_t width, uint64_t height) {
    if (isPVRTC(format)) {
        // Blocks are 8 x 4 pixels at 2 bits and 4 x 4 at 4 bits. A 4-bit 16 x 16 level takes 4 * 4
        // * 8 = 128 bytes, while 8 x 8, 4 x 4 and 1 x 1 each take the minimum of 32. Rounding down
        // is enough because the callers accept only power-of-two PVRTC sizes.
        const uint64_t blockWidth = isPVRTC2(format) ? 8 : 4;
        const uint64_t across = width / blockWidth > 2 ? width / blockWidth : 2;
        const uint64_t down = height / 4 > 2 ? height / 4 : 2;
        return across * down * 8;
    }
    if (format == PixelFormat::ETC) return ((width + 3) / 4) * ((height + 3) / 4) * 8;
    // The lookup is not tested for null here: a format that gets this far is its own render
    // format, which the callers have already looked up.
    return width * height * static_cast<uint64_t>(findPixelFormatInfo(format)->bpp) / 8;
}

}  // namespace

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen >= kPVRHeaderSize && std::memcmp(data + 44, "PVR!", 4) == 0) {
        if (initWithPVRv2Data(data, dataLen)) return true;
        if (readLE32(data) != kPVR3Version) return false;
        // The version 2 attempt may have changed fields, such as the mip entries, so version 3
        // starts again from the constructed values. That also resets the file type, which is put
        // back.
        releasePixels();
        _fileType = Format::PVR;
    }
    return initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) return fail("not a PVR file");
    // A lone flag that orders no other data, so a relaxed load is enough.
    _hasPremultipliedAlpha = g_pvrHaveAlphaPremultiplied.load(std::memory_order_relaxed);

    const GPUTextureSupport support = gpuTextureSupport();
    const uint32_t type = readLE32(data + 16) & 0xFF;
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const uint32_t payload = readLE32(data + 20);
    const bool powerOfTwo = isPowerOfTwo(width) && isPowerOfTwo(height);
    if (!support.npot && !powerOfTwo) return fail("size %u x %u is not a power of two", width, height);

    PixelFormat stored;
    if (!findFormat(kPVR2Formats, type, &stored)) return fail("unsupported PVR pixel type 0x%02X", type);
    if (stored == PixelFormat::BGRA8888 && !support.bgra8888)
        return fail("the GPU takes no BGRA8888 textures");
    const PixelFormat render = resolveRenderFormat(stored, support);
    if (!findPixelFormatInfo(render)) return fail("pixel type 0x%02X cannot become a texture", type);
    if (isPVRTC(stored) && !powerOfTwo)
        return fail("PVRTC size %u x %u is not a power of two", width, height);
    if (!checkSize(width, height)) return false;

    const uint64_t available = static_cast<uint64_t>(dataLen - kPVRHeaderSize);
    if (payload == 0) return fail("no pixel data");
    // The announced length must fit, since it sizes the copy below; bytes after it are ignored.
    if (payload > available)
        return fail("pixel data is truncated (%u bytes announced, %llu present)", payload,
                    static_cast<unsigned long long>(available));

    MallocPtr copy = allocate(payload);
    if (!copy) return fail("out of memory");
    std::memcpy(copy.get(), data + kPVRHeaderSize, payload);
    // Owns the decoded levels until the end, so a failing return in the loop frees them.
    std::vector<MallocPtr> decoded;

    uint64_t w = width, h = height, offset = 0;
    int levels = 0;
    // The level count is not taken from the header: levels are cut off until the payload is used
    // up or 16 are found. RGBA8888 at 4 x 4 with 84 bytes gives levels of 64, 16 and 4 bytes at 0,
    // 64 and 80.
    while (offset < payload && levels < kMaxMipmaps) {
        const uint64_t size = levelSize(stored, w, h);
        if (size == 0) break;
        if (size > payload - offset) return fail("mip level %d is truncated", levels);
        // Only PVRTC needs decoding here, since the version 2 table has no ETC entry.
        if (isPVRTC(stored) && render != stored) {
            const size_t bytes = static_cast<size_t>(w * h * 4);
            MallocPtr level = allocate(bytes);
            if (!level) return fail("out of memory");
            decompressPVRTC(copy.get() + offset, isPVRTC2(stored), static_cast<int>(w), static_cast<int>(h),
                            level.get());
            // The address stays valid after the move below, which hands over ownership and not the
            // bytes.
            _mipmaps[levels] = {level.get(), static_cast<int>(bytes)};
            decoded.push_back(std::move(level));
        } else {
            _mipmaps[levels] = {copy.get() + offset, static_cast<int>(size)};
        }
        offset += size;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
        ++levels;
    }

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = render;
    _numberOfMipmaps = levels;
    // Decoding is all or nothing, as `stored` and `render` do not change in the loop. Ownership
    // passes to the mip entries, `_data` merely repeats level 0, and `copy` frees the compressed
    // bytes on return.
    if (!decoded.empty()) {
        for (MallocPtr& level : decoded) level.release();
        _unpack = true;
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        // One buffer for all levels, so `_dataLen` is the whole payload here, not just level 0 as
        // above.
        _data = copy.release();
        _dataLen = payload;
    }
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || readLE32(data) != kPVR3Version) return fail("not a PVR file");

    const GPUTextureSupport support = gpuTextureSupport();
    const uint32_t flags = readLE32(data + 4);
    const uint64_t code = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    uint32_t mipmaps = readLE32(data + 44);
    const uint32_t metadata = readLE32(data + 48);
    // This check keeps the payload subtraction further down from wrapping.
    if (static_cast<uint64_t>(metadata) > static_cast<uint64_t>(dataLen - kPVRHeaderSize)) {
        return fail("metadata of %u bytes runs past the end", metadata);
    }

    PixelFormat stored;
    if (code == kPVR3DXT1 || code == kPVR3DXT3 || code == kPVR3DXT5) {
        return fail("S3TC data in PVR files is not supported");
    }
    if (!findFormat(kPVR3Formats, code, &stored))
        return fail("unsupported PVR pixel format 0x%016llX", (unsigned long long)code);
    if (stored == PixelFormat::BGRA8888 && !support.bgra8888)
        return fail("the GPU takes no BGRA8888 textures");
    const PixelFormat render = resolveRenderFormat(stored, support);
    if (!findPixelFormatInfo(render))
        return fail("pixel format 0x%016llX cannot become a texture", (unsigned long long)code);
    if (isPVRTC(stored) && !(isPowerOfTwo(width) && isPowerOfTwo(height))) {
        return fail("PVRTC size %u x %u is not a power of two", width, height);
    }
    if (!checkSize(width, height)) return false;
    if (mipmaps == 0) mipmaps = 1;
    // `_mipmaps` has kMaxMipmaps slots, and the loop below writes one for each announced level.
    if (mipmaps > kMaxMipmaps) return fail("%u mip levels (at most %d)", mipmaps, kMaxMipmaps);
    _hasPremultipliedAlpha = (flags & 2) != 0;

    const uint64_t payload = static_cast<uint64_t>(dataLen - kPVRHeaderSize) - metadata;
    if (payload == 0) return fail("no pixel data");
    MallocPtr copy = allocate(static_cast<size_t>(payload));
    if (!copy) return fail("out of memory");
    std::memcpy(copy.get(), data + kPVRHeaderSize + metadata, static_cast<size_t>(payload));
    std::vector<MallocPtr> decoded;

    uint64_t w = width, h = height, offset = 0;
    for (uint32_t i = 0; i < mipmaps; ++i) {
        const uint64_t size = levelSize(stored, w, h);
        // `offset` never passes `payload`, because each size is checked before it is added, so the
        // difference cannot wrap.
        if (size > payload - offset) return fail("mip level %u is truncated", i);
        if (render != stored) {
            // 4 for PVRTC, which becomes RGBA8888, and 3 for ETC1, which becomes RGB888: an 8 x 8
            // ETC1 level of 32 bytes grows to 192.
            const int pixelBytes = findPixelFormatInfo(render)->bpp / 8;
            const size_t bytes = static_cast<size_t>(w * h * pixelBytes);
            MallocPtr level = allocate(bytes);
            if (!level) return fail("out of memory");
            if (isPVRTC(stored)) {
                decompressPVRTC(copy.get() + offset, isPVRTC2(stored), static_cast<int>(w),
                                static_cast<int>(h), level.get());
            } else if (decodeETC1Image(copy.get() + offset, level.get(), static_cast<uint32_t>(w),
                                       static_cast<uint32_t>(h), 3, static_cast<uint32_t>(w * 3)) != 0) {
                return fail("ETC1 decoding failed");
            }
            _mipmaps[i] = {level.get(), static_cast<int>(bytes)};
            decoded.push_back(std::move(level));
        } else {
            _mipmaps[i] = {copy.get() + offset, static_cast<int>(size)};
        }
        offset += size;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
    }

    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = render;
    _numberOfMipmaps = static_cast<int>(mipmaps);
    if (!decoded.empty()) {
        // release() gives up ownership without freeing; the addresses are already in `_mipmaps`.
        // Nothing below can fail, so no level is left without an owner.
        for (MallocPtr& level : decoded) level.release();
        _unpack = true;
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = copy.release();
        // Includes any bytes after the last announced level.
        _dataLen = static_cast<ssize_t>(payload);
    }
    return true;
}

}  // namespace ember
