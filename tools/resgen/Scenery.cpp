/*
 * Paints the backdrops, shop screen, clouds, tile sets and stage map with cairo and hands each to
 * the output as JPEG or PNG. Scenes are built from back to front at a fixed height of 480, so
 * later hills hide the foot of what came before. The ridge line depends only on its arguments;
 * calling it again with a hill's numbers tells where a tree or flower meets the ground. Tile sets
 * are laid out by tile number, and the chunk preview finds tiles with the same arithmetic. Cairo's
 * path, clip and dash carry over between calls, so shapes end with a cleared path and clips sit
 * between save and restore.
 */
#include <cmath>
#include <cstdio>

#include "Art.h"

namespace resgen {

namespace {

// A periodic height profile: sums of sines whose periods divide the tile width, so the picture tiles.
double ridge(double x, double width, double base, double amp, int seed) {
    // The sum stays within 1.95 either way, the total of the four weights. With base 270 and amp
    // 40 the line therefore stays between 192 and 348. It is subtracted because cairo's y points
    // down, so a positive sum makes a crest.
    double y = 0;
    // These must be whole waves per width, or the heights at x = 0 and x = width would differ and
    // leave a step at the seam. Seed 3 gives 2, 2, 6 and 5.
    const int harmonics[4] = {1 + seed % 2, 2 + seed % 3, 3 + seed % 4, 5 + seed % 3};
    const double amps[4] = {1.0, 0.5, 0.3, 0.15};
    for (int k = 0; k < 4; ++k) y += amps[k] * std::sin(2 * kPi * harmonics[k] * x / width + seed * 1.7 + k);
    return base - amp * y;
}

// Closes the ridge line down to the bottom edge and fills it. The gradient starts at base minus
// twice amp, just above the highest point the ridge can reach, so the top colour falls on the
// crests.
void hills(cairo_t* cr, double width, double base, double amp, int seed, const Rgb& top, const Rgb& bottom) {
    cairo_move_to(cr, 0, 480);
    for (int x = 0; x <= int(width); x += 4) cairo_line_to(cr, x, ridge(x, width, base, amp, seed));
    cairo_line_to(cr, width, 480);
    cairo_close_path(cr);
    fillVertical(cr, base - amp * 2, 480, top, bottom);
    cairo_new_path(cr);
}

void sky(cairo_t* cr, double w, const Rgb& top, const Rgb& bottom) {
    cairo_rectangle(cr, 0, 0, w, 480);
    fillVertical(cr, 0, 480, top, bottom);
    cairo_new_path(cr);
}

// Builds a cloud from six circles in units of s around (cx, cy). They are filled together as one
// path, so overlaps don't show as denser spots when alpha is below 1.
void puffCloud(cairo_t* cr, double cx, double cy, double s, double alpha) {
    const double parts[6][3] = {{-0.5, 0.1, 0.35}, {-0.2, -0.15, 0.45}, {0.2, -0.2, 0.4},
                                {0.5, 0.05, 0.33}, {0.0, 0.15, 0.4},    {-0.75, 0.2, 0.22}};
    for (auto& p : parts) {
        // Without a new sub-path cairo_arc would draw a straight line from the end of the previous
        // circle.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + p[0] * s, cy + p[1] * s, p[2] * s, 0, 2 * kPi);
    }
    setColor(cr, hex(0xb8d4ec, alpha));
    cairo_save(cr);
    cairo_translate(cr, 0, s * 0.06);
    cairo_fill_preserve(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    for (auto& p : parts) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + p[0] * s, cy + p[1] * s, p[2] * s, 0, 2 * kPi);
    }
    fillVertical(cr, cy - s * 0.6, cy + s * 0.5, hex(0xffffff, alpha), hex(0xe4f0fa, alpha));
    cairo_new_path(cr);
}

void tree(cairo_t* cr, double x, double y, double s, const Rgb& leaf) {
    cairo_rectangle(cr, x - 3 * s, y - 20 * s, 6 * s, 20 * s);
    setColor(cr, hex(0x7a4a26));
    cairo_fill(cr);
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, x, y - (60 - k * 12) * s);
        cairo_line_to(cr, x + (18 + k * 5) * s, y - (24 - k * 6) * s);
        cairo_line_to(cr, x - (18 + k * 5) * s, y - (24 - k * 6) * s);
        cairo_close_path(cr);
    }
    setColor(cr, leaf);
    cairo_fill(cr);
}

