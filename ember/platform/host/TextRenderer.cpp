/*
 * Measures and draws text through one shared path, so that a measured size agrees with the pixels
 * drawn: both entry points check the text, make a fresh Pango context, fix its rendering options
 * and build the layout with the same helper. Drawing then wraps the caller's own buffer in a Cairo
 * surface, paints the stroke and fill into it, and reorders the bytes in place once Cairo has let
 * go of it. Contexts and layouts are released before each call returns.
 */
#include "ember/platform/host/TextRenderer.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ember::host {

namespace {

// The fixed rendering options: what the text looks like must not depend on a display's settings.
void applyRenderingOptions(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // Pango keeps its own copy of the options, so they can be destroyed right after.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

PangoAlignment pangoAlignment(TextRenderer::Alignment alignment) {
    switch (alignment) {
        case TextRenderer::Alignment::CENTER:
            return PANGO_ALIGN_CENTER;
        case TextRenderer::Alignment::RIGHT:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

// Pango units are 1/1024 pixel in an int: wider layouts are taken as unbounded.
int layoutWidthUnits(double width) {
    // The negated test also catches NaN. -1 is Pango's "no width": 100.5 pixels become 102912
    // units, while 2097152 pixels would need 2147483648, one more than an int holds.
    if (!(width > 0.0) || width * PANGO_SCALE >= 2147483647.0) return -1;
    return static_cast<int>(width * PANGO_SCALE);
}

// The text in the font, wrapped at `width` pixels (0 or less: unwrapped) and aligned in it.
PangoLayout* makeLayout(PangoContext* context, const char* text, const Font& font, double width,
                        TextRenderer::Alignment alignment) {
    // The caller owns the returned layout and must unref it.
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family().c_str());
    // An absolute size is in device units rather than points, so the screen resolution has no part
    // in it.
    pango_font_description_set_absolute_size(description, font.pixelSize() * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, layoutWidthUnits(width));
    pango_layout_set_alignment(layout, pangoAlignment(alignment));
    pango_layout_set_text(layout, text, -1);
    return layout;
}

bool validText(const char* text) {
    // A length of -1 checks up to the terminating NUL. Pango expects valid UTF-8, so both public
    // methods call this before making a layout.
    return text && g_utf8_validate(text, -1, nullptr);
}

void setPaint(cairo_t* cr, const TextRenderer::Paint& paint) {
    cairo_set_source_rgba(cr, paint.red, paint.green, paint.blue, paint.alpha);
}

void paintLayout(cairo_t* cr, PangoLayout* layout, const TextRenderer::Style& style, double top) {
    // The stroke goes first so that the fill covers its inner half: a width of 4 leaves 2 pixels
    // showing outside the outline.
    if (style.stroke && style.strokeWidth > 0.0) {
        cairo_move_to(cr, 0.0, top);
        pango_cairo_layout_path(cr, layout);
        setPaint(cr, style.strokePaint);
        cairo_set_line_width(cr, style.strokeWidth);
        // Mitres no longer than the line width keep the stroke within the margin callers leave for it
        // (round joins would too, at three times the cost).
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // The limit is mitre length over line width, which is 1/sin(angle/2): at 60 degrees it is
        // exactly 2, and sharper corners are bevelled.
        cairo_set_miter_limit(cr, 2.0);
        cairo_stroke(cr);
    }
    // Stroking consumed the path and its current point, so the origin is set again for the fill.
    cairo_move_to(cr, 0.0, top);
    setPaint(cr, style.fill);
    pango_cairo_show_layout(cr, layout);
}

// Cairo's pixels are native-endian 32-bit words 0xAARRGGBB; ours are bytes R, G, B, A.
void swizzleToRGBA(unsigned char* pixels, size_t count) {
    // The word is copied out whole before its bytes are overwritten. 0x80402010 becomes 40 20 10
    // 80, whatever the machine's byte order; the colours stay premultiplied.
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 4;
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        p[0] = static_cast<unsigned char>(word >> 16);
        p[1] = static_cast<unsigned char>(word >> 8);
        p[2] = static_cast<unsigned char>(word);
        p[3] = static_cast<unsigned char>(word >> 24);
    }
}

}  // namespace

bool TextRenderer::measure(const char* text, const Font& font, double maxWidth, double* width, double* height) {
    *width = 0.0;
    *height = 0.0;
    // The sizes are already zero here, so a refused text leaves no stale values; both pointers
    // must be non-null.
    if (!validText(text)) return false;
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    applyRenderingOptions(context);
    PangoLayout* layout = makeLayout(context, text, font, maxWidth, Alignment::LEFT);
    PangoRectangle logical;
    // The logical rectangle counts advances and line heights, not inked pixels, so a stroke adds
    // nothing to it.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    g_object_unref(context);
    *width = static_cast<double>(logical.width) / PANGO_SCALE;
    *height = static_cast<double>(logical.height) / PANGO_SCALE;
    return true;
}

bool TextRenderer::draw(const char* text, const Font& font, const Style& style, double top, unsigned char* pixels,
                        int width, int height) {
    if (!validText(text) || !pixels || width <= 0 || height <= 0) return false;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The caller's rows are packed at 4 bytes a pixel, so a stride with padding would not fit the
    // buffer.
    if (stride != width * 4) return false;
    // Painting blends over what is there, so the bitmap starts fully transparent.
    std::memset(pixels, 0, static_cast<size_t>(stride) * static_cast<size_t>(height));
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    applyRenderingOptions(context);
    // Matches the context to the Cairo target before the layout is made, so the layout needs no
    // refresh; the options set explicitly above take precedence over the surface's.
    pango_cairo_update_context(cr, context);
    PangoLayout* layout = makeLayout(context, text, font, width, style.alignment);
    paintLayout(cr, layout, style, top);
    g_object_unref(layout);
    g_object_unref(context);
    // Cairo errors stick to the context, so this one check covers all the drawing before it.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Pending drawing must reach the buffer before the bytes are touched directly.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!drawn) return false;
    swizzleToRGBA(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    return true;
}

}  // namespace ember::host
