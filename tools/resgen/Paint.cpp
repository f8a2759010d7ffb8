/*
 * Draws the shapes, text, pick-ups, icons and button parts of the game's pictures with Cairo and
 * Pango. Path builders such as roundRect and ellipse only add an outline; the fill and stroke
 * helpers paint it, those ending in Keep leaving it in place for the next step. A path is not
 * undone by cairo_restore, so the drawing routines clear it before starting another shape. Text
 * goes through fittedLayout for size and line breaks, then paintLayout for shadow, outline and
 * fill. Sizes are mostly fractions of one given measure, and y grows downwards.
 */
#include "Paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace resgen {

// The return after the switch covers a value outside the listed enumerators, so the result is a
// valid folder name for any input.
const char* langFolder(Lang l) {
    switch (l) {
        case Lang::Chn:
            return "chn";
        case Lang::Spn:
            return "spn";
        case Lang::Eng:
            return "eng";
    }
    return "eng";
}

// The radius is capped at half the shorter side so that the corner arcs cannot overlap; asking for
// too much gives a pill. Cairo joins the four arcs with the straight sides. Starting a new
// sub-path avoids a line from the previous point and lets several boxes be gathered in one path,
// as the pause icon does.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// Adds a unit circle under a scaled matrix, then restores the matrix before anyone strokes, so the
// line keeps an even width all round. The path survives the restore because it is not part of the
// saved state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // A zero scale cannot be inverted and would put the context into an error state, after which
    // nothing more is drawn.
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Alternates outer and inner corners, 2 * points in all, at steps of pi / points: 36 degrees for
// five points. The first tip lies at rotDeg; with y downwards, -90 puts it straight up.
void starPath(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double rotDeg) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double a = rad(rotDeg) + i * kPi / points;
        const double r = (i % 2) ? ri : ro;
        if (i == 0)
            cairo_move_to(cr, cx + r * cos(a), cy + r * sin(a));
        else
            cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
    }
    cairo_close_path(cr);
}

// Starts at the lower tip, runs up the left side to the notch and comes back down the right. s is
// the full width. The curves on the right mirror those on the left in reverse order, so a change
// to one needs the same change to its partner.
void heartPath(cairo_t* cr, double cx, double cy, double s) {
    const double h = s * 0.9;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + h * 0.5);
    cairo_curve_to(cr, cx - s * 0.1, cy + h * 0.38, cx - s * 0.5, cy + h * 0.12, cx - s * 0.5, cy - h * 0.16);
    cairo_curve_to(cr, cx - s * 0.5, cy - h * 0.42, cx - s * 0.26, cy - h * 0.52, cx - s * 0.22,
                   cy - h * 0.52);
    cairo_curve_to(cr, cx - s * 0.1, cy - h * 0.52, cx - s * 0.02, cy - h * 0.44, cx, cy - h * 0.3);
    cairo_curve_to(cr, cx + s * 0.02, cy - h * 0.44, cx + s * 0.1, cy - h * 0.52, cx + s * 0.22,
                   cy - h * 0.52);
    cairo_curve_to(cr, cx + s * 0.26, cy - h * 0.52, cx + s * 0.5, cy - h * 0.42, cx + s * 0.5,
                   cy - h * 0.16);
    cairo_curve_to(cr, cx + s * 0.5, cy + h * 0.12, cx + s * 0.1, cy + h * 0.38, cx, cy + h * 0.5);
    cairo_close_path(cr);
}

// y0 and y1 are positions in user space, not offsets into the shape; beyond them the end colours
// continue. The path stays for a following stroke. The context holds its own reference to the
// pattern, so destroying ours here is right.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

// Blends from the centre to distance r and keeps the outer colour beyond it. The centre need not
// be the shape's: drawCoin shifts it to place a highlight. The path stays, as with fillVertical.
void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgb& inner, const Rgb& outer) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void fillKeep(cairo_t* cr, const Rgb& c) {
    setColor(cr, c);
    cairo_fill_preserve(cr);
}

// The stroke is centred on the path, so half of the width lies inside the shape. Called after a
// fill, it covers the rim of that fill.
void strokeKeep(cairo_t* cr, const Rgb& c, double width) {
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke_preserve(cr);
}

// The fill comes first so that the line stays whole on top of it. Unlike the Keep helpers, this
// one clears the path, and the next shape can start at once.
void fillStroke(cairo_t* cr, const Rgb& fill, const Rgb& line, double width) {
    fillKeep(cr, fill);
    strokeKeep(cr, line, width);
    cairo_new_path(cr);
}

// Paints a unit circle under the scaled matrix, so the fade stretches with the ellipse. With alpha
// 0.5 the shadow is 0.5 in the middle, 0.35 at six tenths and 0 at the rim, which leaves no
// visible edge. rx and ry must not be zero, since there is no lower limit as in ellipse.
void dropShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0, 0, 0, alpha * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

// Strokes one line twice, the wider outline first, so 1.5 units of it show on each side. The round
// caps close the outline at both ends, and they stay set on the context for later strokes.
void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double width, const Rgb& c,
          const Rgb& outline) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, outline);
    cairo_set_line_width(cr, width + 3);
    cairo_stroke_preserve(cr);
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

