/*
 * Decodes a PNG held in memory through libpng into one malloc'ed buffer with 8 bits per channel.
 * libpng reports errors by jumping, so the reader callback, the later checks that call png_error
 * and libpng itself all end in pngErrorCallback, which stores the message and jumps to one cleanup
 * branch. The transforms are set first, and the pixel format is read from what they produce. RGBA
 * pixels are premultiplied, row by row or, for interlaced files, once the whole picture is in.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/renderer/Image.h"
#include "ember/renderer/ImageReaders.h"

namespace ember {

namespace {

// Everything a decode owns, kept outside the locals so that a jump out of libpng can free it.
struct PngState {
    const unsigned char* data;
    size_t size;
    size_t offset;
    unsigned char* pixels;
    png_bytep* rows;
    char error[200];
};

void pngReaderCallback(png_structp png, png_bytep out, png_size_t count) {
    PngState* state = static_cast<PngState*>(png_get_io_ptr(png));
    // `offset` never exceeds `size`, so the subtraction cannot wrap: with 100 bytes and 90 read,
    // asking for 20 fails.
    if (count > state->size - state->offset) png_error(png, "pngReaderCallback failed");
    std::memcpy(out, state->data + state->offset, count);
    state->offset += count;
}

void pngErrorCallback(png_structp png, png_const_charp message) {
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    // Copied because the message is printed after the libpng structures have been destroyed.
    // libpng requires that this callback does not return.
    std::snprintf(state->error, sizeof state->error, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp) {}

}  // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return fail("not a PNG file");

    // Zeroed, so the cleanup branch can free `rows` and `pixels` even when neither was allocated
    // yet. `offset` stays 0, as libpng reads the signature again itself.
    PngState state{};
    state.data = data;
    state.size = static_cast<size_t>(dataLen);
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngErrorCallback, pngWarningCallback);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(state.rows);
        std::free(state.pixels);
        return fail("PNG error: %s", state.error);
    }
    png_set_read_fn(png, &state, pngReaderCallback);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    if (!checkSize(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Scales the values as well: a 1-bit white becomes 255, where unpacking alone would leave 1.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    const int passes = png_set_interlace_handling(png);
    // From here on the info describes the output: a palette picture with tRNS now reports
    // RGB_ALPHA. The transforms must be requested before this call.
    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    PixelFormat format;
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            format = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB:
            format = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = PixelFormat::RGBA8888;
            break;
        default:
            png_error(png, "unexpected colour type");
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < static_cast<size_t>(width) * (findPixelFormatInfo(format)->bpp / 8)) {
        png_error(png, "unexpected row size");
    }
    state.pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    if (!state.pixels) png_error(png, "out of memory");
    const bool premultiply = format == PixelFormat::RGBA8888;
    if (passes == 1) {
        for (png_uint_32 y = 0; y < height; ++y) {
            unsigned char* row = state.pixels + rowBytes * y;
            png_read_row(png, row, nullptr);
            // Premultiplied while the row is still in the cache.
            if (premultiply) imagereaders::premultiplyRGBA(row, width);
        }
    } else {
        // Interlaced passes revisit rows, so the picture is final only after the last pass and
        // premultiplying has to wait.
        state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
        if (!state.rows) png_error(png, "out of memory");
        for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = state.pixels + rowBytes * y;
        png_read_image(png, state.rows);
    }
    // Can still jump on a damaged tail, so the pixels stay with `state` until this has returned.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(state.rows);

    _data = state.pixels;
    _dataLen = static_cast<ssize_t>(rowBytes * height);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = format;
    _hasPremultipliedAlpha = premultiply;
    // Works on the fields just set, hence comes last. AI88 pictures are left unmultiplied and say
    // so in the flag.
    if (premultiply && passes > 1) premultiplyAlpha();
    return true;
}

}  // namespace ember
