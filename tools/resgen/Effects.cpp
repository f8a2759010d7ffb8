/*
 * Draws the game's effect animations frame by frame with Cairo and writes them as sprite sheets,
 * each a plist and a PNG with the same base name. Every block of writeEffectArt works alone: it
 * opens a Sheet, draws each frame on a fresh Canvas from values derived from the frame index,
 * moves the canvas into the sheet under a name numbered from 1, and writes the sheet once the loop
 * ends. The revive block and the mascot reuse the shared hero and pet figures.
 */
#include <cmath>

#include "Art.h"
#include "Sheet.h"

namespace resgen {

namespace {

// The colour stays the same from centre to rim and only its alpha falls to 0, so the edge does not
// darken. The path is cleared at the end, which also drops any path the caller had begun.
void glowDisc(cairo_t* cr, double cx, double cy, double r, const Rgb& c) {
    ellipse(cr, cx, cy, r, r);
    fillRadial(cr, cx, cy, r, c, withAlpha(c, 0));
    cairo_new_path(cr);
}

void flame(cairo_t* cr, double x, double y, double len, double thick, double wob, double alpha) {
    // A fireball heading left: round head at x, tail to the right.
    cairo_move_to(cr, x, y);
    // The outline runs along the top edge to the tail tip at x + len, then back underneath to the
    // start. wob bends the edges and the tip by a few pixels. No control point lies left of x, so
    // the head's left limit stays fixed while the tail flickers.
    cairo_curve_to(cr, x, y - thick, x + len * 0.3, y - thick * 1.1 - wob, x + len * 0.6, y - thick * 0.5);
    cairo_curve_to(cr, x + len * 0.8, y - thick * 0.8 + wob, x + len * 0.9, y - thick * 0.2, x + len,
                   y - wob * 0.5);
    cairo_curve_to(cr, x + len * 0.8, y + thick * 0.3, x + len * 0.6, y + thick * 0.7 - wob, x + len * 0.4,
                   y + thick * 0.8);
    cairo_curve_to(cr, x + len * 0.2, y + thick * 1.1, x, y + thick, x, y);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x + len, y);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.8, alpha);
    cairo_pattern_add_color_stop_rgba(g, 0.25, 1, 0.8, 0.2, alpha);
    cairo_pattern_add_color_stop_rgba(g, 0.7, 1, 0.35, 0.1, alpha * 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0.1, 0.05, 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// The title's mascot: a big orange cat on a hill with the pet, waving.
void mascot(cairo_t* cr, int frame) {
    // One full turn over eight frames, so frame 7 leads back into frame 0 without a jump. The 8
    // must match the frame count of the "mao" loop in writeEffectArt.
    const double ph = 2 * kPi * frame / 8;
    const Rgb fur = hex(0xff9f2e), line = hex(0x4a2408), light = hex(0xffe3b8);
    const double cx = 620, base = 440;
    // Tail.
    cairo_move_to(cr, cx + 70, base - 30);
    cairo_curve_to(cr, cx + 150, base - 40 + 20 * std::sin(ph), cx + 150, base - 160 + 20 * std::sin(ph),
                   cx + 110 + 15 * std::sin(ph), base - 190);
    // The same path is stroked twice, 26 wide in the line colour and 20 wide in fur, which leaves
    // a 3 pixel outline on each side. The tail comes first so that the body covers its root.
    setColor(cr, line);
    cairo_set_line_width(cr, 26);
    cairo_stroke_preserve(cr);
    setColor(cr, fur);
    cairo_set_line_width(cr, 20);
    cairo_stroke(cr);
    // Body.
    ellipse(cr, cx, base - 80, 95, 90);
    fillRadial(cr, cx - 30, base - 130, 150, lighter(fur, 0.3), fur);
    strokeKeep(cr, line, 5);
    cairo_new_path(cr);
    ellipse(cr, cx - 10, base - 60, 55, 55);
    setColor(cr, light);
    cairo_fill(cr);
    // Stripes.
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, cx + 60 + k * 8, base - 130 + k * 30);
        cairo_line_to(cr, cx + 90, base - 120 + k * 30);
        setColor(cr, darker(fur, 0.25));
        cairo_set_line_width(cr, 7);
        cairo_stroke(cr);
    }
    // Feet.
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, cx + s * 45 - 10, base - 8, 32, 16);
        fillStroke(cr, light, line, 4);
    }
    // Head.
    const double hx = cx - 10, hy = base - 200;
    // s mirrors each ear about the head's centre line. The ears are drawn before the head, which
    // then covers their inner base corners.
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, hx + s * 30, hy - 50);
        cairo_line_to(cr, hx + s * 62, hy - 100 + (s > 0 && frame == 3 ? 8 : 0));
        cairo_line_to(cr, hx + s * 72, hy - 30);
        cairo_close_path(cr);
        fillStroke(cr, fur, line, 5);
        cairo_move_to(cr, hx + s * 38, hy - 50);
        cairo_line_to(cr, hx + s * 58, hy - 82);
        cairo_line_to(cr, hx + s * 62, hy - 42);
        cairo_close_path(cr);
        setColor(cr, hex(0xff8fa3));
        cairo_fill(cr);
    }
    ellipse(cr, hx, hy, 80, 66);
    fillRadial(cr, hx - 20, hy - 30, 110, lighter(fur, 0.35), fur);
    strokeKeep(cr, line, 5);
    cairo_new_path(cr);
    ellipse(cr, hx, hy + 22, 40, 28);
    setColor(cr, light);
    cairo_fill(cr);
    const bool blink = frame == 5;
    for (int s = -1; s <= 1; s += 2) {
        if (blink) {
            cairo_move_to(cr, hx + s * 30 - 12, hy - 6);
            cairo_curve_to(cr, hx + s * 30 - 4, hy + 2, hx + s * 30 + 4, hy + 2, hx + s * 30 + 12, hy - 6);
            setColor(cr, line);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
        } else {
            ellipse(cr, hx + s * 30, hy - 6, 13, 17);
            setColor(cr, line);
            cairo_fill(cr);
            ellipse(cr, hx + s * 30 + 4, hy - 12, 5, 6);
            setColor(cr, {1, 1, 1, 1});
            cairo_fill(cr);
        }
        ellipse(cr, hx + s * 50, hy + 16, 12, 7);
        setColor(cr, hex(0xff7b8a, 0.6));
        cairo_fill(cr);
        // Three whiskers are collected in one path and stroked together. They start 7 pixels apart
        // and end 14 apart, so they fan out.
        for (int w = -1; w <= 1; ++w) {
            cairo_move_to(cr, hx + s * 40, hy + 20 + w * 7);
            cairo_line_to(cr, hx + s * 95, hy + 14 + w * 14);
        }
        setColor(cr, line);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    starPath(cr, hx, hy + 10, 7, 5, 3, 90);
    fillStroke(cr, hex(0xff6b7d), line, 2);
    cairo_move_to(cr, hx - 14, hy + 22);
    cairo_curve_to(cr, hx - 8, hy + 32, hx - 2, hy + 30, hx, hy + 20);
    cairo_curve_to(cr, hx + 2, hy + 30, hx + 8, hy + 32, hx + 14, hy + 22);
    setColor(cr, line);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // Waving paw.
    const double wave = std::sin(ph) * 25;
    cairo_save(cr);
    cairo_translate(cr, cx - 80, base - 110);
    // The arm is built pointing down from the shoulder and then turned, so 160 degrees lifts it up
    // and slightly to the left. The wave adds up to 25 either way: 185 at frame 2 and 135 at frame
    // 6. The paw is drawn in the same turned space, so it stays at the arm's end.
    cairo_rotate(cr, rad(160 + wave));
    roundRect(cr, -16, 0, 32, 80, 16);
    fillStroke(cr, fur, line, 5);
    ellipse(cr, 0, 80, 22, 20);
    fillStroke(cr, light, line, 5);
    cairo_restore(cr);
    // Other paw on the belly.
    ellipse(cr, cx + 40, base - 70, 24, 20);
    fillStroke(cr, light, line, 4);
    // The pet flutters around.
    drawPet(cr, cx - 170 + 20 * std::cos(ph), base - 300 + 15 * std::sin(ph), 2.0, 35 * std::sin(ph * 2), 0);
    // Sparkles.
    for (int k = 0; k < 3; ++k) {
        // 2.1 radians is about a third of a turn, which spaces the three sparkles evenly on their
        // orbit around the cat.
        const double a = ph + k * 2.1;
        drawSparkle(cr, cx + 120 * std::cos(a), base - 200 + 110 * std::sin(a), 8 + 4 * std::sin(ph + k),
                    {1, 1, 0.85, 0.9});
    }
}

}  // namespace

