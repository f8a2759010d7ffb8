/*
 * Wraps Cairo images as drawing canvases and turns finished pixels into PNG or JPEG bytes held in
 * memory. Callers draw through a canvas's context, then hand its surface to an encoder. Both
 * encoders go through toRgba, which flushes the surface and undoes Cairo's premultiplied alpha, so
 * the two formats start from the same colours. The small colour helpers work on plain values from
 * 0 to 1 and share no state.
 */
#include "Canvas.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace resgen {

Rgb hex(uint32_t rgb, double a) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Passes c's own alpha to the white end of the mix, so only the colour moves and the transparency
// stays as it was.
Rgb lighter(const Rgb& c, double t) {
    return mix(c, Rgb{1, 1, 1, c.a}, t);
}
Rgb darker(const Rgb& c, double t) {
    return mix(c, Rgb{0, 0, 0, c.a}, t);
}
Rgb withAlpha(const Rgb& c, double a) {
    return {c.r, c.g, c.b, a};
}
void setColor(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

Canvas::Canvas(int width, int height) : w_(width), h_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

Canvas::Canvas(Canvas&& o) noexcept : w_(o.w_), h_(o.h_), surface_(o.surface_), cr_(o.cr_) {
    // The moved-from canvas keeps no handles, so its destructor releases nothing and the handles
    // are destroyed once.
    o.surface_ = nullptr;
    o.cr_ = nullptr;
}

Canvas& Canvas::operator=(Canvas&& o) noexcept {
    if (this != &o) {
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
        w_ = o.w_;
        h_ = o.h_;
        surface_ = o.surface_;
        cr_ = o.cr_;
        o.surface_ = nullptr;
        o.cr_ = nullptr;
    }
    return *this;
}

cairo_surface_t* Canvas::flushed() const {
    cairo_surface_flush(surface_);
    return surface_;
}

void Canvas::paste(cairo_surface_t* src, double x, double y, double alpha) {
    // Save and restore keep the caller's source colour; x and y still follow whatever transform is
    // active on the context.
    cairo_save(cr_);
    cairo_set_source_surface(cr_, src, x, y);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

std::vector<uint8_t> toRgba(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride because Cairo may pad them, while the output is packed at
        // exactly w * 4 bytes. Reading whole 32-bit words makes the shifts below right for either
        // byte order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* o = &out[size_t(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a != 0 && a != 255) {
                // Divides by alpha with rounding: r = 64 at a = 128 gives (64 * 255 + 64) / 128 =
                // 128. The cap catches a channel larger than its alpha.
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            } else if (a == 0) {
                r = g = b = 0;
            }
            o[x * 4 + 0] = uint8_t(r);
            o[x * 4 + 1] = uint8_t(g);
            o[x * 4 + 2] = uint8_t(b);
            o[x * 4 + 3] = uint8_t(a);
        }
    }
    return out;
}

namespace {
void pngWrite(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), len);
}
// The output is a string, so there is nothing to flush. Passing null instead would select libpng's
// own flush, which expects a FILE.
void pngFlush(png_structp) {}
}  // namespace

std::string encodePng(cairo_surface_t* s) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<uint8_t> rgba = toRgba(s);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info) throw std::runtime_error("png: out of memory");
    // An error in a later libpng call jumps back to this test with a nonzero value; the structs
    // are freed before the failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png: encoding failed");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeJpeg(cairo_surface_t* s, int quality) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<uint8_t> rgba = toRgba(s);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    // JPEG has no alpha, so it is dropped: a half-transparent pixel keeps its full colour and a
    // fully transparent one comes out black.
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
        rgb[i * 3 + 0] = rgba[i * 4 + 0];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set first, and resets quality and coding options, so both are set after
    // it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // No JFIF density guesswork and no comments: the header is fixed.
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The size is final only after jpeg_finish_compress. The library allocated mem with malloc, so
    // it is copied out and freed here.
    std::string out(reinterpret_cast<const char*>(mem), memSize);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

Box opaqueBounds(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return {0, 0, 1, 1};
    // The edges are inclusive: visible columns 3 to 7 give a width of 7 - 3 + 1 = 5.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace resgen