// Stage type 0: a bright meadow with far mountains.
void meadow(Canvas& c) {
    cairo_t* cr = c.cr();
    // Horizontal places are fractions of the width while heights are fixed pixels, so the scene
    // adapts to other widths but not to other heights.
    const double w = c.width();
    sky(cr, w, hex(0x5cc2ff), hex(0xd8f4ff));
    ellipse(cr, w * 0.25, 80, 46, 46);
    fillRadial(cr, w * 0.25, 80, 90, hex(0xfffbe0), hex(0xfff3a0, 0));
    cairo_new_path(cr);
    ellipse(cr, w * 0.25, 80, 34, 34);
    setColor(cr, hex(0xfff7c8));
    cairo_fill(cr);
    hills(cr, w, 270, 40, 3, hex(0xa9c8e8), hex(0xc8def0));
    hills(cr, w, 320, 26, 5, hex(0x8fd47a), hex(0x6cbf5a));
    for (int k = 0; k < 6; ++k) {
        const double x = w * (k + 0.3) / 6;
        // The ridge arguments must match the hill just drawn, or the trees would leave the ground.
        // The extra 6 pixels sink the trunk into the slope, and the nearer hill drawn afterwards
        // passes in front.
        tree(cr, x, ridge(x, w, 320, 26, 5) + 6, 0.9, hex(0x3f9a4a));
    }
    hills(cr, w, 390, 18, 8, hex(0x6cc04a), hex(0x4aa33a));
    for (int k = 0; k < 14; ++k) {
        const double x = w * (k + 0.5) / 14, y = ridge(x, w, 390, 18, 8) + 20 + (k % 3) * 12;
        ellipse(cr, x, y, 3, 3);
        setColor(cr, k % 2 ? hex(0xfff27a) : hex(0xff8fb0));
        cairo_fill(cr);
    }
}

// Stage type 1: a sunset canyon.
void canyon(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    sky(cr, w, hex(0xff8a5c), hex(0xffe0a0));
    ellipse(cr, w * 0.7, 210, 60, 60);
    setColor(cr, hex(0xfff0b0, 0.9));
    cairo_fill(cr);
    // Mesas: flat-topped blocks whose positions repeat with the width.
    for (int layer = 0; layer < 2; ++layer) {
        const Rgb col = layer ? hex(0xc8643a) : hex(0xe89a6a);
        const double top = layer ? 300 : 250;
        for (int k = 0; k < 4; ++k) {
            // The near row is moved on by 0.15 of the spacing so that the two rows don't line up,
            // and odd blocks are 30 pixels wider.
            const double x = w * (k + 0.15 * layer) / 4, mw = w / 6 + (k % 2) * 30;
            const double h = top - (k % 3) * 30;
            cairo_move_to(cr, x - 20, 480);
            cairo_line_to(cr, x, h);
            cairo_line_to(cr, x + mw, h);
            cairo_line_to(cr, x + mw + 20, 480);
            cairo_close_path(cr);
            // Repeats the block one width to either side, so a part cut off at one edge returns at
            // the other. At width 717 the last near block ends at about 734, and its copy reaches
            // 17 pixels in from the left.
            for (double shift : {0.0, -w, w}) {
                cairo_save(cr);
                // Cairo fixes path points with the transform in force when they are added, so the
                // shift must come before the outline.
                cairo_translate(cr, shift, 0);
                cairo_move_to(cr, x - 20, 480);
                cairo_line_to(cr, x, h);
                cairo_line_to(cr, x + mw, h);
                cairo_line_to(cr, x + mw + 20, 480);
                cairo_close_path(cr);
                fillVertical(cr, h, 480, lighter(col, 0.1), darker(col, 0.2));
                cairo_new_path(cr);
                cairo_rectangle(cr, x, h, mw, 6);
                setColor(cr, lighter(col, 0.35));
                cairo_fill(cr);
                cairo_restore(cr);
            }
            cairo_new_path(cr);
        }
    }
    hills(cr, w, 410, 12, 2, hex(0xd9a05a), hex(0xb8783a));
}

