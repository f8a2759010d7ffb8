/*
 * Draws the hero, his pet and their effects as cairo vector art and writes them as sprite sheets
 * and single pictures. A Pose holds joint angles; drawHero turns them into points by chaining
 * along() from the hip outwards and paints the parts from back to front. writeHeroArt fills in a
 * Pose for a frame, places the hip, usually by way of heroFootDrop so that the lower shoe meets
 * the ground, and adds the canvas to a Sheet that is written once its frames are in. The hero
 * faces right and y grows downwards.
 */
#include <cmath>

#include "Art.h"
#include "Sheet.h"

namespace resgen {

namespace {

const Rgb kSkin = hex(0xffd1a1), kShirt = hex(0x2f86e8), kPants = hex(0x3c3f73), kShoe = hex(0xf5f5f5),
          kShoeSole = hex(0xe8402f), kScarf = hex(0xff4236), kHair = hex(0x6a3718), kLine = hex(0x2a1a10);
// Bone lengths in unscaled units, with kHead as the head's radius. heroFootDrop and drawHero both
// build on them, so a changed leg length moves the hip along and the shoes stay on the ground.
constexpr double kThigh = 15, kShin = 15, kTorso = 20, kHead = 13, kUpper = 11, kLower = 11;

struct P2 {
    double x, y;
};
// Angles start at straight down and grow towards the right: 0 is down, 90 is forward, 180 is up,
// and negative values point behind the hero. From (0, 0), an angle of 90 and a length of 15 give
// (15, 0).
P2 along(P2 p, double angleDeg, double len) {
    return {p.x + std::sin(rad(angleDeg)) * len, p.y + std::cos(rad(angleDeg)) * len};
}

// Both angles are absolute, not relative to the parent bone, so turning the thigh does not turn
// the shin. A caller that wants a fixed knee bend has to derive the shin from the thigh, as
// runPose does.
void leg(cairo_t* cr, P2 hip, double thigh, double shin, bool back) {
    const P2 knee = along(hip, thigh, kThigh), foot = along(knee, shin, kShin);
    const Rgb pants = back ? darker(kPants, 0.2) : kPants;
    limb(cr, hip.x, hip.y, knee.x, knee.y, 8, pants, kLine);
    limb(cr, knee.x, knee.y, foot.x, foot.y, 7, pants, kLine);
    // Shoe: points forward along the shin's normal.
    cairo_save(cr);
    cairo_translate(cr, foot.x, foot.y);
    // The shoe follows 0.6 of the shin's angle. A shin at -60, kicked out behind, tips the toe
    // down by 36 degrees, while an upright shin leaves the shoe level.
    cairo_rotate(cr, -rad(shin) * 0.6);
    roundRect(cr, -4, -3.5, 13, 7, 3.5);
    fillKeep(cr, back ? darker(kShoe, 0.12) : kShoe);
    strokeKeep(cr, kLine, 2);
    cairo_new_path(cr);
    cairo_rectangle(cr, -4, 1.5, 13, 2);
    setColor(cr, kShoeSole);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The same chain as in leg, with absolute angles again. drawHero repeats this calculation to find
// the hand for the sword, so a change here has to be made there too.
void arm(cairo_t* cr, P2 shoulder, double upper, double lower, bool back) {
    const P2 elbow = along(shoulder, upper, kUpper), hand = along(elbow, lower, kLower);
    const Rgb sleeve = back ? darker(kShirt, 0.2) : kShirt;
    limb(cr, shoulder.x, shoulder.y, elbow.x, elbow.y, 6.5, sleeve, kLine);
    limb(cr, elbow.x, elbow.y, hand.x, hand.y, 5.5, back ? darker(kSkin, 0.1) : kSkin, kLine);
    ellipse(cr, hand.x, hand.y, 3.6, 3.6);
    fillStroke(cr, back ? darker(kSkin, 0.1) : kSkin, kLine, 1.8);
}

// The wing is drawn from its root at (0, 0) towards the upper left. A positive angle therefore
// lifts the tip and a negative one lowers it: at -35 the tip sinks below the root.
void wing(cairo_t* cr, P2 base, double angle, bool back) {
    cairo_save(cr);
    cairo_translate(cr, base.x, base.y);
    cairo_rotate(cr, rad(angle));
    const Rgb c = back ? hex(0xcfe8ff) : hex(0xffffff);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, -10, -18, -30, -26, -44, -22);
    cairo_curve_to(cr, -38, -16, -40, -12, -36, -8);
    cairo_curve_to(cr, -30, -6, -32, -2, -26, 1);
    cairo_curve_to(cr, -20, 2, -20, 6, -14, 6);
    cairo_close_path(cr);
    fillVertical(cr, -26, 6, c, hex(0xa8d4ff));
    strokeKeep(cr, hex(0x2b5d8c), 2);
    cairo_new_path(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, -6 - i * 3, -2);
        cairo_curve_to(cr, -16 - i * 6, -8 - i * 2, -24 - i * 5, -12 - i * 3, -30 - i * 4, -12 - i * 3);
    }
    setColor(cr, hex(0x7fb2e0));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A face of 2 gives crossed eyes and an open mouth, 1 gives narrowed eyes, and other values give
// open eyes. The spikes, skull, fringe and headband are painted in that order, so the skull hides
// the roots of the spikes and the band lies over the fringe.
void head(cairo_t* cr, P2 c, double tilt, int face) {
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_rotate(cr, rad(tilt));
    // Hair spikes behind.
    cairo_move_to(cr, -12, 2);
    cairo_line_to(cr, -18, -4);
    cairo_line_to(cr, -12, -7);
    cairo_line_to(cr, -17, -13);
    cairo_line_to(cr, -8, -13);
    cairo_line_to(cr, -9, -19);
    cairo_line_to(cr, 0, -15);
    cairo_line_to(cr, 4, -19);
    cairo_line_to(cr, 8, -13);
    cairo_line_to(cr, 12, -6);
    cairo_close_path(cr);
    fillStroke(cr, kHair, kLine, 2.2);
    ellipse(cr, 0, 0, kHead, kHead * 0.96);
    fillRadial(cr, 3, -3, kHead * 1.4, lighter(kSkin, 0.25), kSkin);
    strokeKeep(cr, kLine, 2.2);
    cairo_new_path(cr);
    // Fringe.
    cairo_move_to(cr, -12, -4);
    cairo_curve_to(cr, -8, -15, 6, -16, 12, -6);
    cairo_line_to(cr, 8, -8);
    cairo_line_to(cr, 5, -4);
    cairo_line_to(cr, 2, -8);
    cairo_line_to(cr, -3, -5);
    cairo_line_to(cr, -6, -9);
    cairo_close_path(cr);
    fillStroke(cr, kHair, kLine, 1.8);
    // Headband.
    cairo_move_to(cr, -12.5, -3);
    cairo_curve_to(cr, -6, -8, 6, -8, 12.6, -3.5);
    setColor(cr, kLine);
    cairo_set_line_width(cr, 5.5);
    // The wide dark stroke keeps the path so that the narrower red one can follow it, which leaves
    // an edge of 1 on both sides.
    cairo_stroke_preserve(cr);
    setColor(cr, kScarf);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // Face, looking right.
    if (face == 2) {
        for (double ex : {3.0, 9.0}) {
            cairo_move_to(cr, ex - 2, -1);
            cairo_line_to(cr, ex + 2, 3);
            cairo_move_to(cr, ex + 2, -1);
            cairo_line_to(cr, ex - 2, 3);
        }
        setColor(cr, kLine);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        ellipse(cr, 7, 7.5, 2.4, 2.8);
        setColor(cr, kLine);
        cairo_fill(cr);
    } else {
        for (double ex : {3.5, 9.5}) {
            if (face == 1) {
                cairo_move_to(cr, ex - 2.2, 0.5);
                cairo_line_to(cr, ex + 2.2, 1.5);
                setColor(cr, kLine);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
            } else {
                ellipse(cr, ex, 1, 2.1, 3);
                setColor(cr, kLine);
                cairo_fill(cr);
                ellipse(cr, ex + 0.7, -0.3, 0.8, 0.9);
                setColor(cr, {1, 1, 1, 1});
                cairo_fill(cr);
            }
        }
        // Cheek and smile.
        ellipse(cr, 0, 5.5, 2.6, 1.6);
        setColor(cr, hex(0xff8a80, 0.7));
        cairo_fill(cr);
        cairo_move_to(cr, 5, 6.5);
        cairo_curve_to(cr, 6.5, 8.8, 9, 8.8, 10.5, 6.2);
        setColor(cr, kLine);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace

// Returns how far the lower shoe's underside lies below the hip, at scale 1. The larger y counts
// because y grows downwards. With both legs straight down it is 15 + 15 + 3.5 = 33.5, and bent
// knees make it smaller.
double heroFootDrop(const Pose& p) {
    P2 hip{0, 0};
    const P2 f = along(along(hip, p.thighF, kThigh), p.shinF, kShin);
    const P2 b = along(along(hip, p.thighB, kThigh), p.shinB, kShin);
    return std::max(f.y, b.y) + 3.5;  // shoe thickness
}

// (hx, hy) is the hip, not the feet or the centre of the picture. The parts are worked out around
// a hip at (0, 0), and the transform moves and scales them into place.
void drawHero(cairo_t* cr, const Pose& p, double hx, double hy, double scale) {
    cairo_save(cr);
    cairo_translate(cr, hx, hy);
    cairo_scale(cr, scale, scale);
    const P2 hip{0, 0};
    // A lean of 14 gives an angle of 166 degrees, which puts the neck about 4.8 in front of the
    // hip and 19.4 above it.
    const P2 neck = along(hip, 180 - p.lean, kTorso);  // upwards
    // The negative length goes back down the spine, so the shoulder sits 3 below the neck.
    const P2 shoulder = along(neck, -p.lean + 180, -3);
    const P2 headC = along(neck, 180 - p.lean - p.headTilt * 0.3, kHead - 1);
    // Scarf tails stream behind the neck.
    for (int k = 0; k < 2; ++k) {
        // p.scarf is a phase in radians. The second tail runs 1.7 ahead of the first, so the two
        // do not wave in step.
        const double s = p.scarf + k * 1.7;
        cairo_move_to(cr, neck.x - 2, neck.y + 2);
        cairo_curve_to(cr, neck.x - 10, neck.y + std::sin(s) * 4, neck.x - 16,
                       neck.y + 4 + std::sin(s + 1) * 5, neck.x - 24 + k * 3,
                       neck.y + 2 + k * 5 + std::sin(s + 2) * 6);
        cairo_line_to(cr, neck.x - 22 + k * 3, neck.y + 7 + k * 5 + std::sin(s + 2) * 6);
        cairo_curve_to(cr, neck.x - 14, neck.y + 8 + std::sin(s + 1) * 4, neck.x - 8, neck.y + 6, neck.x - 1,
                       neck.y + 6);
        cairo_close_path(cr);
        fillStroke(cr, k ? darker(kScarf, 0.15) : kScarf, kLine, 1.8);
    }
    // From here on the order gives the depth: the far wing, arm and leg go behind the torso, and
    // the near leg, head and wing go over it. The far wing is turned 12 degrees less, so it shows
    // beside the near one.
    if (p.wings) wing(cr, {neck.x - 3, neck.y + 6}, p.wingAngle - 12, true);
    arm(cr, shoulder, p.armBU, p.armBL, true);
    leg(cr, hip, p.thighB, p.shinB, true);
    // Torso.
    limb(cr, hip.x, hip.y, neck.x, neck.y + 2, 15, kShirt, kLine);
    // The belt lies at right angles to the spine, 6.5 to both sides of the hip, and so tilts with
    // the lean.
    cairo_move_to(cr, hip.x + std::cos(rad(p.lean)) * -6.5, hip.y + std::sin(rad(p.lean)) * -6.5 - 1);
    cairo_line_to(cr, hip.x + std::cos(rad(p.lean)) * 6.5, hip.y + std::sin(rad(p.lean)) * 6.5 - 1);
    setColor(cr, hex(0x8a4b1c));
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
    // Shirt stripe.
    cairo_move_to(cr, neck.x + 1, neck.y + 3);
    cairo_line_to(cr, hip.x + 1, hip.y - 4);
    setColor(cr, hex(0x9fd0ff, 0.8));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    leg(cr, hip, p.thighF, p.shinF, false);
    // Scarf knot.
    ellipse(cr, neck.x, neck.y + 3, 6.5, 3.8);
    fillStroke(cr, kScarf, kLine, 1.8);
    head(cr, headC, p.headTilt, p.face);
    if (p.wings) wing(cr, {neck.x - 1, neck.y + 5}, p.wingAngle, false);
    if (p.sword) {
        // The hand is worked out with the near arm's angles and lengths, and that arm is painted
        // after the sword, so the fist closes over the grip.
        const P2 elbow = along(shoulder, p.armFU, kUpper), hand = along(elbow, p.armFL, kLower);
        cairo_save(cr);
        cairo_translate(cr, hand.x, hand.y);
        // The minus sign makes swordAngle follow the same convention as the limbs: 0 points down
        // and 90 points forward.
        cairo_rotate(cr, -rad(p.swordAngle));
        // Blade pointing along +y (down) before rotation.
        cairo_move_to(cr, -3, 4);
        cairo_line_to(cr, 3, 4);
        cairo_line_to(cr, 2.5, 34);
        cairo_line_to(cr, 0, 40);
        cairo_line_to(cr, -2.5, 34);
        cairo_close_path(cr);
        fillVertical(cr, 4, 40, hex(0xffffff), hex(0xa9c7e8));
        strokeKeep(cr, kLine, 1.8);
        cairo_new_path(cr);
        roundRect(cr, -7, 1.5, 14, 4, 2);
        fillStroke(cr, hex(0xffc629), kLine, 1.6);
        roundRect(cr, -2, -6, 4, 8, 1.5);
        fillStroke(cr, hex(0x8b4a1c), kLine, 1.4);
        cairo_restore(cr);
    }
    arm(cr, shoulder, p.armFU, p.armFL, false);
    cairo_restore(cr);
}

// (cx, cy) is the body's centre. Both wings turn by -wingA, so a positive value lowers them, with
// the far wing 10 degrees further round. blink works as a switch: above 0.5 the eyes become lines.
void drawPet(cairo_t* cr, double cx, double cy, double s, double wingA, double blink) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s, s);
    const Rgb fur = hex(0xffcf3f), line = hex(0x5a3300);
    // Back wing.
    cairo_save(cr);
    cairo_translate(cr, -4, -8);
    cairo_rotate(cr, rad(-wingA - 10));
    ellipse(cr, -10, -6, 12, 6);
    fillStroke(cr, hex(0xfff2c4), line, 2);
    cairo_restore(cr);
    // Tail.
    cairo_move_to(cr, -14, 2);
    cairo_curve_to(cr, -26, 0, -30, -10, -24, -16);
    cairo_curve_to(cr, -22, -8, -18, -4, -12, -4);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xff9f1c), line, 2);
    // Body.
    ellipse(cr, 0, 0, 17, 15);
    fillRadial(cr, 4, -5, 22, hex(0xfff0a0), fur);
    strokeKeep(cr, line, 2.2);
    cairo_new_path(cr);
    // Ears.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, side * 5 + 2, -12);
        cairo_line_to(cr, side * 11 + 2, -22);
        cairo_line_to(cr, side * 13 + 2, -9);
        cairo_close_path(cr);
        fillStroke(cr, fur, line, 2);
    }
    // Belly.
    ellipse(cr, 3, 6, 9, 6);
    setColor(cr, hex(0xfff6d8));
    cairo_fill(cr);
    // Eyes.
    for (double ex : {2.0, 10.0}) {
        if (blink > 0.5) {
            cairo_move_to(cr, ex - 2, -3);
            cairo_line_to(cr, ex + 2, -3);
            setColor(cr, line);
            cairo_set_line_width(cr, 1.8);
            cairo_stroke(cr);
        } else {
            ellipse(cr, ex, -3, 2.2, 3);
            setColor(cr, hex(0x2a1a10));
            cairo_fill(cr);
            ellipse(cr, ex + 0.7, -4.2, 0.8, 0.9);
            setColor(cr, {1, 1, 1, 1});
            cairo_fill(cr);
        }
    }
    ellipse(cr, 6, 2, 2, 1.4);
    setColor(cr, hex(0xe06a3a));
    cairo_fill(cr);
    ellipse(cr, -2, 3, 2.5, 1.5);
    ellipse(cr, 14, 3, 2.5, 1.5);
    setColor(cr, hex(0xff7f7f, 0.6));
    cairo_fill(cr);
    // Front wing.
    cairo_save(cr);
    cairo_translate(cr, -2, -4);
    cairo_rotate(cr, rad(-wingA));
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, -6, -16, -22, -20, -26, -12);
    cairo_curve_to(cr, -20, -10, -22, -4, -16, -2);
    cairo_curve_to(cr, -12, 2, -6, 4, 0, 0);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xffffff), line, 2);
    cairo_restore(cr);
    cairo_restore(cr);
}

