/*
 * Copies the GL framebuffer into memory and writes such a buffer as a PNG file. Both functions
 * share one layout, tightly packed RGBA bytes with the top row first, so the result of the first
 * can go straight to the second. Reading needs a current GL context; writing needs none.
 */
#include "ember/platform/host/Screenshot.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

std::vector<uint8_t> readFramebufferPixels(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomFirst(rowBytes * static_cast<size_t>(height));
    // Packs rows without padding: under an alignment of 8, a row of 3 pixels (12 bytes) would take
    // 16 and overrun the buffer. The setting stays in the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    std::vector<uint8_t> topFirst(bottomFirst.size());
    for (int y = 0; y < height; ++y) {
        // Turns the image over: with height 3, row 0 is copied from GL's row 2.
        std::memcpy(&topFirst[rowBytes * static_cast<size_t>(y)],
                    &bottomFirst[rowBytes * static_cast<size_t>(height - 1 - y)], rowBytes);
    }
    return topFirst;
}

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool writeRows(png_structp png, png_infop info, FILE* file, int width, int height, png_bytep* rows) {
    // Has to come before the calls below. An error in one of them returns here a second time with
    // a nonzero value, and the function reports failure.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log("Screenshot: %d x %d pixels do not match a buffer of %zu bytes", width, height, rgba.size());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        log("Screenshot: cannot open \"%s\" for writing", path.c_str());
        return false;
    }
    // The row table lives in this frame, outside writeRows, so a longjmp there cannot skip its
    // destructor. libpng wants non-const row pointers but only reads through them when writing.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * width * 4]);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = png && info && writeRows(png, info, file, width, height, rows.data());
    // Accepts null pointers, so it also serves when one of the two structures could not be
    // created.
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        log("Screenshot: writing \"%s\" failed", path.c_str());
        // Leaves no partial image behind.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace ember::host