void writeEffectArt(Output& out) {
    {
        // Revive: a column of light falls, wings open, the hero appears inside.
        Sheet s;
        for (int i = 0; i < 15; ++i) {
            Canvas c(220, 300);
            cairo_t* cr = c.cr();
            const double t = i / 14.0;
            // The beam widens from 30 to 90 pixels and is at full width once t reaches 2/3, first
            // at i = 10. Its strength holds until t = 0.8, then falls linearly to 0 at t = 1, so
            // the last frame shows only the hero.
            const double beamW = 30 + 60 * std::sin(std::min(1.0, t * 1.5) * kPi / 2);
            const double fade = t < 0.8 ? 1 : (1 - t) * 5;
            cairo_rectangle(cr, 110 - beamW / 2, 0, beamW, 290);
            cairo_pattern_t* g = cairo_pattern_create_linear(110 - beamW / 2, 0, 110 + beamW / 2, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.6, 0);
            cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 0.85, 0.75 * fade);
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.95, 0.6, 0);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            ellipse(cr, 110, 290, beamW * 0.9, 10);
            fillRadial(cr, 110, 290, beamW * 0.9, hex(0xfff6b0, 0.9 * fade), hex(0xffd84a, 0));
            cairo_new_path(cr);
            // The seed changes with i, so the sparkles scatter afresh in every frame. The fmod
            // wraps the downward shift of 24 pixels a frame, which keeps y below 290.
            Rng rng(300 + i);
            for (int k = 0; k < 10; ++k) {
                const double y = std::fmod(rng.range(0, 290) + i * 24, 290);
                drawSparkle(cr, 110 + rng.range(-beamW / 2, beamW / 2), y, rng.range(3, 8),
                            {1, 1, 0.9, 0.9 * fade});
            }
            if (i >= 5) {
                const double a = std::min(1.0, (i - 5) / 5.0);
                Pose p;
                p.lean = 0;
                p.thighF = 8;
                p.shinF = 0;
                p.thighB = -8;
                p.shinB = 0;
                p.armFU = 150 - 20 * std::sin(i);
                p.armFL = 170;
                p.armBU = -150;
                p.armBL = -170;
                p.wings = true;
                p.wingAngle = -20 + 30 * std::sin(i * 0.9);
                // The hero is drawn into a group and faded as one picture. Applying the alpha part
                // by part would let overlapping limbs show through each other.
                cairo_push_group(cr);
                // heroFootDrop is measured at scale 1, so it takes the same factor of 1.3 as the
                // figure; the feet then touch y = 290, where the pool of light is centred.
                drawHero(cr, p, 110, 290 - heroFootDrop(p) * 1.3, 1.3);
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, a);
            }
            // This must be the last step of the frame: the move hands the surface and context to
            // the sheet's side, and cr no longer belongs to c.
            s.add("revive (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        s.write(out, "revive.plist", "revive.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 8; ++i) {
            Canvas c(90, 90);
            cairo_t* cr = c.cr();
            // t starts at 1/8, so the first frame already shows an open ring. At t = 1 the ring
            // and glow have alpha 0 and only the sparkles remain, at 0.2.
            const double t = (i + 1) / 8.0;
            const double r = 10 + 32 * t;
            ellipse(cr, 45, 55, r, r * 0.9);
            setColor(cr, hex(0xfff38a, 0.8 * (1 - t)));
            cairo_set_line_width(cr, 4 * (1 - t) + 1);
            cairo_stroke(cr);
            for (int k = 0; k < 6; ++k) {
                const double a = rad(k * 60 + 30 * t);
                drawSparkle(cr, 45 + std::cos(a) * r * 0.9, 55 + std::sin(a) * r * 0.8 - t * 12,
                            7 * (1 - t) + 2, {1, 1, 0.7, 1 - t * 0.8});
            }
            glowDisc(cr, 45, 55, 18 * (1 - t) + 4, hex(0xffffff, 0.9 * (1 - t)));
            s.add("eat" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "eat.plist", "eat.png");
    }
    {
        // Fireballs fly left; the hot core sits at 20 % of the frame height.
        Sheet s(false);
        for (int i = 0; i < 8; ++i) {
            Canvas c(110, 60);
            cairo_t* cr = c.cr();
            // Eight steps of kPi / 4 make one full cycle, so the loop closes. The two flames take
            // opposite signs of wob, so the bright inner one bends against the dim outer one.
            const double wob = 4 * std::sin(i * kPi / 4);
            const double y = 60 - 0.2 * 60 - 10;
            flame(cr, 4, y, 100, 20, wob, 0.55);
            flame(cr, 6, y, 78, 15, -wob, 0.9);
            glowDisc(cr, 20, y, 16, hex(0xffffe0, 0.95));
            Rng rng(500 + i);
            for (int k = 0; k < 4; ++k) {
                ellipse(cr, rng.range(50, 105), y + rng.range(-16, 16), 2.5, 2.5);
                setColor(cr, hex(0xffd040, 0.9));
                cairo_fill(cr);
            }
            s.add("fire (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        s.write(out, "fire.plist", "fire.png");
    }
    {
        // Grass tufts kicked up by running feet.
        Sheet s;
        for (int i = 0; i < 4; ++i) {
            Canvas c(40, 30);
            cairo_t* cr = c.cr();
            for (int k = 0; k < 5; ++k) {
                // At i = 0 the blades fan out with leans from -8 to 8. Each later frame adds 2 to
                // all of them, so the whole tuft bends to the right.
                const double x = 6 + k * 7, lean = (k - 2) * 4 + i * 2;
                cairo_move_to(cr, x, 28);
                cairo_curve_to(cr, x + lean * 0.3, 20, x + lean * 0.8, 14 - i, x + lean, 8 + (k % 2) * 4);
                setColor(cr, hex(0x3f8f2a));
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
            }
            s.add("root" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "root.plist", "root.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 7; ++i) {
            Canvas c(110, 70);
            cairo_t* cr = c.cr();
            const double t = (i + 1) / 7.0;
            ellipse(cr, 55, 58, 14 + 38 * t, 5 + 8 * t);
            setColor(cr, hex(0xffffff, 0.9 * (1 - t)));
            cairo_set_line_width(cr, 5 * (1 - t) + 1);
            cairo_stroke(cr);
            // The middle ray (k = 0) stays upright while the others spread with t, faster at the
            // top than at the foot. Ring and rays both fade with 1 - t, so the seventh frame is
            // fully transparent.
            for (int k = -2; k <= 2; ++k) {
                cairo_move_to(cr, 55 + k * 12 * t, 55 - 10 * t);
                cairo_line_to(cr, 55 + k * 16 * t, 30 - 20 * t);
                setColor(cr, hex(0xfffbd0, 0.8 * (1 - t)));
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
            }
            s.add("jump_light" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "jump_light.plist", "jump_light.png");
    }
    {
        // The "ready to fly" indicator above the energy bar: a pulsing winged bolt.
        Sheet s;
        for (int i = 0; i < 7; ++i) {
            Canvas c(70, 70);
            cairo_t* cr = c.cr();
            // The pulse stays between 0.7 and 1.0 and completes one cycle in seven frames. The
            // glow radius is thus at most 33, which fits the 35 pixels from centre to edge.
            const double pulse = 0.85 + 0.15 * std::sin(i * 2 * kPi / 7);
            glowDisc(cr, 35, 35, 33 * pulse, hex(0xfff27a, 0.8));
            cairo_save(cr);
            cairo_translate(cr, 35, 35);
            cairo_scale(cr, pulse, pulse);
            cairo_move_to(cr, 4, -24);
            cairo_line_to(cr, -12, 4);
            cairo_line_to(cr, -1, 4);
            cairo_line_to(cr, -6, 24);
            cairo_line_to(cr, 13, -6);
            cairo_line_to(cr, 2, -6);
            cairo_close_path(cr);
            fillVertical(cr, -24, 24, hex(0xffffff), hex(0xffc629));
            strokeKeep(cr, hex(0xa05a00), 2.5);
            cairo_restore(cr);
            drawSparkle(cr, 35 + 24 * std::cos(i), 35 + 24 * std::sin(i), 6, {1, 1, 1, 0.9});
            s.add("power" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "power.plist", "power.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 5; ++i) {
            Canvas c(130, 50);
            cairo_t* cr = c.cr();
            const double t = (i + 1) / 5.0;
            // The same seed in each frame gives every puff the same random numbers, so the eight
            // puffs drift outwards smoothly instead of jumping. An extra rng call in the loop
            // would shift the values of all puffs after it.
            Rng rng(700);
            for (int k = 0; k < 8; ++k) {
                const double side = k < 4 ? -1 : 1;
                const double x = 65 + side * (12 + t * 40 + rng.range(0, 10));
                const double r = (5 + rng.range(0, 6)) * (0.6 + t * 0.6);
                ellipse(cr, x, 44 - t * 10 - rng.range(0, 8), r, r * 0.85);
                setColor(cr, hex(0xf6ecd6, 0.95 * (1 - t * 0.75)));
                cairo_fill_preserve(cr);
                setColor(cr, hex(0xb09070, 0.9 * (1 - t * 0.75)));
                cairo_set_line_width(cr, 1.5);
                cairo_stroke(cr);
            }
            s.add("load_" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "load_new.plist", "load_new.png");
    }
    {
        // Shock ring of a big landing, anchored bottom-right.
        Sheet s;
        for (int i = 0; i < 4; ++i) {
            Canvas c(200, 70);
            cairo_t* cr = c.cr();
            const double t = (i + 1) / 4.0;
            ellipse(cr, 120, 58, 30 + 70 * t, 8 + 10 * t);
            setColor(cr, hex(0xffe680, 0.9 * (1 - t * 0.6)));
            cairo_set_line_width(cr, 8 * (1 - t) + 2);
            cairo_stroke(cr);
            Rng rng(800);
            for (int k = 0; k < 8; ++k) {
                // The random number is a fraction of a half-width that grows 55, 70, 85, 100 over
                // the frames, so a speck keeps its side and slides out with the ring.
                const double x = 120 + rng.range(-1, 1) * (40 + 60 * t);
                ellipse(cr, x, 60 - rng.range(0, 30) * t, 6, 5);
                setColor(cr, hex(0xc9a27a, 0.9 * (1 - t * 0.7)));
                cairo_fill(cr);
            }
            s.add("bigLoad" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "bigLoad.plist", "bigLoad.png");
    }
    {
        // A rocket rises from the bottom and bursts into a ring of coloured sparks.
        Sheet s;
        const Rgb colours[3] = {hex(0xff5a7a), hex(0x6ad8ff), hex(0xffe14d)};
        for (int i = 0; i < 19; ++i) {
            Canvas c(220, 440);
            cairo_t* cr = c.cr();
            const double cx = 110, burstY = 130;
            if (i < 7) {
                // The rocket starts near y = 387 (430 - 300 / 7) and reaches 130 at i = 6, exactly
                // where the burst opens in the next frame.
                const double y = 430 - (430 - burstY) * (i + 1) / 7.0;
                cairo_move_to(cr, cx, std::min(435.0, y + 80));
                cairo_line_to(cr, cx, y);
                cairo_pattern_t* g = cairo_pattern_create_linear(0, y + 80, 0, y);
                cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.8, 0.4, 0);
                cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.95, 0.7, 1);
                cairo_set_source(cr, g);
                cairo_set_line_width(cr, 4);
                cairo_stroke(cr);
                cairo_pattern_destroy(g);
                glowDisc(cr, cx, y, 10, hex(0xfffbe0, 1));
            } else {
                const double t = (i - 7) / 11.0;
                // The square root makes the ring shoot open and then slow down: t = 0.25 already
                // gives 65 of the final 110. The fade of 1 - t * t keeps the sparks bright for
                // longer, still 0.75 at t = 0.5, and reaches 0 in the last frame.
                const double r = 20 + 90 * std::sqrt(t);
                const double fade = 1 - t * t;
                glowDisc(cr, cx, burstY, 60 * (1 - t) + 10, hex(0xffffff, 0.5 * fade));
                for (int k = 0; k < 24; ++k) {
                    const double a = 2 * kPi * k / 24;
                    const Rgb col = colours[k % 3];
                    const double x = cx + std::cos(a) * r, y = burstY + std::sin(a) * r + t * t * 40;
                    cairo_move_to(cr, cx + std::cos(a) * r * 0.7,
                                  burstY + std::sin(a) * r * 0.7 + t * t * 30);
                    cairo_line_to(cr, x, y);
                    setColor(cr, withAlpha(col, 0.7 * fade));
                    cairo_set_line_width(cr, 3);
                    cairo_stroke(cr);
                    drawSparkle(cr, x, y, 6 * fade + 2, withAlpha(lighter(col, 0.5), fade));
                }
            }
            s.add("firework (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        // The menu layer batches these frames under "firework.png": the texture must carry that name.
        s.write(out, "firework.plist", "firework.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 8; ++i) {
            Canvas c(800, 480);
            mascot(c.cr(), i);
            s.add("mao (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        s.write(out, "mao.plist", "mao.png");
    }
    {
        // A shine sweeping over the coin button, then a few twinkles (frames 4 and 5 are not used).
        Sheet s;
        for (int i = 0; i < 13; ++i) {
            Canvas c(160, 80);
            cairo_t* cr = c.cr();
            const double t = i / 12.0;
            // The slanted band travels from x = -20 to x = 180. At both ends it lies wholly
            // outside the clipped button shape, so the shine enters and leaves without popping in
            // or out.
            const double x = -20 + t * 200;
            cairo_save(cr);
            roundRect(cr, 10, 10, 140, 60, 26);
            cairo_clip(cr);
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x + 24, 0);
            cairo_line_to(cr, x - 6, 80);
            cairo_line_to(cr, x - 30, 80);
            cairo_close_path(cr);
            setColor(cr, {1, 1, 1, 0.55});
            cairo_fill(cr);
            // Dropping the clip here lets the twinkles near the button's rim spill over its edge
            // instead of being cut off.
            cairo_restore(cr);
            for (int k = 0; k < 3; ++k) {
                const double a = t * 2 * kPi + k * 2.1;
                // The size swings between 1 and 9 while the position stays fixed, and each twinkle
                // is a third of a cycle apart. Sizes of 2 or less are skipped, so a twinkle goes
                // out for part of its cycle.
                const double sz = 5 + 4 * std::sin(a);
                if (sz > 2)
                    drawSparkle(cr, 80 + 66 * std::cos(k * 2.1), 40 + 30 * std::sin(k * 2.1), sz,
                                {1, 1, 0.8, 0.95});
            }
            s.add("highlight (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        s.write(out, "highlight.plist", "highlight.png");
    }
}

}  // namespace resgen
