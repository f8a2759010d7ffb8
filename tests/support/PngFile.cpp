/*
 * Writes and reads RGBA pictures through libpng. The public functions own the file, the libpng
 * structs and the pixel storage, while small helpers make the calls that may jump and turn a jump
 * into false. Reading takes two steps, because the pixel buffer can be sized only once the header
 * is known.
 */
#include "tests/support/PngFile.h"

#include <png.h>

#include <cstdio>

namespace ember::test {

namespace {

// libpng reports errors by longjmp: these run with no C++ object alive across the jump.
bool writeRows(png_structp png, png_infop info, FILE* file, const PngImage& image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 3, row 2 starts at byte 2 * 3 * 4 = 24.
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + static_cast<size_t>(y) * image.width * 4);
    png_write_end(png, nullptr);
    return true;
}

// Sets the size only on success, after any transform is registered.
bool readHeader(png_structp png, png_infop info, FILE* file, int* width, int* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 ||
        (colorType != PNG_COLOR_TYPE_RGBA && colorType != PNG_COLOR_TYPE_RGB))
        return false;
    // Opaque alpha is appended, so RGB (10, 20, 30) arrives as (10, 20, 30, 255) and both colour
    // types fill four bytes per pixel.
    if (colorType == PNG_COLOR_TYPE_RGB) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Applies the transform to the row layout; it must come before the rows are read.
    png_read_update_info(png, info);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    return true;
}

bool readRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

}  // namespace

// Refuses an empty picture or a buffer that is not exactly width * height * 4 bytes, before the
// file is created or truncated.
bool writePng(const std::string& path, const PngImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && writeRows(png, info, file, image);
    png_destroy_write_struct(&png, &info);
    // The close comes first in the test so that it happens even after a failed write; a failed
    // final flush also gives false.
    return std::fclose(file) == 0 && ok;
}

// Leaves the image untouched when opening or the header fails; if the rows fail, it already has
// the new size and perhaps some pixels.
bool readPng(const std::string& path, PngImage* image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    int width = 0, height = 0;
    bool ok = png && info && readHeader(png, info, file, &width, &height);
    if (ok) {
        image->width = width;
        image->height = height;
        image->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
        // libpng fills the image's own buffer through these pointers, so that buffer must not be
        // resized until the rows are read.
        std::vector<png_bytep> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = image->rgba.data() + static_cast<size_t>(y) * width * 4;
        ok = readRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

}  // namespace ember::test