// Stage type 2: a snowy night with stars and aurora.
void snow(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width();
    sky(cr, w, hex(0x1a2356), hex(0x4a5aa0));
    // With a fixed seed the stars depend only on the width and the order of draws; an extra draw
    // in the loop would move the stars after it.
    Rng rng(33);
    for (int k = 0; k < 70; ++k) {
        const double x = rng.range(0, w), y = rng.range(0, 260), r = rng.range(0.8, 2.2);
        ellipse(cr, x, y, r, r);
        setColor(cr, hex(0xffffff, rng.range(0.5, 1)));
        cairo_fill(cr);
    }
    cairo_move_to(cr, 0, 120);
    // The upper edge runs left to right and the lower one back again, which closes the band
    // without crossing. Both make two full waves over the width, so their ends match when the
    // picture repeats.
    for (int x = 0; x <= int(w); x += 8) cairo_line_to(cr, x, 110 + 25 * std::sin(2 * kPi * x / w * 2));
    for (int x = int(w); x >= 0; x -= 8) cairo_line_to(cr, x, 160 + 30 * std::sin(2 * kPi * x / w * 2 + 1));
    cairo_close_path(cr);
    fillVertical(cr, 90, 190, hex(0x6affc8, 0.35), hex(0x7a8aff, 0));
    cairo_new_path(cr);
    ellipse(cr, w * 0.8, 70, 30, 30);
    setColor(cr, hex(0xfffbe0));
    cairo_fill(cr);
    hills(cr, w, 290, 50, 4, hex(0xdde8ff), hex(0x8fa0d0));
    hills(cr, w, 360, 22, 7, hex(0xf4f8ff), hex(0xb8c8e8));
    for (int k = 0; k < 7; ++k) {
        const double x = w * (k + 0.5) / 7;
        tree(cr, x, ridge(x, w, 360, 22, 7) + 8, 0.8 + (k % 2) * 0.2, hex(0x2a5a6a));
    }
    hills(cr, w, 420, 10, 9, hex(0xffffff), hex(0xd8e4f8));
}

