#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an optional alpha.
Rgb hex(uint32_t rgb, double a = 1.0);
Rgb mix(const Rgb& a, const Rgb& b, double t);
Rgb lighter(const Rgb& c, double t);  // towards white
Rgb darker(const Rgb& c, double t);   // towards black
Rgb withAlpha(const Rgb& c, double a);
void setColor(cairo_t* cr, const Rgb& c);

// One ARGB32 (premultiplied) Cairo image with its drawing context.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&& other) noexcept;

    int width() const { return w_; }
    int height() const { return h_; }
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    // Flushes pending drawing; call before reading pixels.
    cairo_surface_t* flushed() const;
    // Draws another canvas (or surface) with its top-left at (x, y).
    void paste(cairo_surface_t* src, double x, double y, double alpha = 1.0);

private:
    int w_ = 0, h_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Straight-alpha RGBA rows of an ARGB32 surface (what PNG wants).
std::vector<uint8_t> toRgba(cairo_surface_t* s);
// Encoders write no time stamps or text chunks, so the same pixels give the same bytes.
std::string encodePng(cairo_surface_t* s);
std::string encodeJpeg(cairo_surface_t* s, int quality);

// The smallest rectangle holding every pixel with alpha > 0; an empty image gives a 1x1 box at 0,0.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
Box opaqueBounds(cairo_surface_t* s);

}  // namespace resgen
