/*
 * Writes generated files under a root folder and collects thumbnails of the pictures for an
 * overview sheet. png and jpeg encode a canvas, pass the bytes to write, then hand the surface to
 * preview, which stores a scaled copy and, for labels matching the zoom pattern, a full-size one.
 * The pattern must therefore be set before the pictures are recorded. writeContactSheet and
 * writeZoom lay out what has been gathered so far, so they belong at the end of a run. The stored
 * surfaces belong to the object and are released in its destructor.
 */
#include "Output.h"

#include <pango/pangocairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "Files.h"

namespace resgen {

namespace {

// Shared by preview, which fits thumbnails into a cell less 8 pixels, and writeContactSheet, which
// places them; both follow a change here.
constexpr int kCellW = 150, kCellH = 120, kLabelH = 28, kColumns = 14;

// Creates the parents first: "a/b/c" makes "a", "a/b" and "a/b/c". Starting at 1 skips the leading
// slash of an absolute path, which would give an empty name. A folder that exists already is no
// error.
void makeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create folder " + part);
        }
    }
}

}  // namespace

// Uses the member, since the parameter has been moved from.
Output::Output(std::string root) : root_(std::move(root)) {
    makeDirs(root_);
}

Output::~Output() {
    for (auto& t : thumbs_) cairo_surface_destroy(t.image);
    for (auto& z : zoomed_) cairo_surface_destroy(z.second);
}

void Output::write(const std::string& relPath, const std::string& bytes) {
    const std::string full = root_ + "/" + relPath;
    const size_t slash = full.rfind('/');
    // The slash joined in above guarantees that rfind finds one, even for a name without a folder.
    makeDirs(full.substr(0, slash));
    std::string old, reason;
    bool missing = false;
    const bool exists = readRegularFile(full, old, &reason, &missing);
    // A file that exists but cannot be read stops the run instead of being overwritten; only a
    // missing one counts as new.
    if (!exists && !missing) throw std::runtime_error("cannot read " + full + ": " + reason);
    if (!exists || old != bytes) {
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + full);
    }
    // Recorded even when the bytes were equal, so files() also lists the resources left untouched.
    files_.push_back(relPath);
}

void Output::png(const std::string& relPath, const Canvas& c) {
    write(relPath, encodePng(c.flushed()));
    preview(relPath, c.surface());
}

void Output::jpeg(const std::string& relPath, const Canvas& c, int quality) {
    write(relPath, encodeJpeg(c.flushed(), quality));
    preview(relPath, c.surface());
}

void Output::preview(const std::string& label, cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // The 1.0 keeps small pictures from being enlarged. 800 x 480 gives min(142 / 800, 112 / 480)
    // = 0.1775 and a thumbnail of 142 x 85.
    const double scale = std::min({1.0, double(kCellW - 8) / w, double(kCellH - 8) / h});
    // A very thin picture would round to nothing: 1000 x 2 scales to a height of 0.28, which is
    // raised to 1.
    const int tw = std::max(1, int(std::lround(w * scale))), th = std::max(1, int(std::lround(h * scale)));
    cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* cr = cairo_create(t);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    thumbs_.push_back({label, t, w, h});
    if (!zoomPattern_.empty() && label.find(zoomPattern_) != std::string::npos) {
        // A copy, so the caller may draw on or destroy its surface afterwards.
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* c2 = cairo_create(copy);
        cairo_set_source_surface(c2, s, 0, 0);
        cairo_paint(c2);
        cairo_destroy(c2);
        zoomed_.push_back({label, copy});
    }
}

// Two passes, because the canvas size is known only once the positions are. Without any kept
// picture the result is a single pixel.
void Output::writeZoom(const std::string& path, int scale) const {
    // Row layout, wrapping at 1600 pixels.
    int x = 0, y = 0, rowH = 0, W = 0;
    std::vector<std::pair<int, int>> pos;
    for (auto& z : zoomed_) {
        const int w = cairo_image_surface_get_width(z.second) * scale + 8;
        const int h = cairo_image_surface_get_height(z.second) * scale + 8;
        // The x > 0 test lets a picture wider than 1600 have a row to itself without an empty row
        // before it.
        if (x + w > 1600 && x > 0) {
            x = 0;
            y += rowH;
            rowH = 0;
        }
        pos.push_back({x, y});
        x += w;
        W = std::max(W, x);
        rowH = std::max(rowH, h);
    }
    Canvas c(std::max(W, 1), std::max(y + rowH, 1));
    setColor(c.cr(), hex(0x7f8fa0));
    cairo_paint(c.cr());
    for (size_t i = 0; i < zoomed_.size(); ++i) {
        cairo_save(c.cr());
        cairo_translate(c.cr(), pos[i].first + 4, pos[i].second + 4);
        cairo_scale(c.cr(), scale, scale);
        cairo_set_source_surface(c.cr(), zoomed_[i].second, 0, 0);
        // Nearest keeps each source pixel a hard square. The filter belongs to the source pattern,
        // so it must be set after the source.
        cairo_pattern_set_filter(cairo_get_source(c.cr()), CAIRO_FILTER_NEAREST);
        cairo_paint(c.cr());
        cairo_restore(c.cr());
    }
    const std::string bytes = encodePng(c.flushed());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void Output::writeContactSheet(const std::string& path) const {
    // Rounds up: 15 thumbnails in 14 columns need (15 + 13) / 14 = 2 rows.
    const int rows = int((thumbs_.size() + kColumns - 1) / kColumns);
    const int W = kColumns * kCellW, H = rows * (kCellH + kLabelH) + 10;
    Canvas sheet(W, H);
    cairo_t* cr = sheet.cr();
    setColor(cr, hex(0x30343c));
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 8");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, (kCellW - 4) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    for (size_t i = 0; i < thumbs_.size(); ++i) {
        const auto& t = thumbs_[i];
        const int cx = int(i % kColumns) * kCellW, cy = int(i / kColumns) * (kCellH + kLabelH);
        // Checkerboard so transparency reads as such.
        for (int yy = 0; yy < kCellH - 4; yy += 8)
            for (int xx = 0; xx < kCellW - 4; xx += 8) {
                setColor(cr, ((xx + yy) / 8) % 2 ? hex(0x9aa0a8) : hex(0xc4c8cc));
                // The last squares are cut to the cell: the area is 146 x 116, so the column at
                // 144 is 2 wide and the row at 112 is 4 high.
                cairo_rectangle(cr, cx + 2 + xx, cy + 2 + yy, std::min(8, kCellW - 4 - xx),
                                std::min(8, kCellH - 4 - yy));
                cairo_fill(cr);
            }
        const int tw = cairo_image_surface_get_width(t.image), th = cairo_image_surface_get_height(t.image);
        cairo_set_source_surface(cr, t.image, cx + (kCellW - tw) / 2, cy + (kCellH - th) / 2);
        cairo_paint(cr);
        char size[32];
        // Shows the size before scaling, not the thumbnail's.
        snprintf(size, sizeof size, " %dx%d", t.srcW, t.srcH);
        pango_layout_set_text(layout, (t.label + size).c_str(), -1);
        setColor(cr, hex(0xffffff));
        cairo_move_to(cr, cx + 2, cy + kCellH);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    const std::string bytes = encodePng(sheet.flushed());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace resgen