namespace {

// The default ground line and body position in a frame. The playerLoad dust uses them too, so it
// settles where the shoes stand.
constexpr double kFeetY = 85, kBodyX = 60;

Pose runPose(int i) {
    // Ten frames make one full cycle. Frame 10 would equal frame 0, so the loop closes without a
    // doubled picture.
    const double ph = 2 * kPi * i / 10.0;
    Pose p;
    p.lean = 14;
    p.thighF = 42 * std::sin(ph);
    // The knee bends by 15 to 85 degrees. In frame 0 the thigh hangs straight down on its way
    // forward and the shin is at -85, lifted clear of the ground. The max keeps the bend at 15 on
    // the way back; without it the bend would reach -55 and the knee would fold the wrong way.
    p.shinF = p.thighF - (15 + 70 * std::max(0.0, std::cos(ph)));
    // The other leg is half a cycle later, which flips the sign of both the sine and the cosine.
    p.thighB = -42 * std::sin(ph);
    p.shinB = p.thighB - (15 + 70 * std::max(0.0, -std::cos(ph)));
    // The arm swings against the leg on its own side, with the elbow held at a fixed 75 degrees.
    p.armFU = -50 * std::sin(ph);
    p.armFL = p.armFU + 75;
    p.armBU = 50 * std::sin(ph);
    p.armBL = p.armBU + 75;
    // The scarf and the head go through two waves in a cycle, one for a step. They are whole
    // waves, so frame 9 still leads back into frame 0.
    p.scarf = ph * 2;
    p.headTilt = 2 * std::sin(2 * ph);
    return p;
}

Canvas heroFrame(const Pose& p, int w = 100, int h = 100, double bodyX = kBodyX, double feetY = kFeetY,
                 bool grounded = true, double hipY = 52, double rotate = 0) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // A grounded hip is placed by the pose: straight legs put it at 85 - 33.5 = 51.5, and a crouch
    // puts it lower. When not grounded, hipY is used and feetY has no effect.
    const double hy = grounded ? feetY - heroFootDrop(p) : hipY;
    if (rotate != 0) {
        // Turns the hero about a point 8 above the hip, near the middle of the body, instead of
        // about the canvas corner.
        cairo_translate(cr, bodyX, hy - 8);
        cairo_rotate(cr, rad(rotate));
        cairo_translate(cr, -bodyX, -(hy - 8));
    }
    drawHero(cr, p, bodyX, hy);
    return c;
}