namespace {

// A Pango layout of the text in the style's face, shrunk until it fits the style's box (wrapped at its
// wrap width first, when it has one); `ink` and `logical` get its extents.
PangoLayout* fittedLayout(cairo_t* cr, const std::string& text, const TextStyle& st, PangoRectangle* ink,
                          PangoRectangle* logical) {
    // The caller owns the returned layout and must release it with g_object_unref. Shrinking works
    // on the ink box, that is the painted pixels, not on the line height.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Fixed options: no hinting, so metrics do not depend on the surface.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    cairo_font_options_destroy(fo);
    // The font options were changed on the context after the layout was made, so the layout must
    // be told to drop what it has measured.
    pango_layout_context_changed(layout);
    pango_layout_set_alignment(layout, st.align < 0   ? PANGO_ALIGN_LEFT
                                       : st.align > 0 ? PANGO_ALIGN_RIGHT
                                                      : PANGO_ALIGN_CENTER);
    if (st.wrap > 0) {
        pango_layout_set_width(layout, int(st.wrap * PANGO_SCALE));
        // Breaks between words, and inside a word only when that word does not fit on a line of
        // its own.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // The Chinese face is taken only for Chinese text without latinDigits; the || binds before the
    // ?, so either condition alone selects the Latin face.
    const char* family = st.latinDigits || st.lang != Lang::Chn ? "DejaVu Sans" : "WenQuanYi Micro Hei";
    double size = st.size;
    // Each round cuts the size by 6 percent: 40, 37.6, 35.3 and so on. The limit ends the loop for
    // text that cannot fit; the last size tried, about 9 percent of the first, is then used as it
    // is.
    for (int attempt = 0; attempt < 40; ++attempt) {
        PangoFontDescription* fd = pango_font_description_new();
        pango_font_description_set_family(fd, family);
        pango_font_description_set_weight(fd, st.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // An absolute size is in device units, so the result does not depend on a screen
        // resolution.
        pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_layout_get_pixel_extents(layout, ink, logical);
        // A limit of zero or less means no limit in that direction.
        const bool fitsW = st.maxWidth <= 0 || ink->width <= st.maxWidth;
        const bool fitsH = st.maxHeight <= 0 || ink->height <= st.maxHeight;
        if (fitsW && fitsH) break;
        size *= 0.94;
    }
    if (st.wrap > 0 && pango_layout_get_line_count(layout) > 1) {
        // Balanced lines: the narrowest width that needs no more lines.
        const int lines = pango_layout_get_line_count(layout);
        int width = int(st.wrap);
        // Narrows by 2 units at a time until the text would need another line. This evens out a
        // long first line followed by a single short word.
        while (width > 8) {
            pango_layout_set_width(layout, (width - 2) * PANGO_SCALE);
            if (pango_layout_get_line_count(layout) > lines) break;
            width -= 2;
        }
        // The trial that broke the loop left the layout too narrow, so the last good width is put
        // back. Moving the line breaks and the aligned lines changes the ink box, so it is
        // measured again.
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_get_pixel_extents(layout, ink, logical);
    }
    return layout;
}

// Fills (and outlines, and shadows) the layout with its logical top-left at (x, y).
void paintLayout(cairo_t* cr, PangoLayout* layout, double x, double y, const PangoRectangle& ink,
                 const TextStyle& st) {
    // The layers go from back to front: shadow, outline, fill. The outline is stroked before the
    // fill, which then covers its inner half, so thick outlines do not eat into the letters.
    // Colour and line width are undone by the restore, but the path is not, hence the explicit
    // clearing before it.
    cairo_save(cr);
    if (st.shadow) {
        // The shadow lies 1 to the right and at least 2 down; an outline of 5 moves it down by 3.
        // It is stroked as well as filled so that it matches the outlined letters in size.
        cairo_move_to(cr, x + 1, y + std::max(2.0, st.outlineWidth * 0.6));
        pango_cairo_layout_path(cr, layout);
        setColor(cr, withAlpha(st.outline, 0.45));
        cairo_set_line_width(cr, st.outlineWidth);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    if (st.outlineWidth > 0) {
        setColor(cr, st.outline);
        cairo_set_line_width(cr, st.outlineWidth);
        cairo_stroke_preserve(cr);
    }
    // A negative red in fillBottom means a plain fill. The gradient spans the ink box, so the end
    // colours fall on the real top and bottom of the letters, not in the empty space around them.
    if (st.fillBottom.r >= 0)
        fillVertical(cr, y + ink.y, y + ink.y + ink.height, st.fill, st.fillBottom);
    else
        fillKeep(cr, st.fill);
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace

// Centres the painted pixels on (cx, cy), which makes digits and capitals sit in the visual middle
// of a button. With align below zero cx is the left edge of the ink instead; the other values
// centre it. Returns the ink size after any shrinking.
std::pair<double, double> drawText(cairo_t* cr, const std::string& text, double cx, double cy,
                                   const TextStyle& st) {
    PangoRectangle ink{}, logical{};
    PangoLayout* layout = fittedLayout(cr, text, st, &ink, &logical);
    // ink.x is the gap between the layout's origin and the first painted pixel. With ink.x 3,
    // width 40 and cx 100 the origin is 77, and the ink runs from 80 to 120.
    const double x = st.align < 0 ? cx - ink.x : cx - ink.x - ink.width / 2.0;
    const double y = cy - ink.y - ink.height / 2.0;
    paintLayout(cr, layout, x, y, ink, st);
    g_object_unref(layout);
    return {double(ink.width), double(ink.height)};
}

// Places text by its baseline and its logical width, which includes the space around the letters,
// so pieces of different height line up and can follow one another. x is the left edge, the right
// edge or the centre, depending on align. The returned width is how far to advance.
double drawTextOnBaseline(cairo_t* cr, const std::string& text, double x, double baseline,
                          const TextStyle& st) {
    PangoRectangle ink{}, logical{};
    PangoLayout* layout = fittedLayout(cr, text, st, &ink, &logical);
    const double width = logical.width;
    const double left = st.align < 0 ? x : st.align > 0 ? x - width : x - width / 2.0;
    paintLayout(cr, layout, left - logical.x,
                baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE), ink, st);
    g_object_unref(layout);
    return width;
}

// Measures with the same fitting as drawTextOnBaseline, so for the same text and style both give
// the same width, even when the text had to shrink. Nothing is painted.
double textAdvance(cairo_t* cr, const std::string& text, const TextStyle& st) {
    PangoRectangle ink{}, logical{};
    PangoLayout* layout = fittedLayout(cr, text, st, &ink, &logical);
    g_object_unref(layout);
    return logical.width;
}

// w is half the width. For s = 40 the stone is 40 wide and runs from 16.8 above cy to 18.4 below
// it, with its widest point 4.8 above. The facets reuse the corners of the silhouette, so top, mid
// and bot must stay common to all of them.
void drawGem(cairo_t* cr, double cx, double cy, double s, const Rgb& base) {
    const double w = s * 0.5, top = cy - s * 0.42, mid = cy - s * 0.12, bot = cy + s * 0.46;
    const Rgb line = darker(base, 0.55);
    // Outline silhouette.
    cairo_move_to(cr, cx - w * 0.55, top);
    cairo_line_to(cr, cx + w * 0.55, top);
    cairo_line_to(cr, cx + w, mid);
    cairo_line_to(cr, cx, bot);
    cairo_line_to(cr, cx - w, mid);
    cairo_close_path(cr);
    fillVertical(cr, top, bot, lighter(base, 0.35), darker(base, 0.25));
    strokeKeep(cr, line, std::max(1.5, s * 0.07));
    // Without this the first facet would join the silhouette's path and the next fill would paint
    // both.
    cairo_new_path(cr);
    // Facets.
    cairo_move_to(cr, cx - w * 0.55, top);
    cairo_line_to(cr, cx - w * 0.2, mid);
    cairo_line_to(cr, cx + w * 0.2, mid);
    cairo_line_to(cr, cx + w * 0.55, top);
    cairo_close_path(cr);
    // Slightly transparent, so the body's gradient still shows through. The top facet is the
    // lightest, the lower left one darker and the lower right one darkest, which reads as light
    // from the upper left.
    setColor(cr, withAlpha(lighter(base, 0.6), 0.9));
    cairo_fill(cr);
    cairo_move_to(cr, cx - w, mid);
    cairo_line_to(cr, cx - w * 0.2, mid);
    cairo_line_to(cr, cx, bot);
    cairo_close_path(cr);
    setColor(cr, withAlpha(darker(base, 0.1), 0.8));
    cairo_fill(cr);
    cairo_move_to(cr, cx + w, mid);
    cairo_line_to(cr, cx + w * 0.2, mid);
    cairo_line_to(cr, cx, bot);
    cairo_close_path(cr);
    setColor(cr, withAlpha(darker(base, 0.35), 0.8));
    cairo_fill(cr);
    // Glint.
    drawSparkle(cr, cx - w * 0.35, top + s * 0.12, s * 0.16, {1, 1, 1, 0.95});
}

// Stacked from back to front: a darker disc 0.1 r lower forms the visible edge, then come the
// face, an inner ring and a star. Because of that lower disc the coin reaches 1.1 r below cy, plus
// its line.
void drawCoin(cairo_t* cr, double cx, double cy, double r) {
    const Rgb gold = hex(0xffc629), line = hex(0x9a5b00);
    ellipse(cr, cx, cy + r * 0.1, r, r);
    fillKeep(cr, hex(0xd88a00));
    // Line widths have a floor here and in the other pictures, so that small sizes keep a visible
    // outline. For r = 8 the computed 0.96 becomes 1.2.
    strokeKeep(cr, line, std::max(1.2, r * 0.12));
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r, r * 0.98);
    // The bright centre is moved to the upper left and the radius enlarged, so the far side
    // reaches the full gold gradually.
    fillRadial(cr, cx - r * 0.3, cy - r * 0.3, r * 1.3, hex(0xfff3a0), gold);
    strokeKeep(cr, line, std::max(1.2, r * 0.12));
    cairo_new_path(cr);
    ellipse(cr, cx, cy, r * 0.68, r * 0.68);
    strokeKeep(cr, hex(0xe09a00), std::max(1.0, r * 0.1));
    cairo_new_path(cr);
    starPath(cr, cx, cy, r * 0.42, r * 0.2, 5);
    fillKeep(cr, hex(0xffe25a));
    strokeKeep(cr, hex(0xd08400), std::max(0.8, r * 0.06));
    cairo_new_path(cr);
}

// The gradient runs half of s each way, slightly more than the outline needs: the path spans from
// 0.468 s above cy to 0.45 s below. The glint on the left lobe is drawn last, over the outline.
void drawHeart(cairo_t* cr, double cx, double cy, double s) {
    heartPath(cr, cx, cy, s);
    fillVertical(cr, cy - s * 0.5, cy + s * 0.5, hex(0xff6b7d), hex(0xd81b3a));
    strokeKeep(cr, hex(0x7a0a1c), std::max(1.5, s * 0.08));
    cairo_new_path(cr);
    ellipse(cr, cx - s * 0.22, cy - s * 0.18, s * 0.12, s * 0.08);
    setColor(cr, {1, 1, 1, 0.8});
    cairo_fill(cr);
}

// The second star is a faint white highlight, smaller and moved up and to the left. Its outer
// radius of 0.45 r stays below the 0.48 r of the inner corners, so with its small offset it lies
// within the body.
void drawStar(cairo_t* cr, double cx, double cy, double r, const Rgb& base) {
    starPath(cr, cx, cy, r, r * 0.48, 5);
    fillVertical(cr, cy - r, cy + r, lighter(base, 0.45), base);
    strokeKeep(cr, darker(base, 0.5), std::max(1.5, r * 0.12));
    cairo_new_path(cr);
    starPath(cr, cx - r * 0.05, cy - r * 0.12, r * 0.45, r * 0.2, 5);
    setColor(cr, {1, 1, 1, 0.35});
    cairo_fill(cr);
}

// Traces the outline from the top centre down the right side to the tip and back up the left, with
// mirrored control points. w is half the width and t and b are the upper and lower ends, which the
// gradient uses too.
void drawShield(cairo_t* cr, double cx, double cy, double s) {
    const double w = s * 0.42, t = cy - s * 0.45, b = cy + s * 0.5;
    cairo_move_to(cr, cx, t);
    cairo_curve_to(cr, cx + w * 0.6, t + s * 0.08, cx + w, t + s * 0.06, cx + w, t + s * 0.06);
    cairo_curve_to(cr, cx + w, cy + s * 0.15, cx + w * 0.5, cy + s * 0.38, cx, b);
    cairo_curve_to(cr, cx - w * 0.5, cy + s * 0.38, cx - w, cy + s * 0.15, cx - w, t + s * 0.06);
    cairo_curve_to(cr, cx - w, t + s * 0.06, cx - w * 0.6, t + s * 0.08, cx, t);
    cairo_close_path(cr);
    fillVertical(cr, t, b, hex(0x7fd6ff), hex(0x1f6fd1));
    strokeKeep(cr, hex(0x0c2f66), std::max(1.5, s * 0.08));
    cairo_new_path(cr);
    // Emblem.
    starPath(cr, cx, cy, s * 0.2, s * 0.09, 5);
    // Clears the emblem's path as well, so the highlight stroke below starts from nothing.
    fillStroke(cr, hex(0xffe066), hex(0xa66a00), std::max(1.0, s * 0.03));
    cairo_move_to(cr, cx - w * 0.6, t + s * 0.16);
    cairo_line_to(cr, cx - w * 0.2, t + s * 0.1);
    setColor(cr, {1, 1, 1, 0.7});
    cairo_set_line_width(cr, std::max(1.0, s * 0.05));
    cairo_stroke(cr);
}

void drawPotion(cairo_t* cr, double cx, double cy, double s) {
    // A round flask with a glowing red brew: the growth power-up.
    const double r = s * 0.34, by = cy + s * 0.12;
    // The neck comes before the flask, which hides its lower end: the neck reaches 0.18 s above cy
    // and the flask begins at 0.22 s above it. The cork covers the upper end in the same way.
    roundRect(cr, cx - s * 0.1, cy - s * 0.46, s * 0.2, s * 0.28, s * 0.04);
    fillStroke(cr, hex(0xd8f2ff), hex(0x23405a), std::max(1.2, s * 0.06));
    roundRect(cr, cx - s * 0.13, cy - s * 0.52, s * 0.26, s * 0.1, s * 0.03);
    fillStroke(cr, hex(0xa0622d), hex(0x4a2a10), std::max(1.2, s * 0.05));
    ellipse(cr, cx, by, r, r);
    fillKeep(cr, hex(0xe0f4ff));
    strokeKeep(cr, hex(0x23405a), std::max(1.2, s * 0.06));
    cairo_new_path(cr);
    cairo_save(cr);
    ellipse(cr, cx, by, r * 0.86, r * 0.86);
    // Clipping to a circle slightly smaller than the flask leaves a rim of glass. The brew can
    // then be a simple rectangle whose straight top becomes the liquid's surface. cairo_clip uses
    // up the path, and the restore below lifts the clip again.
    cairo_clip(cr);
    cairo_rectangle(cr, cx - r, by - r * 0.15, 2 * r, 2 * r);
    fillVertical(cr, by - r * 0.15, by + r, hex(0xff5f8a), hex(0xc0143c));
    cairo_new_path(cr);
    for (int i = 0; i < 3; ++i) {
        // The three bubbles stand 0.3 r apart, and the middle one is 0.25 r higher because i % 2
        // is 1 there.
        ellipse(cr, cx - r * 0.3 + i * r * 0.3, by + r * 0.3 - (i % 2) * r * 0.25, r * 0.09, r * 0.09);
        setColor(cr, {1, 1, 1, 0.6});
        cairo_fill(cr);
    }
    cairo_restore(cr);
    ellipse(cr, cx - r * 0.45, by - r * 0.4, r * 0.16, r * 0.24);
    setColor(cr, {1, 1, 1, 0.85});
    cairo_fill(cr);
}

// Each side bends from one tip to the next with both control points only 0.12 r from the centre
// lines, which pulls it inwards and leaves four thin rays. Consumes the path, so callers need no
// clearing afterwards.
void drawSparkle(cairo_t* cr, double cx, double cy, double r, const Rgb& c) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy - r);
    cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
    cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
    cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
    cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
}

namespace {

// Paints and uses up the current path. The outline goes first, so the fill hides its inner half
// and also the lines between overlapping shapes in one path. For s = 40 the stroke is 4 wide and 2
// of it show. s only sets the line width here, so callers pass less than the icon's size for finer
// parts.
void iconFinish(cairo_t* cr, const Rgb& fill, const Rgb& outline, double s) {
    setColor(cr, outline);
    cairo_set_line_width(cr, std::max(2.0, s * 0.1));
    cairo_stroke_preserve(cr);
    setColor(cr, fill);
    cairo_fill(cr);
}

void thickLine(cairo_t* cr, double x0, double y0, double x1, double y1, double w, const Rgb& fill,
               const Rgb& outline) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, outline);
    cairo_set_line_width(cr, w + std::max(3.0, w * 0.5));
    cairo_stroke_preserve(cr);
    setColor(cr, fill);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

// Draws an arc from a0 to a1 in the direction of growing angles, which is clockwise on screen,
// with the arrow head at a1. The head is painted last, so it covers the end of the shaft.
void arcArrow(cairo_t* cr, double cx, double cy, double r, double a0, double a1, double w, const Rgb& fill,
              const Rgb& outline) {
    // Shaft, then a triangular head at a1.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, r, a0, a1);
        setColor(cr, pass == 0 ? outline : fill);
        cairo_set_line_width(cr, pass == 0 ? w + 4 : w);
        cairo_stroke(cr);
    }
    // (hx, hy) is the end of the shaft. For a1 = 0 that is the rightmost point, where the tangent
    // points straight down: the tip lies 1.6 w below it and the base spans 1.3 w to either side.
    const double hx = cx + r * cos(a1), hy = cy + r * sin(a1);
    const double tx = -sin(a1), ty = cos(a1);  // tangent
    const double nx = cos(a1), ny = sin(a1);
    cairo_move_to(cr, hx + tx * w * 1.6, hy + ty * w * 1.6);
    cairo_line_to(cr, hx + nx * w * 1.3, hy + ny * w * 1.3);
    cairo_line_to(cr, hx - nx * w * 1.3, hy - ny * w * 1.3);
    cairo_close_path(cr);
    iconFinish(cr, fill, outline, w * 2);
}

}  // namespace

