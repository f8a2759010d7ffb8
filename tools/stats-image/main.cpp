// ember-stats-image: draws the picture the director's statistics labels read their characters from.
//
//   ember-stats-image --png stats.png --source ember/loop/StatsImage.cpp
//
// White glyphs on transparency, one row of 12 x 32 pixel cells from "." (46) to "~" (126) in code order,
// in the top 32 rows of a 999 x 54 picture. The rows below the cells stay clear: a character below "."
// (the spaces of the counts) selects a cell past the picture, which samples its clear edge.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Canvas.h"

namespace {

constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr char kFirst = '.';
constexpr char kLast = '~';
constexpr double kFontPixels = 19.0;
// The baseline of every cell, so that digits, letters and signs stand on one line.
constexpr double kBaseline = 23.0;
const char* const kFamily = "DejaVu Sans Mono";

void drawCharacter(cairo_t* cr, PangoLayout* layout, char character, int cell) {
    const char text[2] = {character, '\0'};
    pango_layout_set_text(layout, text, 1);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
    // Centred across the cell by its ink, standing on the common baseline.
    const double x = cell * kCellWidth + (kCellWidth - ink.width) / 2.0 - ink.x;
    const double y = kBaseline - baseline;
    cairo_save(cr);
    cairo_rectangle(cr, cell * kCellWidth, 0, kCellWidth, kCellHeight);
    cairo_clip(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

std::string drawPicture() {
    resgen::Canvas canvas(kWidth, kHeight);
    cairo_t* cr = canvas.cr();
    cairo_set_source_rgba(cr, 1, 1, 1, 1);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFamily);
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_font_description_set_absolute_size(font, kFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);

    for (char c = kFirst; c <= kLast; ++c) drawCharacter(cr, layout, c, c - kFirst);
    g_object_unref(layout);
    return resgen::encodePng(canvas.flushed());
}

std::string sourceFor(const std::string& png) {
    std::string out;
    out += "// Drawn by tools/stats-image; do not edit.\n";
    out += "#include \"ember/loop/StatsImage.h\"\n\nnamespace ember {\n\n";
    out += "const size_t kStatsImagePNGLength = " + std::to_string(png.size()) + ";\n\n";
    out += "const unsigned char kStatsImagePNG[] = {";
    for (size_t i = 0; i < png.size(); ++i) {
        char byte[16];
        std::snprintf(byte, sizeof byte, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ",
                      static_cast<unsigned char>(png[i]));
        out += byte;
    }
    out += "\n};\n\n}  // namespace ember\n";
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string pngPath;
    std::string sourcePath;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--png") == 0) pngPath = argv[i + 1];
        if (std::strcmp(argv[i], "--source") == 0) sourcePath = argv[i + 1];
    }
    if (pngPath.empty() && sourcePath.empty()) {
        std::fprintf(stderr, "usage: %s [--png file.png] [--source StatsImage.cpp]\n", argv[0]);
        return 2;
    }
    try {
        const std::string png = drawPicture();
        if (!pngPath.empty()) writeFile(pngPath, png);
        if (!sourcePath.empty()) writeFile(sourcePath, sourceFor(png));
        std::printf("%zu bytes, %d x %d\n", png.size(), kWidth, kHeight);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ember-stats-image: %s\n", e.what());
        return 1;
    }
    return 0;
}
