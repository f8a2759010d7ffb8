#include "ember/renderer/TGA.h"

#include <cstdlib>
#include <cstring>

namespace ember {

namespace {

uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Fills in type, size, depth and origin; false (status set) when the header is short or skipping
// the identification field and colour map would run past the data. `*pixelOffset` is where the
// pixels start.
bool loadTGAHeader(const uint8_t* bytes, size_t length, TGAImage* info, size_t* pixelOffset) {
    if (length < kTGAHeaderSize) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    info->type = bytes[2];
    info->width = readLE16(bytes + 12);
    info->height = readLE16(bytes + 14);
    info->pixelDepth = bytes[16];
    // Bit 5 of the descriptor: origin at the top. Otherwise rows run bottom to top.
    info->flipped = (bytes[17] & 0x20) != 0;

    const size_t idLength = bytes[0];
    const size_t colorMapLength = bytes[1] != 0 ? readLE16(bytes + 5) : 0;
    const size_t colorMapEntryBytes = (static_cast<size_t>(bytes[7]) + 7) / 8;
    const size_t offset = kTGAHeaderSize + idLength + colorMapLength * colorMapEntryBytes;
    if (offset > length) {
        info->status = TGA_ERROR_MEMORY;
        return false;
    }
    *pixelOffset = offset;
    return true;
}

// Stores file order B, G, R(, A) as R, G, B(, A).
void swapRedBlue(uint8_t* pixel) {
    const uint8_t t = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = t;
}

bool loadTGAImageData(const uint8_t* bytes, size_t length, size_t offset, TGAImage* info, size_t pixelBytes) {
    const size_t total = static_cast<size_t>(info->width) * info->height * pixelBytes;
    if (length - offset < total) return false;
    std::memcpy(info->imageData, bytes + offset, total);
    if (pixelBytes >= 3) {
        for (size_t i = 0; i < total; i += pixelBytes) swapRedBlue(info->imageData + i);
    }
    return true;
}

// Run-length packets: a header byte, then one pixel repeated (bit 7 set) or (header & 0x7F) + 1
// literal pixels. Runs are cut at the pixels left; false when the data ends first.
bool loadRLEImageData(const uint8_t* bytes, size_t length, size_t offset, TGAImage* info, size_t pixelBytes) {
    const size_t pixels = static_cast<size_t>(info->width) * info->height;
    uint8_t* out = info->imageData;
    size_t written = 0;
    while (written < pixels) {
        if (offset >= length) return false;
        const uint8_t header = bytes[offset++];
        size_t count = static_cast<size_t>(header & 0x7F) + 1;
        if (count > pixels - written) count = pixels - written;
        if (header & 0x80) {
            if (length - offset < pixelBytes) return false;
            uint8_t pixel[4];
            std::memcpy(pixel, bytes + offset, pixelBytes);
            offset += pixelBytes;
            if (pixelBytes >= 3) swapRedBlue(pixel);
            for (size_t i = 0; i < count; ++i, out += pixelBytes) std::memcpy(out, pixel, pixelBytes);
        } else {
            if ((length - offset) / pixelBytes < count) return false;
            std::memcpy(out, bytes + offset, count * pixelBytes);
            if (pixelBytes >= 3) {
                for (size_t i = 0; i < count; ++i) swapRedBlue(out + i * pixelBytes);
            }
            offset += count * pixelBytes;
            out += count * pixelBytes;
        }
        written += count;
    }
    return true;
}

// Reverses the row order in place.
bool flipTGAImage(TGAImage* info, size_t pixelBytes) {
    const size_t rowBytes = static_cast<size_t>(info->width) * pixelBytes;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (!row) return false;
    for (size_t top = 0, bottom = info->height - 1u; top < bottom; ++top, --bottom) {
        uint8_t* a = info->imageData + top * rowBytes;
        uint8_t* b = info->imageData + bottom * rowBytes;
        std::memcpy(row, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row, rowBytes);
    }
    std::free(row);
    return true;
}

// Reverses the pixel order of every row in place, for a file whose rows run right to left.
void mirrorTGAImage(TGAImage* info, size_t pixelBytes) {
    const size_t rowBytes = static_cast<size_t>(info->width) * pixelBytes;
    uint8_t pixel[4];
    for (size_t y = 0; y < info->height; ++y) {
        uint8_t* row = info->imageData + y * rowBytes;
        for (size_t left = 0, right = info->width - 1u; left < right; ++left, --right) {
            uint8_t* a = row + left * pixelBytes;
            uint8_t* b = row + right * pixelBytes;
            std::memcpy(pixel, a, pixelBytes);
            std::memcpy(a, b, pixelBytes);
            std::memcpy(b, pixel, pixelBytes);
        }
    }
}

}  // namespace

TGAImage* loadTGABuffer(const uint8_t* bytes, ptrdiff_t length) {
    if (!bytes) return nullptr;
    TGAImage* info = static_cast<TGAImage*>(std::calloc(1, sizeof(TGAImage)));
    if (!info) return nullptr;
    const size_t size = length > 0 ? static_cast<size_t>(length) : 0;

    size_t offset = 0;
    if (!loadTGAHeader(bytes, size, info, &offset)) return info;
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = info->type == 1 ? TGA_ERROR_INDEXED_COLOR : TGA_ERROR_UNSUPPORTED;
        return info;
    }
    if (info->pixelDepth != 8 && info->pixelDepth != 16 && info->pixelDepth != 24 && info->pixelDepth != 32) {
        info->status = TGA_ERROR_UNSUPPORTED;
        return info;
    }
    if (info->width == 0 || info->height == 0) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }

    const size_t pixelBytes = info->pixelDepth / 8;
    const size_t pixels = static_cast<size_t>(info->width) * info->height;
    // What the data can hold at most, checked before allocating: raw pixels one for one, a run
    // packet at most 128 pixels for 1 + pixelBytes bytes.
    const size_t available = size - offset;
    const bool fits =
        info->type == 10 ? pixels / 128 <= available / (1 + pixelBytes) : pixels <= available / pixelBytes;
    if (!fits) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }

    info->imageData = static_cast<uint8_t*>(std::calloc(pixels, pixelBytes));
    if (!info->imageData) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const bool read = info->type == 10 ? loadRLEImageData(bytes, size, offset, info, pixelBytes)
                                       : loadTGAImageData(bytes, size, offset, info, pixelBytes);
    // Bit 4 of the descriptor: the pixels of each row run right to left.
    if (read && (bytes[17] & 0x10) != 0) mirrorTGAImage(info, pixelBytes);
    if (!read) {
        info->status = TGA_ERROR_READING_FILE;
    } else if (!info->flipped && !flipTGAImage(info, pixelBytes)) {
        info->status = TGA_ERROR_MEMORY;
    } else {
        info->status = TGA_OK;
        return info;
    }
    std::free(info->imageData);
    info->imageData = nullptr;
    return info;
}

}  // namespace ember