// The shapes are laid out in fractions of h, half the icon's size, around (cx, cy). The save and
// restore keep line widths, colours and the sword's rotation from reaching the caller. An old path
// is dropped first because it would be painted with the icon. Several icons have parts in fixed
// colours and use fill for little or nothing.
void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double s, const Rgb& fill, const Rgb& outline) {
    cairo_save(cr);
    cairo_new_path(cr);
    const double h = s / 2;
    switch (icon) {
        case Icon::Play:
            cairo_move_to(cr, cx - h * 0.55, cy - h * 0.75);
            cairo_line_to(cr, cx + h * 0.8, cy);
            cairo_line_to(cr, cx - h * 0.55, cy + h * 0.75);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Next:
            for (int i = 0; i < 2; ++i) {
                // Moves the two triangles 0.35 h to the left and right. They overlap by 0.2 h, and
                // the right one is painted over the tip of the left.
                const double ox = (i - 0.5) * h * 0.7;
                cairo_move_to(cr, cx + ox - h * 0.45, cy - h * 0.6);
                cairo_line_to(cr, cx + ox + h * 0.45, cy);
                cairo_line_to(cr, cx + ox - h * 0.45, cy + h * 0.6);
                cairo_close_path(cr);
                iconFinish(cr, fill, outline, s * 0.8);
            }
            break;
        case Icon::Home:
            cairo_move_to(cr, cx, cy - h * 0.85);
            cairo_line_to(cr, cx + h * 0.85, cy - h * 0.05);
            cairo_line_to(cr, cx + h * 0.6, cy - h * 0.05);
            cairo_line_to(cr, cx + h * 0.6, cy + h * 0.75);
            // The door is a notch in the outline, not a shape on top, so the background shows
            // through it.
            cairo_line_to(cr, cx + h * 0.18, cy + h * 0.75);
            cairo_line_to(cr, cx + h * 0.18, cy + h * 0.3);
            cairo_line_to(cr, cx - h * 0.18, cy + h * 0.3);
            cairo_line_to(cr, cx - h * 0.18, cy + h * 0.75);
            cairo_line_to(cr, cx - h * 0.6, cy + h * 0.75);
            cairo_line_to(cr, cx - h * 0.6, cy - h * 0.05);
            cairo_line_to(cr, cx - h * 0.85, cy - h * 0.05);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Restart:
            // Sweeps 290 degrees and leaves a gap of 70 for the arrow head.
            arcArrow(cr, cx, cy, h * 0.55, rad(-60), rad(230), s * 0.14, fill, outline);
            break;
        case Icon::Pause:
            // Both bars go into one path and are finished together. The first ends at -0.17 h and
            // the second starts at 0.17 h, so the gap is centred.
            roundRect(cr, cx - h * 0.55, cy - h * 0.65, h * 0.38, h * 1.3, h * 0.1);
            roundRect(cr, cx + h * 0.17, cy - h * 0.65, h * 0.38, h * 1.3, h * 0.1);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Gear: {
            const int teeth = 8;
            for (int i = 0; i < teeth * 2; ++i) {
                const double a0 = i * kPi / teeth, a1 = (i + 1) * kPi / teeth;
                // Sixteen steps of 22.5 degrees alternate between tooth and gap. cairo_arc adds
                // the straight flanks itself, by joining the end of one arc to the start of the
                // next at the other radius.
                const double r = (i % 2) ? h * 0.62 : h * 0.85;
                if (i == 0) cairo_move_to(cr, cx + r * cos(a0), cy + r * sin(a0));
                cairo_arc(cr, cx, cy, r, a0, a1);
            }
            cairo_close_path(cr);
            cairo_new_sub_path(cr);
            // The hole must run against the direction of the rim: under Cairo's default winding
            // rule the two then cancel and the middle stays open. With cairo_arc it would be
            // filled.
            cairo_arc_negative(cr, cx, cy, h * 0.28, 2 * kPi, 0);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            break;
        }
        case Icon::Music:
            ellipse(cr, cx - h * 0.4, cy + h * 0.5, h * 0.28, h * 0.22);
            ellipse(cr, cx + h * 0.45, cy + h * 0.35, h * 0.28, h * 0.22);
            iconFinish(cr, fill, outline, s);
            // One open line makes both stems and the beam. It starts and ends near the right edges
            // of the note heads, for example at -0.14 h where the left head ends at -0.12 h, and
            // is painted over the finished heads.
            cairo_move_to(cr, cx - h * 0.14, cy + h * 0.5);
            cairo_line_to(cr, cx - h * 0.14, cy - h * 0.55);
            cairo_line_to(cr, cx + h * 0.72, cy - h * 0.75);
            cairo_line_to(cr, cx + h * 0.72, cy + h * 0.35);
            setColor(cr, outline);
            cairo_set_line_width(cr, s * 0.2);
            cairo_stroke_preserve(cr);
            setColor(cr, fill);
            cairo_set_line_width(cr, s * 0.1);
            cairo_stroke(cr);
            break;
        case Icon::Sound:
            cairo_move_to(cr, cx - h * 0.8, cy - h * 0.25);
            cairo_line_to(cr, cx - h * 0.45, cy - h * 0.25);
            cairo_line_to(cr, cx, cy - h * 0.7);
            cairo_line_to(cr, cx, cy + h * 0.7);
            cairo_line_to(cr, cx - h * 0.45, cy + h * 0.25);
            cairo_line_to(cr, cx - h * 0.8, cy + h * 0.25);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            for (int i = 1; i <= 2; ++i) {
                for (int pass = 0; pass < 2; ++pass) {
                    cairo_new_path(cr);
                    // The two waves have radii of 0.6 h and 0.9 h. Each is stroked wide in the
                    // outline colour, then narrow in the fill; the path is rebuilt for each pass
                    // because cairo_stroke uses it up.
                    cairo_arc(cr, cx, cy, h * (0.3 + 0.3 * i), rad(-45), rad(45));
                    setColor(cr, pass ? fill : outline);
                    cairo_set_line_width(cr, pass ? s * 0.07 : s * 0.15);
                    cairo_stroke(cr);
                }
            }
            break;
        case Icon::Cart:
            cairo_move_to(cr, cx - h * 0.9, cy - h * 0.6);
            cairo_line_to(cr, cx - h * 0.6, cy - h * 0.6);
            cairo_line_to(cr, cx - h * 0.35, cy + h * 0.3);
            cairo_line_to(cr, cx + h * 0.65, cy + h * 0.3);
            cairo_line_to(cr, cx + h * 0.85, cy - h * 0.35);
            cairo_line_to(cr, cx - h * 0.52, cy - h * 0.35);
            setColor(cr, outline);
            // The handle and basket are an open line, so iconFinish would fill the area it
            // encloses. Two strokes are used instead, which leave 0.05 s of outline on each side.
            // The wheels are closed shapes and can use iconFinish.
            cairo_set_line_width(cr, s * 0.2);
            cairo_stroke_preserve(cr);
            setColor(cr, fill);
            cairo_set_line_width(cr, s * 0.1);
            cairo_stroke(cr);
            ellipse(cr, cx - h * 0.2, cy + h * 0.62, h * 0.15, h * 0.15);
            ellipse(cr, cx + h * 0.5, cy + h * 0.62, h * 0.15, h * 0.15);
            iconFinish(cr, fill, outline, s * 0.8);
            break;
        case Icon::Check:
            cairo_move_to(cr, cx - h * 0.65, cy);
            cairo_line_to(cr, cx - h * 0.15, cy + h * 0.5);
            cairo_line_to(cr, cx + h * 0.7, cy - h * 0.55);
            setColor(cr, outline);
            // Stroked twice like the cart, since a tick is an open line; 0.065 s of outline shows
            // on each side.
            cairo_set_line_width(cr, s * 0.3);
            cairo_stroke_preserve(cr);
            setColor(cr, fill);
            cairo_set_line_width(cr, s * 0.17);
            cairo_stroke(cr);
            break;
        case Icon::Cross:
            thickLine(cr, cx - h * 0.5, cy - h * 0.5, cx + h * 0.5, cy + h * 0.5, s * 0.17, fill, outline);
            thickLine(cr, cx + h * 0.5, cy - h * 0.5, cx - h * 0.5, cy + h * 0.5, s * 0.17, fill, outline);
            thickLine(cr, cx - h * 0.5, cy - h * 0.5, cx + h * 0.5, cy + h * 0.5, s * 0.17, fill, fill);
            break;
        case Icon::Info:
            ellipse(cr, cx, cy - h * 0.55, h * 0.16, h * 0.16);
            iconFinish(cr, fill, outline, s);
            roundRect(cr, cx - h * 0.15, cy - h * 0.22, h * 0.3, h * 0.95, h * 0.08);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Back:
            cairo_move_to(cr, cx - h * 0.8, cy);
            cairo_line_to(cr, cx - h * 0.05, cy - h * 0.7);
            cairo_line_to(cr, cx - h * 0.05, cy - h * 0.28);
            cairo_line_to(cr, cx + h * 0.75, cy - h * 0.28);
            cairo_line_to(cr, cx + h * 0.75, cy + h * 0.28);
            cairo_line_to(cr, cx - h * 0.05, cy + h * 0.28);
            cairo_line_to(cr, cx - h * 0.05, cy + h * 0.7);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Share: {
            // Node centres in fractions of h. The links are drawn first so that the nodes cover
            // their ends. The links take cy directly for the first node, so giving it another y
            // here means changing them too.
            const double pts[3][2] = {{-0.5, 0}, {0.45, -0.5}, {0.45, 0.5}};
            thickLine(cr, cx + pts[0][0] * h, cy, cx + pts[1][0] * h, cy + pts[1][1] * h, s * 0.08, fill,
                      outline);
            thickLine(cr, cx + pts[0][0] * h, cy, cx + pts[2][0] * h, cy + pts[2][1] * h, s * 0.08, fill,
                      outline);
            for (auto& p : pts) {
                ellipse(cr, cx + p[0] * h, cy + p[1] * h, h * 0.24, h * 0.24);
                iconFinish(cr, fill, outline, s * 0.8);
            }
            break;
        }
        case Icon::Plus:
            thickLine(cr, cx - h * 0.6, cy, cx + h * 0.6, cy, s * 0.2, fill, outline);
            thickLine(cr, cx, cy - h * 0.6, cx, cy + h * 0.6, s * 0.2, fill, outline);
            thickLine(cr, cx - h * 0.6, cy, cx + h * 0.6, cy, s * 0.2, fill, fill);
            break;
        case Icon::Sword:
            cairo_translate(cr, cx, cy);
            // The sword is described upright around the origin. Positive angles turn clockwise on
            // screen, so the blade ends up pointing to the upper right. The guard and the grip
            // come after the blade and cover its lower end.
            cairo_rotate(cr, rad(45));
            cairo_move_to(cr, 0, -h * 0.95);
            cairo_line_to(cr, h * 0.15, -h * 0.75);
            cairo_line_to(cr, h * 0.15, h * 0.35);
            cairo_line_to(cr, -h * 0.15, h * 0.35);
            cairo_line_to(cr, -h * 0.15, -h * 0.75);
            cairo_close_path(cr);
            iconFinish(cr, {0.92, 0.96, 1, 1}, outline, s);
            roundRect(cr, -h * 0.45, h * 0.3, h * 0.9, h * 0.16, h * 0.06);
            iconFinish(cr, hex(0xffc629), outline, s);
            roundRect(cr, -h * 0.09, h * 0.45, h * 0.18, h * 0.42, h * 0.06);
            iconFinish(cr, hex(0x8b4a1c), outline, s);
            break;
        case Icon::Jump:
            cairo_move_to(cr, cx, cy - h * 0.85);
            cairo_line_to(cr, cx + h * 0.7, cy - h * 0.05);
            cairo_line_to(cr, cx + h * 0.28, cy - h * 0.05);
            cairo_line_to(cr, cx + h * 0.28, cy + h * 0.75);
            cairo_line_to(cr, cx - h * 0.28, cy + h * 0.75);
            cairo_line_to(cr, cx - h * 0.28, cy - h * 0.05);
            cairo_line_to(cr, cx - h * 0.7, cy - h * 0.05);
            cairo_close_path(cr);
            iconFinish(cr, fill, outline, s);
            break;
        case Icon::Gift:
            // Box, lid, band and bow are painted from back to front, each finished before the next
            // so that it keeps its own colour. The band runs from the lid's top to the bottom of
            // the box: -0.48 h + 1.23 h equals -0.2 h + 0.95 h.
            roundRect(cr, cx - h * 0.7, cy - h * 0.2, h * 1.4, h * 0.95, h * 0.08);
            iconFinish(cr, hex(0xff5a6e), outline, s);
            roundRect(cr, cx - h * 0.82, cy - h * 0.48, h * 1.64, h * 0.34, h * 0.08);
            iconFinish(cr, hex(0xff7a8a), outline, s);
            roundRect(cr, cx - h * 0.13, cy - h * 0.48, h * 0.26, h * 1.23, 1);
            iconFinish(cr, hex(0xffd84a), outline, s * 0.6);
            ellipse(cr, cx - h * 0.28, cy - h * 0.66, h * 0.26, h * 0.16);
            ellipse(cr, cx + h * 0.28, cy - h * 0.66, h * 0.26, h * 0.16);
            iconFinish(cr, hex(0xffd84a), outline, s * 0.6);
            break;
        case Icon::Coins:
            // The upper coin comes last and overlaps the two below it. The coins bring their own
            // colours, so fill and outline have no effect here.
            drawCoin(cr, cx - h * 0.3, cy + h * 0.25, h * 0.5);
            drawCoin(cr, cx + h * 0.3, cy + h * 0.1, h * 0.5);
            drawCoin(cr, cx, cy - h * 0.3, h * 0.5);
            break;
        case Icon::Flag:
            roundRect(cr, cx - h * 0.6, cy - h * 0.85, h * 0.16, h * 1.7, h * 0.06);
            iconFinish(cr, hex(0x9b6a3a), outline, s);
            // The cloth starts slightly inside the pole's right edge and is painted after it. Its
            // upper and lower edges bend alike, which gives the wave.
            cairo_move_to(cr, cx - h * 0.45, cy - h * 0.8);
            cairo_curve_to(cr, cx, cy - h * 1.0, cx + h * 0.2, cy - h * 0.5, cx + h * 0.75, cy - h * 0.65);
            cairo_line_to(cr, cx + h * 0.75, cy - h * 0.05);
            cairo_curve_to(cr, cx + h * 0.2, cy + h * 0.1, cx, cy - h * 0.4, cx - h * 0.45, cy - h * 0.2);
            cairo_close_path(cr);
            iconFinish(cr, hex(0xff4d5e), outline, s);
            break;
        case Icon::Skull:
            ellipse(cr, cx, cy - h * 0.12, h * 0.7, h * 0.62);
            cairo_new_sub_path(cr);
            // Cranium and jaw overlap between 0.2 h and 0.5 h and run in the same direction, so
            // they fill as one. Because iconFinish fills after stroking, the lines inside the
            // overlap disappear and one common outline remains.
            roundRect(cr, cx - h * 0.38, cy + h * 0.2, h * 0.76, h * 0.55, h * 0.12);
            iconFinish(cr, fill, outline, s);
            ellipse(cr, cx - h * 0.28, cy - h * 0.1, h * 0.17, h * 0.2);
            ellipse(cr, cx + h * 0.28, cy - h * 0.1, h * 0.17, h * 0.2);
            setColor(cr, outline);
            cairo_fill(cr);
            break;
        case Icon::Lock:
            for (int pass = 0; pass < 2; ++pass) {
                cairo_new_path(cr);
                // The angles from pi to 2 pi give the upper half of the circle. It ends level with
                // the body's top edge, and the body, painted afterwards, closes it off.
                cairo_arc(cr, cx, cy - h * 0.15, h * 0.38, kPi, 2 * kPi);
                setColor(cr, pass ? fill : outline);
                cairo_set_line_width(cr, pass ? s * 0.1 : s * 0.2);
                cairo_stroke(cr);
            }
            roundRect(cr, cx - h * 0.6, cy - h * 0.15, h * 1.2, h * 0.9, h * 0.15);
            iconFinish(cr, hex(0xffc629), outline, s);
            break;
    }
    cairo_restore(cr);
}

