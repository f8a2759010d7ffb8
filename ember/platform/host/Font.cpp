#include "ember/platform/host/Font.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <cmath>

namespace ember::host {

namespace {

// Past this the font service's fixed-point sizes overflow; no texture could hold such a glyph anyway.
constexpr double kMaxPixelSize = 65536.0;

// Pango's name for the face its configuration maps the generic sans-serif family to.
constexpr const char* kSystemFamily = "Sans";

bool usableSize(double pixelSize) {
    return std::isfinite(pixelSize) && pixelSize > 0.0 && pixelSize <= kMaxPixelSize;
}

}  // namespace

std::optional<Font> Font::named(const std::string& family, double pixelSize) {
    if (family.empty() || !usableSize(pixelSize)) return std::nullopt;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::optional<Font> found;
    for (int i = 0; i < count && !found; ++i) {
        const char* name = pango_font_family_get_name(families[i]);
        if (name && g_ascii_strcasecmp(name, family.c_str()) == 0) found = Font(name, pixelSize);
    }
    g_free(families);
    return found;
}

std::optional<Font> Font::system(double pixelSize) {
    if (!usableSize(pixelSize)) return std::nullopt;
    return Font(kSystemFamily, pixelSize);
}

}  // namespace ember::host