// One chunk tile set: 8 columns, 32-pixel tiles in the order of TileId.
Canvas tileset(int theme) {
    // Rounds the rows up so that a partly filled last row fits: with 8 columns, 17 tiles would
    // take 3 rows. The theme indexes the colour tables below and must be 0, 1 or 2.
    Canvas c(kTilesetColumns * 32, ((kTileCount + kTilesetColumns - 1) / kTilesetColumns) * 32);
    cairo_t* cr = c.cr();
    const Rgb topC[3] = {hex(0x5cc83a), hex(0xe0b060), hex(0xffffff)};
    const Rgb topD[3] = {hex(0x3a9a2a), hex(0xb8803a), hex(0xc8d8f0)};
    const Rgb dirt[3] = {hex(0xa0642e), hex(0xc8703a), hex(0x6a7ab0)};
    const Rgb plank[3] = {hex(0xc98a4b), hex(0x9a6a4a), hex(0x9ad0f0)};
    const Rgb line = hex(0x3a2210);
    // Turns a tile number into the top left pixel of its cell. With 8 columns, tile 10 is column 2
    // of row 1, at (64, 32).
    auto cell = [&](int id, double& x, double& y) {
        x = (id % kTilesetColumns) * 32;
        y = (id / kTilesetColumns) * 32;
    };
    // A negative edge darkens 4 pixels on the left, a positive one 4 on the right, and 0 neither.
    // The final restore lifts the clip, which would otherwise cut away the tiles painted later.
    auto dirtTile = [&](int id, bool stones, int edge) {
        double x, y;
        cell(id, x, y);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, 32, 32);
        cairo_clip(cr);
        cairo_rectangle(cr, x, y, 32, 32);
        fillVertical(cr, y, y + 32, dirt[theme], darker(dirt[theme], 0.12));
        cairo_new_path(cr);
        // Seeding from tile and theme keeps a tile's speckles the same whatever order the tiles
        // are painted in.
        Rng rng(id * 7 + theme);
        for (int k = 0; k < (stones ? 4 : 2); ++k) {
            ellipse(cr, x + rng.range(4, 28), y + rng.range(4, 28), stones ? 4 : 2, stones ? 3 : 1.5);
            setColor(cr, stones ? lighter(dirt[theme], 0.3) : darker(dirt[theme], 0.25));
            cairo_fill(cr);
        }
        if (edge != 0) {
            cairo_rectangle(cr, edge < 0 ? x : x + 28, y, 4, 32);
            setColor(cr, darker(dirt[theme], 0.4));
            cairo_fill(cr);
        }
        cairo_restore(cr);
    };
    auto grassTile = [&](int id, bool flowers, int edge) {
        double x, y;
        cell(id, x, y);
        // Earth goes first because the grass covers only the top 14 pixels. The grass also hides
        // the upper end of the dark border, which is painted again further down.
        dirtTile(id, false, edge);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, 32, 32);
        cairo_clip(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 32, y);
        cairo_line_to(cr, x + 32, y + 10);
        // Walks back along the lower rim in 4-pixel steps, even points at depth 10 and odd ones at
        // 14. Both ends are even, so the fringes of neighbouring tiles meet.
        for (int k = 8; k >= 0; --k) cairo_line_to(cr, x + k * 4, y + 10 + (k % 2) * 4);
        cairo_close_path(cr);
        fillVertical(cr, y, y + 14, topC[theme], topD[theme]);
        cairo_new_path(cr);
        cairo_rectangle(cr, x, y, 32, 3);
        setColor(cr, lighter(topC[theme], 0.35));
        cairo_fill(cr);
        if (edge != 0) {
            cairo_rectangle(cr, edge < 0 ? x : x + 29, y, 3, 14);
            setColor(cr, darker(topD[theme], 0.3));
            cairo_fill(cr);
        }
        if (flowers) {
            for (int k = 0; k < 2; ++k) {
                ellipse(cr, x + 8 + k * 14, y + 6, 3, 3);
                setColor(cr, theme == 2 ? hex(0x9fd8ff) : k ? hex(0xfff27a) : hex(0xff7aa0));
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    };
    grassTile(kGrass, false, 0);
    grassTile(kGrassFlowers, true, 0);
    grassTile(kGrassLeft, false, -1);
    grassTile(kGrassRight, false, 1);
    dirtTile(kDirt, false, 0);
    dirtTile(kDirtStones, true, 0);
    dirtTile(kDirtLeft, false, -1);
    dirtTile(kDirtRight, false, 1);
    for (int id = kPlatformLeft; id <= kPlatformSingle; ++id) {
        double x, y;
        cell(id, x, y);
        // An open end is pulled in by 2 pixels and rounded, while a middle piece fills all 32
        // pixels to join its neighbours. The single piece is open on both sides and 28 pixels
        // wide.
        const double l = (id == kPlatformLeft || id == kPlatformSingle) ? 2 : 0;
        const double r = (id == kPlatformRight || id == kPlatformSingle) ? 2 : 0;
        roundRect(cr, x + l, y + 1, 32 - l - r, 16, (l || r) ? 6 : 0);
        fillVertical(cr, y + 1, y + 17, lighter(plank[theme], 0.25), plank[theme]);
        strokeKeep(cr, line, 2);
        cairo_new_path(cr);
        cairo_rectangle(cr, x + l + 1, y + 2, 30 - l - r, 3);
        setColor(cr, theme == 2 ? hex(0xffffff) : lighter(plank[theme], 0.45));
        cairo_fill(cr);
        ellipse(cr, x + 16, y + 10, 2, 2);
        setColor(cr, line);
        cairo_fill(cr);
    }
    {
        // A spiked barricade, two tiles tall: the lower tile hurts, the upper one is its tip.
        double x, y, x2, y2;
        cell(kWallBase, x, y);
        cell(kWallTop, x2, y2);
        // The barricade is drawn whole on its own canvas and copied in halves, because its two
        // tile numbers may lie anywhere in the sheet.
        Canvas wall(32, 64);
        cairo_t* w = wall.cr();
        // The post runs to y = 66 on a canvas 64 high, so its bottom outline is cut off and it
        // seems to stand in the ground.
        roundRect(w, 4, 22, 24, 44, 4);
        fillVertical(w, 22, 64, hex(0x8a8f9a), hex(0x4a4f5a));
        strokeKeep(w, hex(0x1a1c22), 2.5);
        cairo_new_path(w);
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(w, 5 + k * 8, 24);
            cairo_line_to(w, 9 + k * 8, 4 + (k == 1 ? -2 : 4));
            cairo_line_to(w, 13 + k * 8, 24);
            cairo_close_path(w);
        }
        fillVertical(w, 2, 24, hex(0xffffff), hex(0xb0b8c8));
        strokeKeep(w, hex(0x1a1c22), 2);
        cairo_new_path(w);
        for (int k = 0; k < 2; ++k) {
            cairo_rectangle(w, 4, 34 + k * 16, 24, 4);
            setColor(w, hex(0xffc629));
            cairo_fill(w);
        }
        cairo_save(cr);
        cairo_rectangle(cr, x2, y2, 32, 32);
        cairo_clip(cr);
        cairo_set_source_surface(cr, wall.surface(), x2, y2);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, 32, 32);
        cairo_clip(cr);
        // Moving the source up by 32 pixels brings the lower half into this cell, and the clip
        // keeps the upper half out of the cell above.
        cairo_set_source_surface(cr, wall.surface(), x, y - 32);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    const Rgb gems[3] = {hex(0xff3b5c), hex(0x3fa8ff), hex(0x3fd86a)};
    for (int k = 0; k < 3; ++k) {
        double x, y;
        cell(kJewelRed + k, x, y);
        drawGem(cr, x + 16, y + 16, 26, gems[k]);
    }
    return c;
}