// Fills the canvas with the button apart from a margin of 2, which leaves room for half of the 3
// wide line. Returns how far the face has sunk, so that the caller can move its label or icon by
// the same amount.
double drawButtonBase(Canvas& c, ButtonShape shape, const Rgb& base, bool pressed) {
    cairo_t* cr = c.cr();
    const double W = c.width(), H = c.height();
    const double depth = std::max(3.0, H * 0.07);
    const double shift = pressed ? depth * 0.7 : 0;
    // At H = 100 the depth is 7 and the face is 89 high. Released, it starts at 2; pressed, at
    // 6.9.
    const double x = 2, y = 2 + shift, w = W - 4, h = H - 4 - depth;
    const Rgb face = pressed ? darker(base, 0.12) : base;
    const Rgb line = darker(base, 0.62);
    // Base, face and clip share this outline, so they match exactly in shape. The circle becomes
    // an ellipse when the canvas is not square.
    auto path = [&](double yy, double hh) {
        if (shape == ButtonShape::Circle)
            ellipse(cr, x + w / 2, yy + hh / 2, w / 2, hh / 2);
        else
            roundRect(cr, x, yy, w, hh, shape == ButtonShape::Pill ? hh / 2 : std::min(w, hh) * 0.24);
    };
    // Base (the button's thickness).
    path(y + depth - shift, h);
    // The shift is taken off again in the line above, so the base stays at the same place, 9 for H
    // = 100, while the face moves down onto it. Pressed, 2.1 of the thickness still shows.
    fillKeep(cr, darker(base, 0.38));
    strokeKeep(cr, line, 3);
    cairo_new_path(cr);
    // Face.
    path(y, h);
    fillVertical(cr, y, y + h, lighter(face, 0.28), darker(face, 0.08));
    strokeKeep(cr, line, 3);
    cairo_new_path(cr);
    // Gloss on the upper half.
    cairo_save(cr);
    path(y, h);
    // Keeps the gloss inside the face whatever its shape. The restore removes the clip before the
    // canvas goes back to the caller.
    cairo_clip(cr);
    if (shape == ButtonShape::Circle)
        ellipse(cr, x + w / 2, y + h * 0.3, w * 0.38, h * 0.2);
    else
        roundRect(cr, x + 6, y + 4, w - 12, h * 0.42, std::min(w, h) * 0.18);
    setColor(cr, {1, 1, 1, pressed ? 0.18 : 0.32});
    cairo_fill(cr);
    cairo_restore(cr);
    return shift;
}

