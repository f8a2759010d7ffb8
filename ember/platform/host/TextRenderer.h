#pragma once

#include "ember/platform/host/Font.h"

namespace ember::host {

// Lays out and draws UTF-8 text with Pango and Cairo, as the platform's string drawing does: words
// wrap at the layout width (a word longer than a line breaks between characters), explicit line
// breaks start new lines, and characters the font lacks are taken from a fallback font that has them.
// Glyphs are drawn with grey anti-aliasing, no hinting and unrounded positions, so that sizes and
// pixels depend on the fonts alone and not on a screen. Main thread only.
class TextRenderer {
public:
    enum class Alignment { LEFT, CENTER, RIGHT };

    // A colour, each channel 0..1, not premultiplied.
    struct Paint {
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
        double alpha = 1.0;
    };

    struct Style {
        Alignment alignment = Alignment::LEFT;
        Paint fill;
        // A stroke of the given line width centred on the glyph outlines, drawn under the fill.
        bool stroke = false;
        Paint strokePaint;
        double strokeWidth = 0.0;
    };

    // The size in pixels of the text laid out in lines at most `maxWidth` wide (0 or less: only the
    // text's own line breaks), unrounded: the widest line and the height of all lines. False, with
    // zero sizes, for null text or text that is not valid UTF-8.
    static bool measure(const char* text, const Font& font, double maxWidth, double* width, double* height);

    // Draws the text laid out and aligned in the bitmap's width, the top of its first line `top`
    // pixels below the bitmap's top, clipped to the bitmap. `pixels` holds width x height x 4 bytes;
    // it is overwritten with premultiplied red, green, blue and alpha, rows from the top. False for
    // null or invalid text, a size of 0 or less, or when the drawing surface cannot be made.
    static bool draw(const char* text, const Font& font, const Style& style, double top, unsigned char* pixels,
                     int width, int height);
};

}  // namespace ember::host