void stageMap(Canvas& c, const std::vector<Stage>& stages) {
    cairo_t* cr = c.cr();
    // Sea, then an island with paths between the stage stops.
    cairo_rectangle(cr, 0, 0, 800, 480);
    fillVertical(cr, 0, 480, hex(0x4ab8f0), hex(0x2a8ad8));
    cairo_new_path(cr);
    // One generator serves the waves and then the trees, so changing the number of waves also
    // moves the trees.
    Rng rng(9);
    for (int k = 0; k < 40; ++k) {
        const double x = rng.range(0, 800), y = rng.range(0, 480);
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + 5, y - 3, x + 10, y - 3, x + 15, y);
        setColor(cr, hex(0xffffff, 0.5));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    roundRect(cr, 40, 50, 720, 380, 120);
    fillKeep(cr, hex(0xffe3a0));
    cairo_new_path(cr);
    roundRect(cr, 56, 64, 688, 352, 110);
    fillVertical(cr, 64, 416, hex(0x9ee07a), hex(0x6cc04a));
    cairo_new_path(cr);
    for (int k = 0; k < 26; ++k) {
        const double x = rng.range(90, 710), y = rng.range(90, 400);
        tree(cr, x, y, 0.55, hex(0x3f9a4a));
    }
    // Trail.
    const double dash[] = {10, 8};
    // The first pass lays a broad sandy band, the second a dashed white line over it. The path is
    // built twice because cairo_stroke clears it.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        for (size_t i = 0; i < stages.size(); ++i) {
            // Stage positions count y up from the bottom edge and cairo counts down, so a mapY of
            // 100 becomes 380.
            const double x = stages[i].mapX, y = 480 - stages[i].mapY;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        if (pass == 0) {
            setColor(cr, hex(0xd8b070));
            cairo_set_line_width(cr, 14);
            cairo_stroke(cr);
        } else {
            cairo_set_dash(cr, dash, 2, 0);
            setColor(cr, hex(0xffffff, 0.85));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            // Dashes are switched off again, or the outlines of the stage stops would come out
            // broken.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
    }
    for (const auto& s : stages) {
        const double x = s.mapX, y = 480 - s.mapY;
        ellipse(cr, x, y, 18, 9);
        fillStroke(cr, hex(0xf4f0e8), hex(0x6a5a40), 2.5);
        char num[16];
        snprintf(num, sizeof num, "%d", s.index + 1);
        TextStyle st;
        st.size = 16;
        st.outline = hex(0x3a2410);
        st.outlineWidth = 3.5;
        drawText(cr, num, x + 24, y + 6, st);
    }
}

}  // namespace

