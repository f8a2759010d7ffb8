/*
 * Draws three enemies as cairo vector art and hands them to an Output as sprite sheets and single
 * pictures. writeEnemyArt is the entry: for an enemy it fills a Sheet with canvases, calling that
 * enemy's drawing function with a foot point, a bob and an attack amount, and then writes the
 * sheet. The drawing functions keep no state, so a frame follows from its arguments. Shapes are
 * painted back to front, so moving a block changes what covers what. The hurt pictures reuse the
 * same functions at rest, seen through a zigzag clip.
 */
#include <cmath>

#include "Art.h"
#include "Sheet.h"

namespace resgen {

namespace {

const Rgb kLine = hex(0x24140c);

void eye(cairo_t* cr, double x, double y, double r, bool angry, double lookX = -1) {
    ellipse(cr, x, y, r, r * 1.1);
    fillStroke(cr, {1, 1, 1, 1}, kLine, 1.8);
    ellipse(cr, x + lookX * r * 0.35, y + r * 0.1, r * 0.5, r * 0.6);
    setColor(cr, kLine);
    cairo_fill(cr);
    ellipse(cr, x + lookX * r * 0.35 + r * 0.15, y - r * 0.15, r * 0.18, r * 0.18);
    setColor(cr, {1, 1, 1, 1});
    cairo_fill(cr);
    if (angry) {
        // The brow falls from left to right. Its right end at y - 0.85 r lies below the top of the
        // white at y - 1.1 r, so it cuts into the eye and gives the scowl.
        cairo_move_to(cr, x - r * 1.1, y - r * 1.5);
        cairo_line_to(cr, x + r * 1.0, y - r * 0.85);
        setColor(cr, kLine);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
}

// Kind 50: a purple horned ogre that swings a spiked club to its left.
void ogre(cairo_t* cr, double fx, double fy, double bob, double swing) {
    const Rgb skin = hex(0x9b59d0), belly = hex(0xd9b3f2);
    // The bob goes into the body centre, while the feet are placed from fy alone. The body
    // therefore moves up and down over planted feet.
    const double cy = fy - 40 + bob;
    // Feet.
    for (int s = -1; s <= 1; s += 2) {
        ellipse(cr, fx + s * 16, fy - 6, 13, 7);
        fillStroke(cr, darker(skin, 0.25), kLine, 2.5);
    }
    // Club arm (behind when raised).
    // Raised behind (up-right), over the top, down in front (left).
    const double a = rad(-40 - swing * 170);
    const double sx = fx - 4, sy = cy - 8;
    const double hx = sx + std::cos(a) * 30, hy = sy + std::sin(a) * 30;
    // A lambda, because the club is painted either before or after the body. It is drawn with its
    // head towards negative y, and the quarter turn added to a makes that direction point away
    // from the shoulder, along the arm.
    auto club = [&]() {
        cairo_save(cr);
        cairo_translate(cr, hx, hy);
        cairo_rotate(cr, a + kPi / 2);
        roundRect(cr, -4, -6, 8, 16, 3);
        fillStroke(cr, hex(0x8b5a2b), kLine, 2);
        cairo_move_to(cr, -5, -6);
        cairo_line_to(cr, -11, -48);
        cairo_curve_to(cr, -6, -58, 6, -58, 11, -48);
        cairo_line_to(cr, 5, -6);
        cairo_close_path(cr);
        fillVertical(cr, -58, -6, hex(0xc98a4b), hex(0x8b5a2b));
        strokeKeep(cr, kLine, 2.5);
        cairo_new_path(cr);
        for (int k = 0; k < 3; ++k) {
            // The spikes move outwards with the widening club: their roots sit at 7, 8.2 and 9.4
            // from its axis, mirrored by s.
            const double yy = -22 - k * 11;
            for (int s = -1; s <= 1; s += 2) {
                cairo_move_to(cr, s * (7 + k * 1.2), yy - 3);
                cairo_line_to(cr, s * (14 + k * 1.2), yy);
                cairo_line_to(cr, s * (7 + k * 1.2), yy + 3);
                cairo_close_path(cr);
                fillStroke(cr, hex(0xe8e8e8), kLine, 1.5);
            }
        }
        cairo_restore(cr);
    };
    // The idle frames swing by at most 0.1 and keep the club behind the body. The attack frames
    // from 0.35 on bring it in front.
    const bool clubFront = swing > 0.2;
    if (!clubFront) club();
    // Body.
    ellipse(cr, fx, cy, 40, 36);
    // The fill leaves the ellipse in place for strokeKeep to outline. The path must then be
    // dropped, or filling the belly would paint the whole body in the belly colour as well.
    fillRadial(cr, fx - 10, cy - 14, 56, lighter(skin, 0.35), skin);
    strokeKeep(cr, kLine, 3);
    cairo_new_path(cr);
    ellipse(cr, fx - 4, cy + 10, 22, 17);
    setColor(cr, belly);
    cairo_fill(cr);
    // Horns.
    for (int s = -1; s <= 1; s += 2) {
        cairo_move_to(cr, fx + s * 14, cy - 30);
        cairo_curve_to(cr, fx + s * 22, cy - 44, fx + s * 30, cy - 48, fx + s * 34, cy - 58);
        cairo_curve_to(cr, fx + s * 34, cy - 42, fx + s * 30, cy - 32, fx + s * 24, cy - 26);
        cairo_close_path(cr);
        fillVertical(cr, cy - 58, cy - 26, hex(0xfff4d6), hex(0xd9c08a));
        strokeKeep(cr, kLine, 2.2);
        cairo_new_path(cr);
    }
    eye(cr, fx - 18, cy - 10, 8, true);
    eye(cr, fx + 2, cy - 12, 7, true);
    // Mouth with tusks, open when attacking.
    const double open = swing > 0.3 && swing < 0.9 ? 6 : 2;
    roundRect(cr, fx - 26, cy + 6, 26, open + 4, 4);
    fillStroke(cr, hex(0x5a1a2a), kLine, 2);
    for (double tx : {-22.0, -6.0}) {
        cairo_move_to(cr, fx + tx - 3, cy + 6);
        cairo_line_to(cr, fx + tx, cy - 1);
        cairo_line_to(cr, fx + tx + 3, cy + 6);
        cairo_close_path(cr);
        fillStroke(cr, {1, 1, 1, 1}, kLine, 1.4);
    }
    // Other arm.
    ellipse(cr, fx + 34, cy + 8 - bob, 9, 12);
    fillStroke(cr, skin, kLine, 2.5);
    if (clubFront) club();
    // Painted after either club() call, so the fist covers the handle in both drawing orders.
    ellipse(cr, hx, hy, 8, 8);
    fillStroke(cr, skin, kLine, 2.5);
    // Of the swings used for the sheet, 0.75 alone falls in this range, so the streaks belong to a
    // single frame.
    if (swing > 0.6 && swing < 0.95) {
        // Impact streaks on the left.
        for (int k = 0; k < 3; ++k) {
            cairo_move_to(cr, fx - 70 - k * 6, fy - 12 - k * 12);
            cairo_line_to(cr, fx - 92 - k * 4, fy - 16 - k * 16);
            setColor(cr, hex(0xfff3a0, 0.9));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
    }
}

// Kind 51: an armoured beetle knight with a lance, jabbing left.
void beetle(cairo_t* cr, double fx, double fy, double bob, double jab) {
    const Rgb shell = hex(0x2bb5a0), dark = hex(0x17685d);
    const double cy = fy - 42 + bob;
    // Legs.
    for (int k = 0; k < 3; ++k) {
        // The upper ends follow the body through cy, while the knees and feet hang on fy, so the
        // legs stretch with the bob instead of sliding. The feet land at fx - 32, fx - 10 and fx +
        // 12.
        const double lx = fx - 18 + k * 18;
        cairo_move_to(cr, lx, cy + 16);
        cairo_line_to(cr, lx - 4 + (k - 1) * 4, fy - 8);
        cairo_line_to(cr, lx - 10 + (k - 1) * 4, fy - 2);
        setColor(cr, kLine);
        cairo_set_line_width(cr, 7);
        // Two strokes of one path make an outlined line: 7 wide in the dark colour, then 4 wide on
        // top, which leaves 1.5 showing on both sides. The first stroke has to preserve the path
        // for the second.
        cairo_stroke_preserve(cr);
        setColor(cr, hex(0x33404a));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    // Shell.
    cairo_move_to(cr, fx - 30, cy + 18);
    cairo_curve_to(cr, fx - 36, cy - 30, fx + 40, cy - 38, fx + 38, cy + 18);
    cairo_close_path(cr);
    fillVertical(cr, cy - 30, cy + 18, lighter(shell, 0.35), shell);
    strokeKeep(cr, kLine, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, fx + 4, cy - 26);
    cairo_line_to(cr, fx + 6, cy + 18);
    setColor(cr, dark);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The six spots gather in one path, and the single fill after the loop paints them together.
    for (int k = 0; k < 3; ++k) {
        ellipse(cr, fx + 18, cy - 14 + k * 12, 4, 3);
        ellipse(cr, fx - 12, cy - 10 + k * 12, 4, 3);
    }
    setColor(cr, lighter(shell, 0.5));
    cairo_fill(cr);
    // Head with helmet and horn.
    const double hx = fx - 30, hy = cy - 2;
    // The horn comes before the helmet, which then hides its base.
    cairo_move_to(cr, hx - 10, hy - 12);
    cairo_curve_to(cr, hx - 18, hy - 30, hx - 30, hy - 40, hx - 26, hy - 50);
    cairo_curve_to(cr, hx - 18, hy - 38, hx - 6, hy - 30, hx + 2, hy - 18);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xffd34d), kLine, 2.5);
    ellipse(cr, hx, hy, 17, 16);
    fillRadial(cr, hx - 4, hy - 6, 22, hex(0x8bd6ff), hex(0x3778c6));
    strokeKeep(cr, kLine, 3);
    cairo_new_path(cr);
    roundRect(cr, hx - 16, hy - 3, 26, 9, 4);
    fillStroke(cr, hex(0x1a2a44), kLine, 2);
    ellipse(cr, hx - 9, hy + 1, 3, 2.5);
    ellipse(cr, hx + 1, hy + 1, 3, 2.5);
    setColor(cr, hex(0xff3b3b));
    cairo_fill(cr);
    // Lance held forward (left), thrust by jab.
    const double lx = fx - 14 - jab * 34, ly = cy + 10;
    cairo_move_to(cr, lx + 40, ly);
    cairo_line_to(cr, lx - 34, ly);
    setColor(cr, kLine);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xb07a3f));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_move_to(cr, lx - 30, ly - 7);
    cairo_line_to(cr, lx - 56, ly);
    cairo_line_to(cr, lx - 30, ly + 7);
    cairo_close_path(cr);
    fillVertical(cr, ly - 7, ly + 7, hex(0xffffff), hex(0xa9b8c8));
    strokeKeep(cr, kLine, 2.2);
    cairo_new_path(cr);
    ellipse(cr, lx + 4, ly, 7, 7);
    fillStroke(cr, hex(0x33404a), kLine, 2);
    if (jab > 0.7) {
        for (int k = -1; k <= 1; ++k) {
            cairo_move_to(cr, lx - 60, ly + k * 6);
            cairo_line_to(cr, lx - 72 + std::abs(k) * 4, ly + k * 9);
            setColor(cr, hex(0xffffff, 0.9));
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
        }
    }
}

// Kind 52: an orange rock golem that throws a punch of fire to its left.
void golem(cairo_t* cr, double fx, double fy, double bob, double punch, double glow) {
    const Rgb rock = hex(0xd9823b), dark = hex(0x8a4a1a);
    const double cy = fy - 48 + bob;
    for (int s = -1; s <= 1; s += 2) {
        roundRect(cr, fx + s * 18 - 12, fy - 26, 24, 26, 7);
        fillVertical(cr, fy - 26, fy, rock, dark);
        strokeKeep(cr, kLine, 3);
        cairo_new_path(cr);
    }
    // Back fist.
    ellipse(cr, fx + 40, cy + 14 - bob, 14, 14);
    fillStroke(cr, darker(rock, 0.2), kLine, 3);
    // Body: a chunky boulder.
    cairo_move_to(cr, fx - 38, cy + 22);
    cairo_line_to(cr, fx - 44, cy - 10);
    cairo_line_to(cr, fx - 26, cy - 40);
    cairo_line_to(cr, fx + 8, cy - 48);
    cairo_line_to(cr, fx + 36, cy - 30);
    cairo_line_to(cr, fx + 44, cy + 4);
    cairo_line_to(cr, fx + 34, cy + 26);
    cairo_close_path(cr);
    fillRadial(cr, fx - 10, cy - 24, 70, lighter(rock, 0.35), rock);
    strokeKeep(cr, kLine, 3);
    cairo_new_path(cr);
    // Cracks glowing with lava.
    const Rgb lava = mix(hex(0xffb020), hex(0xfff27a), glow);
    cairo_move_to(cr, fx + 20, cy - 30);
    cairo_line_to(cr, fx + 12, cy - 12);
    cairo_line_to(cr, fx + 22, cy + 2);
    cairo_move_to(cr, fx - 30, cy + 10);
    cairo_line_to(cr, fx - 18, cy + 16);
    setColor(cr, lava);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Moss on top.
    cairo_move_to(cr, fx - 26, cy - 40);
    cairo_curve_to(cr, fx - 16, cy - 52, fx, cy - 54, fx + 8, cy - 48);
    cairo_curve_to(cr, fx - 2, cy - 42, fx - 16, cy - 38, fx - 26, cy - 40);
    fillStroke(cr, hex(0x6cc04a), kLine, 2);
    // Face.
    roundRect(cr, fx - 34, cy - 22, 34, 14, 6);
    fillStroke(cr, hex(0x3a1c08), kLine, 2);
    ellipse(cr, fx - 26, cy - 15, 4, 3.5);
    ellipse(cr, fx - 10, cy - 15, 4, 3.5);
    setColor(cr, lava);
    cairo_fill(cr);
    cairo_move_to(cr, fx - 30, cy + 2);
    cairo_line_to(cr, fx - 8, cy + 2);
    setColor(cr, kLine);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Front fist punching left with fire.
    const double px = fx - 42 - punch * 40, py = cy + 12;
    if (punch > 0.35) {
        // The flame grows with the punch, from 35 at 0.5 to 50 at 1. It is painted before the
        // fist, which covers its root.
        const double len = 20 + punch * 30;
        cairo_move_to(cr, px - 8, py - 12);
        cairo_curve_to(cr, px - len * 0.6, py - 20, px - len, py - 8, px - len - 6, py);
        cairo_curve_to(cr, px - len, py + 8, px - len * 0.6, py + 20, px - 8, py + 12);
        cairo_close_path(cr);
        fillVertical(cr, py - 20, py + 20, hex(0xfff27a, 0.95), hex(0xff5a1a, 0.85));
        cairo_new_path(cr);
    }
    ellipse(cr, px, py, 15, 14);
    fillRadial(cr, px - 4, py - 4, 20, lighter(rock, 0.3), rock);
    strokeKeep(cr, kLine, 3);
    cairo_new_path(cr);
    cairo_move_to(cr, px - 6, py - 6);
    cairo_line_to(cr, px - 6, py + 6);
    setColor(cr, dark);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// Draws one kind in its idle pose at (fx, fy) for the kill pieces.
void idleOf(int kind, cairo_t* cr, double fx, double fy) {
    // A kind other than 0 or 1 falls through to the golem.
    if (kind == 0)
        ogre(cr, fx, fy, 0, 0);
    else if (kind == 1)
        beetle(cr, fx, fy, 0, 0);
    else
        golem(cr, fx, fy, 0, 0, 0);
}

// A kill piece: part of the enemy cut along a zigzag, with a little dizzy mark.
Canvas piece(int kind, int w, int h, bool upperLeft, double fx, double fy) {
    // fx and fy place the enemy's foot point inside the piece, which decides what part of the
    // enemy the small canvas shows. With h = 51 and fy = 51 the ogre's body centre lands at y =
    // 11, so mainly its lower half remains.
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_move_to(cr, 0, 0);
    if (upperLeft) {
        cairo_line_to(cr, w, 0);
        // The right edge zigzags from top to bottom between w - 2 and w - 12. For w = 59 and h =
        // 91 the corners alternate between x = 57 and x = 47, about 15 apart in height.
        for (int k = 0; k <= 6; ++k) cairo_line_to(cr, w - (k % 2) * 10 - 2, h * k / 6.0);
        cairo_line_to(cr, 0, h);
    } else {
        // This moves the starting point to the bottom left. The outline then runs along a zigzag
        // near the top, alternating between y = 2 and y = 12, and down to the bottom right.
        cairo_move_to(cr, 0, h);
        for (int k = 0; k <= 8; ++k) cairo_line_to(cr, w * k / 8.0, (k % 2) * 10 + 2);
        cairo_line_to(cr, w, h);
    }
    cairo_close_path(cr);
    cairo_clip(cr);
    idleOf(kind, cr, fx, fy);
    cairo_restore(cr);
    return c;
}

}  // namespace

void writeEnemyArt(Output& out) {
    {
        Sheet s;
        const int W = 200, H = 120;
        // The foot point is a fixed fraction of the frame: x = 93.6 and y = 108 here. The frames
        // of a sheet share it, so the enemy stands still while it is animated.
        const double fx = W * 0.468, fy = H - H * 0.1;
        const double swing[4] = {0.0, 0.35, 0.75, 1.0};
        for (int i = 0; i < 4; ++i) {
            Canvas c(W, H);
            ogre(c.cr(), fx, fy, i == 0 ? 2 : 0, swing[i]);
            s.add("enemy_att" + std::to_string(i + 1) + ".png", std::move(c));
        }
        for (int i = 0; i < 3; ++i) {
            Canvas c(W, H);
            // The bobs come out near 0, 1.7 and -1.7. These frames continue the numbering of the
            // first loop, as 5 to 7.
            ogre(c.cr(), fx, fy, 2 * std::sin(i * 2.1), 0.05 * i);
            s.add("enemy_att" + std::to_string(i + 5) + ".png", std::move(c));
        }
        s.write(out, "enemy_att.plist", "enemy_att.png");
    }
    {
        Sheet s;
        const int W = 170, H = 117;
        const double fx = W * 0.583, fy = H - H * 0.0851;
        const double jab[4] = {-0.3, 0.2, 0.9, 1.0};
        for (int i = 0; i < 4; ++i) {
            Canvas c(W, H);
            beetle(c.cr(), fx, fy, 0, jab[i]);
            s.add("enemy2_att" + std::to_string(i + 1) + ".png", std::move(c));
        }
        // The lance rests at jab 0 while the body steps through bobs of -2, 0 and 2.
        for (int i = 0; i < 3; ++i) {
            Canvas c(W, H);
            beetle(c.cr(), fx, fy, -2 + 2 * i, 0);
            s.add("enemy2_att" + std::to_string(i + 5) + ".png", std::move(c));
        }
        s.write(out, "enemy2_att.plist", "enemy2_att.png");
    }
    {
        Sheet s;
        const int W = 200, H = 128;
        const double fx = W * 0.506, fy = H - H * 0.132;
        // Two wind-up values, a pass through rest, the blow, and two steps of pulling back. The
        // last argument below meanwhile raises the glow evenly from 0 to 1.
        const double punch[7] = {-0.2, -0.35, 0.0, 0.5, 1.0, 0.8, 0.3};
        for (int i = 0; i < 7; ++i) {
            Canvas c(W, H);
            golem(c.cr(), fx, fy, i == 1 ? 3 : 0, punch[i], i / 6.0);
            s.add("enemy3_att" + std::to_string(i + 1) + ".png", std::move(c));
        }
        Canvas c(W, H);
        golem(c.cr(), fx, fy, 1, 0, 0.3);
        s.add("enemy3_att8.png", std::move(c));
        s.write(out, "enemy3_att.plist", "enemy3_att.png");
    }
    // Kill pieces (cut sizes from the game's frame rectangles).
    out.png("enemy1_hurt1.png", piece(0, 59, 91, true, 50, 88));
    out.png("enemy1_hurt2.png", piece(0, 92, 51, false, 46, 51));
    out.png("enemy2_hurt1.png", piece(1, 66, 91, true, 70, 88));
    out.png("enemy2_hurt2.png", piece(1, 88, 91, false, 72, 90));
    out.png("enemy3_hurt1.png", piece(2, 65, 102, true, 56, 100));
    out.png("enemy3_hurt2.png", piece(2, 79, 102, false, 50, 100));
    out.png("enemy3_hurt3.png", piece(2, 79, 56, false, 46, 56));
}

}  // namespace resgen