// Builds the panel inside the given box from back to front. The darker copy lies 4 lower than the
// rim and shows below it as thickness; both are 6 shorter than the box to make room for that.
void drawPanel(cairo_t* cr, double x, double y, double w, double h, double r, const Rgb& face,
               const Rgb& rim) {
    // Outer rim with depth, inner cream face, and a dashed stitch line.
    roundRect(cr, x + 1, y + 5, w - 2, h - 6, r);
    fillKeep(cr, darker(rim, 0.4));
    cairo_new_path(cr);
    roundRect(cr, x + 1, y + 1, w - 2, h - 6, r);
    fillVertical(cr, y, y + h, lighter(rim, 0.2), darker(rim, 0.1));
    strokeKeep(cr, darker(rim, 0.6), 3);
    cairo_new_path(cr);
    // The rim is 8 percent of the shorter side, up to 12: a side of 100 gives 8, a side of 200
    // gives 12 instead of 16.
    const double m = std::min(12.0, std::min(w, h) * 0.08);
    // The face ends 5 higher than the margin alone would put it, because the rim itself stops
    // above the bottom of the box. The corner radius shrinks with the inset so that the curves run
    // alongside each other, but not below 2.
    roundRect(cr, x + m, y + m, w - 2 * m, h - 2 * m - 5, std::max(2.0, r - m * 0.6));
    fillVertical(cr, y + m, y + h - m, lighter(face, 0.3), face);
    strokeKeep(cr, darker(rim, 0.35), 2);
    cairo_new_path(cr);
    const double d[] = {6, 5};
    cairo_set_dash(cr, d, 2, 0);
    roundRect(cr, x + m + 5, y + m + 5, w - 2 * m - 10, h - 2 * m - 15, std::max(2.0, r - m));
    setColor(cr, withAlpha(darker(face, 0.25), 0.8));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The dash is part of the context and is not saved here, so without this reset later strokes
    // by the caller would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The two tails are drawn first and the band over their inner ends. w is the width of the band
// alone; each tail sticks out a further 0.42 h.
void drawRibbon(cairo_t* cr, double cx, double cy, double w, double h, const Rgb& base) {
    const Rgb line = darker(base, 0.55);
    const double tail = h * 0.7;
    for (int side = -1; side <= 1; side += 2) {
        // side mirrors the tail. For h = 40 the tail measure is 28: the outer end lies 16.8 beyond
        // the band, the inner end 11.2 behind it, and the V cut goes 12.6 deep.
        const double ex = cx + side * (w / 2 + tail * 0.6);
        cairo_move_to(cr, cx + side * (w / 2 - tail * 0.4), cy - h * 0.2);
        cairo_line_to(cr, ex, cy - h * 0.2);
        cairo_line_to(cr, ex - side * tail * 0.45, cy + h * 0.25);
        cairo_line_to(cr, ex, cy + h * 0.7);
        cairo_line_to(cr, cx + side * (w / 2 - tail * 0.4), cy + h * 0.7);
        cairo_close_path(cr);
        fillKeep(cr, darker(base, 0.25));
        strokeKeep(cr, line, 3);
        cairo_new_path(cr);
    }
    cairo_move_to(cr, cx - w / 2, cy - h / 2);
    // The upper and lower edges have control points raised by the same 0.12 h, so the band arches
    // without changing its height. A cubic reaches three quarters of that in the middle, 3.6 for h
    // = 40.
    cairo_curve_to(cr, cx - w / 4, cy - h * 0.62, cx + w / 4, cy - h * 0.62, cx + w / 2, cy - h / 2);
    cairo_line_to(cr, cx + w / 2, cy + h / 2);
    cairo_curve_to(cr, cx + w / 4, cy + h * 0.38, cx - w / 4, cy + h * 0.38, cx - w / 2, cy + h / 2);
    cairo_close_path(cr);
    fillVertical(cr, cy - h / 2, cy + h / 2, lighter(base, 0.3), darker(base, 0.05));
    strokeKeep(cr, line, 3);
    cairo_new_path(cr);
}

}  // namespace resgen