// Composes each chunk over the backdrop of its theme and passes the picture on as a preview. The
// tile set and backdrop are drawn once and shared by all chunks.
void previewChunks(Output& out, int theme, const std::vector<std::pair<std::string, ChunkTiles>>& chunks) {
    Canvas tiles = tileset(theme);
    Canvas bg(800, 480);
    if (theme == 0)
        meadow(bg);
    else if (theme == 1)
        canyon(bg);
    else
        snow(bg);
    for (const auto& [name, t] : chunks) {
        Canvas c(800, 480);
        cairo_t* cr = c.cr();
        c.paste(bg.surface(), 0, 0);
        for (const auto* layer : {&t.root, &t.hinder, &t.jewel}) {
            for (int i = 0; i < kCols * kRows; ++i) {
                const uint32_t g = (*layer)[i];
                if (!g) continue;
                // A cell stores the tile number plus 1, which leaves 0 free for an empty cell.
                // Cells run row by row from the top left.
                const int id = int(g) - 1, x = (i % kCols) * 32, y = (i / kCols) * 32;
                cairo_save(cr);
                cairo_rectangle(cr, x, y, 32, 32);
                cairo_clip(cr);
                // Shifts the whole sheet so that the wanted tile falls on the clipped cell. With 8
                // columns, tile 10 puts the sheet's corner 64 pixels left of the cell and 32 above
                // it.
                cairo_set_source_surface(cr, tiles.surface(), x - (id % kTilesetColumns) * 32,
                                         y - (id / kTilesetColumns) * 32);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        for (const auto& [ex, ey] : t.enemies) {
            // ey is the height of the oval's lowest point above the bottom edge. With ey = 96 the
            // centre is at y = 354, and the radius of 30 reaches down to 384, which is 480 - 96.
            ellipse(cr, ex, 480 - ey - 30, 26, 30);
            fillStroke(cr, hex(0x9b59d0, 0.85), hex(0x24140c), 3);
        }
        out.preview("chunk view " + name, c.surface());
    }
}

// Background numbers don't follow the stage types: type 0 is background2.jpg, type 1
// background.jpg and type 2 background3.jpg.
void writeScenery(Output& out, const std::vector<Stage>& stages) {
    {
        Canvas c(720, 480);
        meadow(c);
        out.jpeg("background2.jpg", c);
    }
    {
        Canvas c(717, 480);
        canyon(c);
        out.jpeg("background.jpg", c);
    }
    {
        Canvas c(800, 480);
        snow(c);
        out.jpeg("background3.jpg", c);
    }
    {
        Canvas c(800, 480);
        meadow(c);
        cairo_rectangle(c.cr(), 0, 400, 800, 80);
        fillVertical(c.cr(), 400, 480, hex(0x5cc83a), hex(0x3a9a2a));
        cairo_new_path(c.cr());
        out.jpeg("mainBackground.jpg", c);
    }
    {
        // The shop: a wooden stall with four shelves for the items, the inventory on the left and the
        // purse on top (the game writes the counts at (140, 217), (140, 130) and (511, 393)).
        Canvas c(800, 480);
        cairo_t* cr = c.cr();
        cairo_rectangle(cr, 0, 0, 800, 480);
        fillVertical(cr, 0, 480, hex(0xffd9a0), hex(0xf0a860));
        cairo_new_path(cr);
        for (int x = 0; x < 800; x += 40) {
            cairo_rectangle(cr, x, 0, 20, 480);
            setColor(cr, hex(0xffffff, 0.08));
            cairo_fill(cr);
        }
        drawPanel(cr, 30, 215, 220, 180, 24);
        // The icons use the game's upward y turned over, which keeps them level with the counts:
        // 217 becomes 263.
        drawPotion(cr, 82, 480 - 217, 50);
        drawShield(cr, 82, 480 - 130, 48);
        // The purse ends before the coin-pack button (x 595 to 745).
        drawPanel(cr, 440, 60, 146, 56, 20);
        drawCoin(cr, 466, 480 - 393, 20);
        const char* names[4] = {"chest", "potion", "shield", "pet"};
        // The prices become part of the picture, so a changed price shows only once the picture is
        // generated again.
        const int prices[4] = {10000, 10000, 10000, 200000};
        for (int i = 0; i < 4; ++i) {
            // Centres the shelves at y = 152, 240, 328 and 416; at 80 pixels high they leave gaps
            // of 8.
            const double y = 480 - (328 - 88 * i);
            drawPanel(cr, 300, y - 40, 460, 80, 20);
            ellipse(cr, 360, y, 30, 28);
            setColor(cr, hex(0xfff0c0));
            cairo_fill(cr);
            if (i == 0) {
                roundRect(cr, 338, y - 14, 44, 32, 6);
                fillStroke(cr, hex(0xb8692e), hex(0x3a1c08), 2.5);
                cairo_rectangle(cr, 338, y - 2, 44, 5);
                fillStroke(cr, hex(0xffc629), hex(0x3a1c08), 1.5);
            } else if (i == 1) {
                drawPotion(cr, 360, y, 48);
            } else if (i == 2) {
                drawShield(cr, 360, y, 46);
            } else {
                drawPet(cr, 360, y + 4, 1.2, 20, 0);
            }
            (void)names;
            drawCoin(cr, 430, y, 14);
            TextStyle st;
            st.size = 26;
            st.align = -1;
            st.fill = hex(0xfff27a);
            st.outline = hex(0x5a2a00);
            drawText(cr, std::to_string(prices[i]), 452, y, st);
        }
        out.jpeg("shopBackground.jpg", c);
    }
    for (int k = 1; k <= 3; ++k) {
        const int w = 100 + k * 40, h = 50 + k * 12;
        Canvas c(w, h);
        puffCloud(c.cr(), w / 2.0, h / 2.0 + 4, w * 0.52, 0.95);
        // Clouds need PNG because the sky must show through around them and JPEG has no
        // transparency.
        out.png("cloud" + std::to_string(k) + ".png", c);
    }
    for (int t = 0; t < 3; ++t) {
        Canvas c = tileset(t);
        out.png(kThemes[t].tileset, c);
    }
    {
        Canvas c(800, 480);
        stageMap(c, stages);
        out.png("choose_tiles.png", c);
    }
}

}  // namespace resgen
