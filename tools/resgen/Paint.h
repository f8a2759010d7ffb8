#pragma once
#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"

namespace resgen {

enum class Lang { Chn, Spn, Eng };
const char* langFolder(Lang l);

// Paths (they leave the path set; the caller fills or strokes).
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void starPath(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double rotDeg = -90);
void heartPath(cairo_t* cr, double cx, double cy, double size);

// Fills the current path with a vertical gradient from top to bottom, keeping the path.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgb& top, const Rgb& bottom);
void fillRadial(cairo_t* cr, double cx, double cy, double r, const Rgb& inner, const Rgb& outer);
void fillKeep(cairo_t* cr, const Rgb& c);
void strokeKeep(cairo_t* cr, const Rgb& c, double width);
// Fill then outline, clearing the path.
void fillStroke(cairo_t* cr, const Rgb& fill, const Rgb& line, double width);
// Soft elliptical shadow.
void dropShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha = 0.3);
// A thick limb: outline then colour, round caps.
void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double width, const Rgb& c,
          const Rgb& outline);

struct TextStyle {
    double size = 24;
    bool bold = true;
    Rgb fill = {1, 1, 1, 1};
    Rgb outline = {0.2, 0.12, 0.05, 1};
    double outlineWidth = 4;
    Lang lang = Lang::Eng;
    double maxWidth = 0;  // > 0: the size shrinks until every line fits
    double maxHeight = 0;
    bool shadow = true;
    int align = 0;                   // -1 left, 0 centre, 1 right
    Rgb fillBottom = {-1, 0, 0, 0};  // r >= 0: vertical gradient to this colour
    double wrap = 0;                 // > 0: lines break at this width (then the size shrinks to fit)
    bool latinDigits = false;        // the Latin face in every language (numbers beside digit strips)
};
// Draws text whose ink box is centred at (cx, cy) (or starts at cx for align -1); returns the ink size.
std::pair<double, double> drawText(cairo_t* cr, const std::string& text, double cx, double cy,
                                   const TextStyle& st);
// Draws text on a baseline, its advance box starting at x (align -1), centred on x (0) or ending at x
// (1); returns the advance width. Text so placed lines up with other text on the same baseline.
double drawTextOnBaseline(cairo_t* cr, const std::string& text, double x, double baseline,
                          const TextStyle& st);
// The advance width the text takes in the style.
double textAdvance(cairo_t* cr, const std::string& text, const TextStyle& st);

// Objects used across many pictures.
void drawGem(cairo_t* cr, double cx, double cy, double size, const Rgb& base);
void drawCoin(cairo_t* cr, double cx, double cy, double r);
void drawHeart(cairo_t* cr, double cx, double cy, double size);
void drawStar(cairo_t* cr, double cx, double cy, double r, const Rgb& base);
void drawShield(cairo_t* cr, double cx, double cy, double size);
void drawPotion(cairo_t* cr, double cx, double cy, double size);  // the "bolus" power-up
void drawSparkle(cairo_t* cr, double cx, double cy, double r, const Rgb& c);

enum class Icon {
    Play,
    Home,
    Restart,
    Pause,
    Gear,
    Music,
    Sound,
    Cart,
    Check,
    Cross,
    Info,
    Back,
    Share,
    Plus,
    Next,
    Sword,
    Jump,
    Gift,
    Coins,
    Flag,
    Skull,
    Lock
};
// A white icon with a dark outline, fitting a square of the given size.
void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double size, const Rgb& fill = {1, 1, 1, 1},
              const Rgb& outline = {0.15, 0.1, 0.05, 1});

enum class ButtonShape { Round, Pill, Circle };
// A glossy casual button filling the canvas (with room for its shadow). Pressed buttons sit lower and
// darker. Returns the vertical shift of the face, for the content drawn on it.
double drawButtonBase(Canvas& c, ButtonShape shape, const Rgb& base, bool pressed);

// A cream panel with a wooden rim, optionally with a ribbon title area.
void drawPanel(cairo_t* cr, double x, double y, double w, double h, double r,
               const Rgb& face = {1, 0.96, 0.84, 1}, const Rgb& rim = {0.74, 0.45, 0.2, 1});
// A ribbon banner across (cx, cy).
void drawRibbon(cairo_t* cr, double cx, double cy, double w, double h, const Rgb& base);

// Deterministic pseudo-random numbers (the same sequence on every machine).
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double uniform() { return (next() >> 8) / 16777216.0; }
    double range(double a, double b) { return a + (b - a) * uniform(); }

private:
    uint32_t s_;
};

constexpr double kPi = 3.14159265358979323846;
inline double rad(double deg) {
    return deg * kPi / 180.0;
}

}  // namespace resgen