void dust(cairo_t* cr, double cx, double cy, double spread, double alpha, int n, uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < n; ++i) {
        // The radius grows with the spread: a spread of 26 multiplies the 3 to 7 by 1.65. The
        // order in which values are drawn from rng shapes the picture, so an added or moved call
        // changes the puffs that follow.
        const double x = cx + rng.range(-spread, spread), r = rng.range(3, 7) * (1 + spread / 40);
        ellipse(cr, x, cy - rng.range(0, r), r, r * 0.8);
        setColor(cr, withAlpha(hex(0xf3e3c3), alpha));
        cairo_fill_preserve(cr);
        setColor(cr, withAlpha(hex(0xa08660), alpha));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
}

}  // namespace

void writeHeroArt(Output& out) {
    {
        Sheet s;
        for (int i = 0; i < 10; ++i) s.add("run" + std::to_string(i + 1) + ".png", heroFrame(runPose(i)));
        s.write(out, "run.plist", "run.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 4; ++i) {
            // w runs through 0, 1, 0 and -1, a small sway of the limbs that returns to its start
            // after four frames.
            const double w = std::sin(i * kPi / 2);
            Pose p;
            p.lean = 8;
            p.thighF = 75 + 6 * w;
            p.shinF = -15;
            p.thighB = 15 - 6 * w;
            p.shinB = -45;
            p.armFU = 150 + 10 * w;
            p.armFL = 170 + 10 * w;
            p.armBU = -120 - 10 * w;
            p.armBL = -150;
            p.scarf = i * 1.5;
            p.face = 0;
            s.add("jump_" + std::to_string(i + 1) + ".png",
                  heroFrame(p, 100, 100, kBodyX, kFeetY, false, 50));
        }
        for (int i = 0; i < 8; ++i) {
            Pose p;
            p.lean = 30;
            p.thighF = 110;
            p.shinF = -10;
            p.thighB = 95;
            p.shinB = -25;
            p.armFU = 80;
            p.armFL = 10;
            p.armBU = 70;
            p.armBL = 0;
            p.face = 1;
            p.scarf = i;
            Canvas c(100, 100);
            cairo_t* cr = c.cr();
            // Swirl behind the spinning hero.
            for (int k = 0; k < 3; ++k) {
                cairo_new_path(cr);
                // The swirl is painted before the canvas is turned, so it has its own angle: three
                // arcs of 70 degrees, 120 apart, that step back by 45 a frame.
                const double a0 = rad(-i * 45 - 200 + k * 120);
                cairo_arc(cr, kBodyX, 48, 33, a0, a0 + rad(70));
                setColor(cr, hex(0xffffff, 0.55 - k * 0.1));
                cairo_set_line_width(cr, 4 - k);
                cairo_stroke(cr);
            }
            // Eight steps of 45 degrees make a full turn. The hip is drawn 8 below the pivot, so
            // the hero spins about his middle and not about his hip.
            cairo_translate(cr, kBodyX, 48);
            cairo_rotate(cr, rad(i * 45));
            drawHero(cr, p, 0, 8);
            s.add("jump_" + std::to_string(i + 11) + ".png", std::move(c));
        }
        s.write(out, "jump_new.plist", "jump_new.png");
    }
    {
        Sheet s;
        // The wings go from lowered through nearly level to raised.
        const double wings[3] = {-35, 5, 40};
        for (int i = 0; i < 3; ++i) {
            Pose p;
            p.lean = 55;
            p.thighF = -20;
            p.shinF = -45;
            p.thighB = -35;
            p.shinB = -60;
            p.armFU = 120;
            p.armFL = 130;
            p.armBU = 100;
            p.armBL = 115;
            p.wings = true;
            p.wingAngle = wings[i];
            p.scarf = i * 2;
            p.headTilt = -20;
            Canvas c(120, 100);
            cairo_t* cr = c.cr();
            // Wind streaks.
            for (int k = 0; k < 3; ++k) {
                cairo_move_to(cr, 6 + k * 5, 40 + k * 14 + i * 2);
                cairo_line_to(cr, 26 + k * 5, 40 + k * 14 + i * 2);
                setColor(cr, hex(0xffffff, 0.7));
                cairo_set_line_width(cr, 2.5);
                cairo_stroke(cr);
            }
            drawHero(cr, p, kBodyX, 60);
            s.add("fly" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "fly.plist", "fly.png");
    }
    {
        // Attack frames are not trimmed: the game overwrites their offsets.
        Sheet s(false);
        // Works out to 88.5 on a canvas 220 wide, which leaves room in front of the hero for the
        // sword and its arc.
        const double bodyX = 220 * 0.6 - 43.5;
        // The two tables go together by frame. Frames 0 and 1 hold the arm back and overhead; from
        // frame 2 it comes down in front, from 120 to 40 degrees, with the blade going from 120 to
        // 20.
        const double swords[6] = {-160, -200, 120, 75, 40, 20};
        const double armsU[6] = {-150, -175, 120, 90, 60, 40};
        for (int i = 0; i < 6; ++i) {
            // The settings below replace the limbs and the lean. What remains of the run pose is
            // its scarf phase and head tilt, which therefore stay the same through the attack.
            Pose p = runPose(2);
            p.lean = i < 2 ? 0 : 20;
            p.thighF = 35;
            p.shinF = 0;
            p.thighB = -30;
            p.shinB = -40;
            p.armFU = armsU[i];
            p.armFL = armsU[i] + (i < 2 ? 20 : -10);
            p.armBU = -40;
            p.armBL = 20;
            p.sword = true;
            p.swordAngle = swords[i];
            p.face = 1;
            Canvas c(220, 100);
            cairo_t* cr = c.cr();
            const double hy = kFeetY - heroFootDrop(p);
            if (i >= 2 && i <= 4) {
                // Slash crescent in front of the hero.
                const double alpha = i == 2 ? 0.55 : i == 3 ? 0.9 : 0.5;
                // Here the angles are cairo's, with 0 to the right and positive values downwards.
                // The first slash frame stops at -10 degrees and the next two sweep on to 60.
                const double a0 = rad(-80), a1 = rad(i == 2 ? -10 : 60);
                const double cx = bodyX + 6, cy = hy - 20, r = 78 + i * 6;
                cairo_new_path(cr);
                cairo_arc(cr, cx, cy, r, a0, a1);
                // The way back uses a circle that is 10 smaller and shifted 16 to the left. The
                // band is thus 26 wide straight ahead and about 13 near its upper end, which makes
                // the crescent.
                cairo_arc_negative(cr, cx - 16, cy, r - 10, a1, a0);
                cairo_close_path(cr);
                // The colour fades from clear at r - 30 to white at the outer edge. The context
                // holds its own reference to the pattern once it is set as source, so destroying
                // it after the fill gives up the one taken here.
                cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, r - 30, cx, cy, r);
                cairo_pattern_add_color_stop_rgba(g, 0, 0.5, 0.9, 1, 0);
                cairo_pattern_add_color_stop_rgba(g, 0.7, 0.7, 0.95, 1, alpha * 0.8);
                cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, alpha);
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
                for (int k = 0; k < 3; ++k)
                    drawSparkle(cr, cx + r * std::cos(a0 + (a1 - a0) * (0.3 + k * 0.3)),
                                cy + r * std::sin(a0 + (a1 - a0) * (0.3 + k * 0.3)), 5 + k, {1, 1, 1, alpha});
            }
            drawHero(cr, p, bodyX, hy);
            s.add("att" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "att.plist", "att.png");
    }
    {
        Sheet s;
        const double crouch[3] = {1.0, 0.6, 0.25};
        for (int i = 0; i < 3; ++i) {
            Pose p;
            // k is the depth of the crouch. As the frame is grounded, the hip rises by itself
            // while the knees straighten, from about y = 61 at 1.0 to 54.6 at 0.25.
            const double k = crouch[i];
            p.lean = 10 + 20 * k;
            p.thighF = 30 + 55 * k;
            p.shinF = -10 - 30 * k;
            p.thighB = -10 + 40 * k;
            p.shinB = -30 - 30 * k;
            p.armFU = 60 + 40 * k;
            p.armFL = 90;
            p.armBU = -60 - 40 * k;
            p.armBL = -90;
            p.scarf = i;
            Canvas c = heroFrame(p);
            // The dust goes over the finished hero and covers his shoes. It shrinks and fades in
            // the second frame, and the last frame has none.
            if (i < 2) dust(c.cr(), kBodyX, kFeetY, 26 - i * 6, 0.8 - i * 0.3, 6, 17 + i);
            s.add("playerLoad" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "playerLoad.plist", "playerLoad.png");
    }
    // Single pictures cut at (0, 0, 99, 97).
    {
        Pose p;
        p.lean = -18;
        p.thighF = 20;
        p.shinF = -15;
        p.thighB = -25;
        p.shinB = -45;
        p.armFU = 150;
        p.armFL = 190;
        p.armBU = -150;
        p.armBL = -190;
        p.face = 2;
        p.headTilt = -15;
        Canvas c(99, 97);
        cairo_t* cr = c.cr();
        // Puts the ground at 82.45, that is 15 percent above the bottom edge. The hip is worked
        // out here by hand, since the body's x is a fraction of the width too.
        const double feet = 97 - 0.15 * 97;
        drawHero(cr, p, 99 * 0.6, feet - heroFootDrop(p));
        // The three stars gather in one path, which is then filled and outlined once.
        for (int k = 0; k < 3; ++k) starPath(cr, 40 + k * 16, 10 + (k % 2) * 6, 5, 2.2, 5);
        fillStroke(cr, hex(0xffe14d), hex(0x8a5a00), 1.2);
        out.png("player_hurt.png", c);
    }
    {
        Pose p;
        p.lean = 26;
        p.thighF = 80;
        p.shinF = -35;
        p.thighB = 30;
        p.shinB = -60;
        p.armFU = 95;
        p.armFL = 90;
        p.armBU = -95;
        p.armBL = -90;
        Canvas c(99, 97);
        const double feet = 97 - 0.15 * 97;
        drawHero(c.cr(), p, 99 * 0.6, feet - heroFootDrop(p));
        dust(c.cr(), 59, feet, 22, 0.7, 6, 5);
        out.png("load.png", c);
    }
    {
        Sheet s;
        for (int i = 0; i < 8; ++i) {
            Canvas c(72, 60);
            const double ph = 2 * kPi * i / 8;
            // The body and wings share one phase: at frame 2 the body is lowest and the wings are
            // down, at frame 6 both are up. The eyes close in frame 5 alone.
            drawPet(c.cr(), 38, 34 + 2 * std::sin(ph), 1.0, 35 * std::sin(ph), i == 5 ? 1 : 0);
            s.add("petRun" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "petRun.plist", "petRun.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 6; ++i) {
            Canvas c(100, 100);
            cairo_t* cr = c.cr();
            // The glow grows from a radius of 20 to 45 while its centre fades from 0.6 to 0.2. The
            // sparkles stay 6 outside it and turn by 20 degrees a frame.
            const double r = 20 + i * 5;
            ellipse(cr, 50, 50, r, r);
            fillRadial(cr, 50, 50, r, hex(0xfff6b0, 0.6 - i * 0.08), hex(0xffd84a, 0));
            cairo_new_path(cr);
            for (int k = 0; k < 5; ++k) {
                const double a = rad(k * 72 + i * 20);
                drawSparkle(cr, 50 + std::cos(a) * (r + 6), 50 + std::sin(a) * (r + 6), 5,
                            {1, 1, 0.8, 0.9 - i * 0.1});
            }
            s.add("petLight" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "petLight.plist", "petLight.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 10; ++i) {
            Canvas c(130, 130);
            cairo_t* cr = c.cr();
            // One full sine over the ten frames, so the pulse loops. The radius stays below 60,
            // which keeps the bubble and its rim inside the 130 wide canvas.
            const double pulse = 1 + 0.03 * std::sin(i * kPi / 5);
            const double r = 58 * pulse;
            ellipse(cr, 65, 65, r, r);
            cairo_pattern_t* g = cairo_pattern_create_radial(65, 65, r * 0.55, 65, 65, r);
            cairo_pattern_add_color_stop_rgba(g, 0, 0.5, 0.9, 1, 0.05);
            cairo_pattern_add_color_stop_rgba(g, 0.85, 0.45, 0.85, 1, 0.35);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 1, 1, 0.7);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
            setColor(cr, hex(0x7fe8ff, 0.9));
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
            // Moving glints around the rim.
            for (int k = 0; k < 3; ++k) {
                // Ten steps of 36 degrees bring the glints round once, so they loop together with
                // the pulse.
                const double a = rad(i * 36 + k * 120);
                cairo_new_path(cr);
                cairo_arc(cr, 65, 65, r - 6, a, a + rad(35));
                setColor(cr, hex(0xffffff, 0.8));
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
            }
            ellipse(cr, 45, 40, 12, 7);
            setColor(cr, hex(0xffffff, 0.45));
            cairo_fill(cr);
            s.add("protect (" + std::to_string(i + 1) + ").png", std::move(c));
        }
        s.write(out, "protect.plist", "protect.png");
    }
    {
        Sheet s;
        for (int i = 0; i < 4; ++i) {
            Canvas c(150, 150);
            cairo_t* cr = c.cr();
            const double t = (i + 1) / 4.0;
            // Seeded anew with the same number for a frame, so a shard gets the same offsets in
            // all four. It then seems to fly outwards instead of jumping about.
            Rng rng(101);
            for (int k = 0; k < 14; ++k) {
                // The shards are about 0.45 radians apart and are shifted by at most 0.2, so
                // neighbours cannot change places.
                const double a = 2 * kPi * k / 14 + rng.range(-0.2, 0.2);
                // Without the random part the distance grows from 55.5 in the first frame to 72 in
                // the last, while the shards turn with t and fade from about 0.74 to 0.27.
                const double d = 50 + t * 22 + rng.range(-4, 4);
                const double cx = 75 + std::cos(a) * d, cy = 75 + std::sin(a) * d;
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_rotate(cr, a + t * 2);
                cairo_move_to(cr, -8, -3);
                cairo_line_to(cr, 9, 0);
                cairo_line_to(cr, -5, 5);
                cairo_close_path(cr);
                setColor(cr, hex(0xbff4ff, 0.9 * (1 - t * 0.7)));
                cairo_fill_preserve(cr);
                setColor(cr, hex(0x3fb6e0, 0.9 * (1 - t * 0.7)));
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
                cairo_restore(cr);
            }
            // What is left of the bubble shrinks as it fades, and at t = 1 its alpha reaches 0, so
            // the last frame shows shards alone.
            ellipse(cr, 75, 75, 58 * (1 - t * 0.3), 58 * (1 - t * 0.3));
            setColor(cr, hex(0xdffaff, 0.35 * (1 - t)));
            cairo_fill(cr);
            s.add("broken" + std::to_string(i + 1) + ".png", std::move(c));
        }
        s.write(out, "broken.plist", "broken.png");
    }
}

}  // namespace resgen
