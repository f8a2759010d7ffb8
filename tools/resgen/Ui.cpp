#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "Art.h"
#include "Files.h"

namespace resgen {

void Captions::load(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t bar = line.find('|', start);
            std::string p = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.erase(p.begin());
            while (!p.empty() && (p.back() == ' ' || p.back() == '\t' || p.back() == '\r')) p.pop_back();
            for (size_t k; (k = p.find("\\n")) != std::string::npos;) p.replace(k, 2, "\n");
            parts.push_back(p);
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        if (parts.size() != 4) throw std::runtime_error(path + ": needs key | chn | spn | eng: " + line);
        texts_[parts[0]] = {parts[1], parts[2], parts[3]};
    }
}

const std::string& Captions::get(const std::string& key, Lang lang) const {
    auto it = texts_.find(key);
    if (it == texts_.end()) throw std::runtime_error("missing caption " + key);
    return it->second[lang == Lang::Chn ? 0 : lang == Lang::Spn ? 1 : 2];
}

namespace {

const Lang kLangs[3] = {Lang::Chn, Lang::Spn, Lang::Eng};
// The toasts' dark face.
const Rgb kToastFace = hex(0x2e4468);
// The info toast's title picture, and the cells of the digit strip the game hangs from it.
constexpr int kInfoTitleHeight = 100;
struct Cell {
    int w, h;
};
constexpr Cell kToastDigitCell = {20, 26};
constexpr double kToastDigitBaseline = 21;  // rows from the cell's top
const Rgb kGreen = hex(0x4cc43a), kOrange = hex(0xff9a1f), kBlue = hex(0x2f9be8), kRed = hex(0xf0483a),
          kYellow = hex(0xffc629), kPurple = hex(0x9a5ae0), kBrown = hex(0x7a4a26), kInk = hex(0x3a2410);

using Content = std::function<void(cairo_t*, double cx, double cy)>;

// Where a button's face lies in its picture: the rest of the picture is transparent, so that the
// face keeps clear of what the game puts beside it.
struct Face {
    int x, y, w, h;
};

// A button picture and its pressed form ("" skips one of them), its face at `face` in a w x h picture.
void insetButton(Output& out, const std::string& normal, const std::string& pressed, int w, int h,
                 const Face& face, ButtonShape shape, const Rgb& base, const Content& content) {
    for (int k = 0; k < 2; ++k) {
        const std::string& name = k ? pressed : normal;
        if (name.empty()) continue;
        Canvas f(face.w, face.h);
        const double shift = drawButtonBase(f, shape, base, k == 1);
        const double depth = std::max(3.0, face.h * 0.07);
        if (content) content(f.cr(), face.w / 2.0, (face.h - depth) / 2.0 + shift);
        Canvas c(w, h);
        c.paste(f.flushed(), face.x, face.y);
        out.png(name, c);
    }
}

// A button whose face fills its picture.
void button(Output& out, const std::string& normal, const std::string& pressed, int w, int h,
            ButtonShape shape, const Rgb& base, const Content& content) {
    insetButton(out, normal, pressed, w, h, {0, 0, w, h}, shape, base, content);
}

Content icon(Icon i, double size) {
    return [i, size](cairo_t* cr, double cx, double cy) { drawIcon(cr, i, cx, cy, size); };
}

TextStyle caption(Lang l, double size, double maxW = 0) {
    TextStyle st;
    st.lang = l;
    st.size = size;
    st.maxWidth = maxW;
    st.fill = {1, 1, 1, 1};
    st.outline = kInk;
    st.outlineWidth = std::max(3.0, size * 0.16);
    return st;
}

// The info toast's version number and its digit strip: one face, size and colour.
TextStyle toastDigitStyle() {
    TextStyle st = caption(Lang::Eng, 22);
    st.latinDigits = true;
    st.outlineWidth = 3;
    st.shadow = false;
    return st;
}

TextStyle inkText(Lang l, double size, double maxW = 0) {
    TextStyle st;
    st.lang = l;
    st.size = size;
    st.maxWidth = maxW;
    st.fill = hex(0x6a3a14);
    st.outlineWidth = 0;
    st.shadow = false;
    return st;
}

std::string fmt(const std::string& pattern, int v) {
    char buf[256];
    snprintf(buf, sizeof buf, pattern.c_str(), v);
    return buf;
}

// Writes one picture per language into the language folders.
void localized(Output& out, const std::string& name, int w, int h,
               const std::function<void(Canvas&, Lang)>& draw) {
    for (Lang l : kLangs) {
        Canvas c(w, h);
        draw(c, l);
        out.png(std::string(langFolder(l)) + "/" + name, c);
    }
}

void drawChest(cairo_t* cr, double cx, double cy, double s, bool open) {
    const Rgb wood = hex(0xb8692e), band = hex(0xffc629), line = hex(0x3a1c08);
    const double w = 200 * s, h = 120 * s, x = cx - w / 2, y = cy - h * 0.1;
    if (open) {
        // Glow from inside, and the lid thrown back.
        ellipse(cr, cx, y, w * 0.45, h * 0.35);
        fillRadial(cr, cx, y, w * 0.5, hex(0xfff7c0, 1), hex(0xffd84a, 0));
        cairo_new_path(cr);
        roundRect(cr, x + 6 * s, y - h * 0.95, w - 12 * s, h * 0.6, 18 * s);
        fillVertical(cr, y - h * 0.95, y - h * 0.35, lighter(wood, 0.2), darker(wood, 0.2));
        strokeKeep(cr, line, 4 * s);
        cairo_new_path(cr);
        for (int k = 0; k < 4; ++k)
            drawCoin(cr, cx - 50 * s + k * 33 * s, y - 8 * s - (k % 2) * 10 * s, 14 * s);
        drawGem(cr, cx + 10 * s, y - 30 * s, 34 * s, hex(0xff3b5c));
    } else {
        roundRect(cr, x, y - h * 0.55, w, h * 0.6, 26 * s);
        fillVertical(cr, y - h * 0.55, y + h * 0.05, lighter(wood, 0.25), wood);
        strokeKeep(cr, line, 4 * s);
        cairo_new_path(cr);
    }
    roundRect(cr, x, y, w, h * 0.9, 10 * s);
    fillVertical(cr, y, y + h * 0.9, wood, darker(wood, 0.25));
    strokeKeep(cr, line, 4 * s);
    cairo_new_path(cr);
    for (double bx : {x + w * 0.2, x + w * 0.8 - 16 * s}) {
        cairo_rectangle(cr, bx, y - (open ? 0 : h * 0.55), 16 * s, h * (open ? 0.9 : 1.45));
        fillStroke(cr, band, line, 3 * s);
    }
    roundRect(cr, cx - 16 * s, y - 10 * s, 32 * s, 36 * s, 6 * s);
    fillStroke(cr, band, line, 3 * s);
    ellipse(cr, cx, y + 6 * s, 5 * s, 6 * s);
    setColor(cr, line);
    cairo_fill(cr);
}

void toolBadge(cairo_t* cr, double x, double y) {
    // Dark slot under the item count label (bottom-right of the item buttons).
    roundRect(cr, x, y, 28, 20, 9);
    fillStroke(cr, hex(0x2a1a10, 0.75), hex(0xffffff, 0.9), 2);
}

}  // namespace

void writeHudArt(Output& out) {
    {
        Canvas c(800, 480);
        cairo_t* cr = c.cr();
        cairo_rectangle(cr, 0, 0, 800, 480);
        cairo_pattern_t* g = cairo_pattern_create_radial(400, 240, 180, 400, 240, 520);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.1, 0.1, 0);
        cairo_pattern_add_color_stop_rgba(g, 0.7, 1, 0.1, 0.1, 0.35);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0, 0, 0.75);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        out.png("hurt.png", c);
    }
    // The attack and jump discs keep within 46 points of their centres, so that the jump button at
    // (700, 75) stays clear of the potion and shield buttons at (610, 50) and (610, 130).
    const Face disc = {14, 14, 92, 92};
    insetButton(out, "attMenu.png", "attMenuLock.png", 120, 120, disc, ButtonShape::Circle, kRed,
                icon(Icon::Sword, 52));
    insetButton(out, "jumpMenu.png", "jumpMenuLock.png", 120, 120, disc, ButtonShape::Circle, kGreen,
                icon(Icon::Jump, 48));
    {
        Canvas c(120, 120);
        ellipse(c.cr(), 60, 59, 45, 44);
        setColor(c.cr(), hex(0x101820, 0.6));
        cairo_fill(c.cr());
        out.png("CD.png", c);
    }
    {
        Canvas c(200, 70);
        cairo_t* cr = c.cr();
        drawPanel(cr, 2, 2, 196, 66, 16);
        // Progress track from x 38 to 166 at y 15 (from the bottom).
        roundRect(cr, 30, 70 - 15 - 6, 144, 12, 6);
        fillStroke(cr, hex(0xd9c49a), hex(0x8a5a2a), 2);
        drawIcon(cr, Icon::Flag, 176, 70 - 22, 22);
        out.png("taskBoardInGame.png", c);
    }
    for (int t = 1; t <= 6; ++t) {
        // The picture's centre is at (100, 40) on the board and the marker runs along y 2 to 28: the
        // icon keeps to the upper 30 rows (board y 30 to 60).
        Canvas c(40, 40);
        cairo_t* cr = c.cr();
        cairo_translate(cr, 5, 0);
        cairo_scale(cr, 0.75, 0.75);
        switch (t) {
            case 1:
                drawGem(cr, 20, 21, 32, hex(0xff3b5c));
                break;
            case 2:
                drawIcon(cr, Icon::Flag, 20, 20, 34);
                break;
            case 3:
                drawIcon(cr, Icon::Sword, 20, 20, 34);
                break;
            case 4:
                ellipse(cr, 20, 22, 15, 14);
                fillStroke(cr, hex(0xd9823b), kInk, 2.5);
                roundRect(cr, 10, 15, 16, 7, 3);
                fillStroke(cr, hex(0x3a1c08), kInk, 1.5);
                break;
            case 5:
                ellipse(cr, 20, 23, 15, 13);
                fillStroke(cr, hex(0x9b59d0), kInk, 2.5);
                for (int s = -1; s <= 1; s += 2) {
                    cairo_move_to(cr, 20 + s * 6, 12);
                    cairo_line_to(cr, 20 + s * 13, 3);
                    cairo_line_to(cr, 20 + s * 12, 14);
                    cairo_close_path(cr);
                    fillStroke(cr, hex(0xfff4d6), kInk, 1.5);
                }
                break;
            case 6:
                ellipse(cr, 22, 24, 15, 11);
                fillStroke(cr, hex(0x2bb5a0), kInk, 2.5);
                ellipse(cr, 11, 20, 8, 8);
                fillStroke(cr, hex(0x3778c6), kInk, 2);
                cairo_move_to(cr, 9, 14);
                cairo_line_to(cr, 4, 4);
                cairo_line_to(cr, 13, 12);
                fillStroke(cr, hex(0xffd34d), kInk, 1.5);
                break;
        }
        if (t >= 3) {
            // Kill tasks carry a small crossed-out mark.
            drawIcon(cr, Icon::Skull, 38, 30, 16);
        }
        out.png("taskType" + std::to_string(t) + ".png", c);
    }
    {
        Canvas c(26, 26);
        ellipse(c.cr(), 13, 13, 10, 10);
        fillRadial(c.cr(), 10, 10, 12, hex(0xffffff), hex(0xff4d5e));
        strokeKeep(c.cr(), kInk, 2.5);
        cairo_new_path(c.cr());
        drawSparkle(c.cr(), 13, 13, 5, {1, 1, 1, 0.9});
        out.png("taskIndex.png", c);
    }
    {
        // Hung by its top-left corner from the task icon's centre: a stamp on the icon's lower corner.
        Canvas c(30, 30);
        ellipse(c.cr(), 14, 13, 12, 12);
        fillStroke(c.cr(), kGreen, hex(0x1f5a14), 2.5);
        drawIcon(c.cr(), Icon::Check, 14, 14, 17);
        out.png("taskTypeDone.png", c);
    }
    {
        Canvas c(210, 24);
        roundRect(c.cr(), 1, 1, 208, 22, 11);
        fillVertical(c.cr(), 1, 23, hex(0x2a2a40), hex(0x4a4a66));
        strokeKeep(c.cr(), hex(0xffffff), 2.5);
        cairo_new_path(c.cr());
        out.png("power_bar.png", c);
        Canvas p(212, 24);
        roundRect(p.cr(), 5, 5, 202, 14, 7);
        fillVertical(p.cr(), 5, 19, hex(0xfff27a), hex(0xff9a1f));
        cairo_new_path(p.cr());
        roundRect(p.cr(), 9, 6, 194, 4, 2);
        setColor(p.cr(), {1, 1, 1, 0.6});
        cairo_fill(p.cr());
        out.png("power_progress.png", p);
    }
    {
        // Flying jewels drawn to the pet: cells by jewel type (1 red, 2 blue, 3 green).
        Canvas c(96, 32);
        const Rgb gems[3] = {hex(0xff3b5c), hex(0x3fa8ff), hex(0x3fd86a)};
        for (int k = 0; k < 3; ++k) drawGem(c.cr(), 16 + 32 * k, 16, 26, gems[k]);
        out.png("coin.png", c);
    }
    {
        Canvas c(42, 38);
        drawHeart(c.cr(), 21, 20, 36);
        out.png("blood.png", c);
    }
    {
        // The big hero's floor: a golden plank bridge across the whole chunk.
        Canvas c(800, 47);
        cairo_t* cr = c.cr();
        for (int x = 0; x < 800; x += 40) {
            roundRect(cr, x + 1, 8, 38, 30, 5);
            fillVertical(cr, 8, 38, hex(0xffd86a), hex(0xd8902a));
            strokeKeep(cr, hex(0x7a4a10), 2);
            cairo_new_path(cr);
            ellipse(cr, x + 8, 15, 2, 2);
            ellipse(cr, x + 32, 15, 2, 2);
            setColor(cr, hex(0x7a4a10));
            cairo_fill(cr);
        }
        cairo_rectangle(cr, 0, 2, 800, 6);
        fillStroke(cr, hex(0xfff2b0), hex(0x7a4a10), 2);
        for (int x = 20; x < 800; x += 80) drawSparkle(cr, x, 24, 5, {1, 1, 1, 0.8});
        out.png("bigBoard.png", c);
    }
    {
        Canvas c(64, 64);
        cairo_t* cr = c.cr();
        cairo_move_to(cr, 32, 6);
        cairo_line_to(cr, 60, 56);
        cairo_line_to(cr, 4, 56);
        cairo_close_path(cr);
        fillVertical(cr, 6, 56, hex(0xffe14d), hex(0xff8a1f));
        strokeKeep(cr, hex(0x7a1a0a), 4);
        cairo_new_path(cr);
        TextStyle st = caption(Lang::Eng, 34);
        st.fill = hex(0xd8201a);
        st.outlineWidth = 0;
        st.shadow = false;
        drawText(cr, "!", 32, 37, st);
        out.png("fireWarnning.png", c);
    }
    {
        Canvas c(30, 30);
        drawShield(c.cr(), 15, 15, 27);
        out.png("tool1.png", c);
        Canvas h(30, 30);
        drawHeart(h.cr(), 15, 16, 26);
        out.png("tool2.png", h);
    }
}

void writeMenuArt(Output& out, const Captions& cap, const std::vector<Stage>& stages) {
    // Play menu layer buttons.
    // The potion and shield buttons sit 80 apart at (610, 50) and (610, 130): 76 high, they leave a gap.
    // The game writes the count at (55, 11) from the bottom-left; the badge lies under it.
    button(out, "bigMenu.png", "bigMenuLock.png", 80, 76, ButtonShape::Round, kPurple,
           [](cairo_t* cr, double cx, double cy) {
               drawPotion(cr, cx - 6, cy - 2, 46);
               toolBadge(cr, 50, 48);
           });
    button(out, "protectMenu.png", "protectMenuLock.png", 80, 76, ButtonShape::Round, kBlue,
           [](cairo_t* cr, double cx, double cy) {
               drawShield(cr, cx - 6, cy - 2, 44);
               toolBadge(cr, 50, 48);
           });
    button(out, "pause.png", "pauseLock.png", 62, 62, ButtonShape::Circle, kYellow, icon(Icon::Pause, 30));
    button(out, "shopMenu.png", "shopMenuLock.png", 74, 62, ButtonShape::Round, kGreen, icon(Icon::Cart, 38));
    // The timer is the offer's child at its bottom-left corner and as wide: its bar lies in rows 3 to 13
    // of a 37-row picture, which puts it on the slot at rows 73 to 89 of the offer. The slot stays put
    // when the offer is pressed, as the timer does.
    button(out, "isProtect.png", "isProtectLock.png", 260, 110, ButtonShape::Round, kPurple,
           [](cairo_t* cr, double cx, double cy) {
               drawPotion(cr, cx - 70, cy - 10, 52);
               drawIcon(cr, Icon::Next, cx, cy - 10, 34);
               drawHeart(cr, cx + 70, cy - 10, 46);
               roundRect(cr, 8, 73, 244, 16, 8);
               setColor(cr, hex(0x201030, 0.6));
               cairo_fill(cr);
           });
    {
        Canvas c(260, 37);
        roundRect(c.cr(), 10, 3, 240, 10, 5);
        fillVertical(c.cr(), 3, 13, hex(0xfff27a), hex(0xff9a1f));
        cairo_new_path(c.cr());
        out.png("protectTimer.png", c);
    }
    for (int i = 1; i <= 5; ++i) {
        localized(out, "teacher" + std::to_string(i) + ".png", 300, 190, [&](Canvas& c, Lang l) {
            cairo_t* cr = c.cr();
            drawPanel(cr, 2, 2, 296, 186, 24);
            const double iy = 62;
            switch (i) {
                case 1:
                    drawIcon(cr, Icon::Jump, 150, iy, 60);
                    break;
                case 2:
                    drawIcon(cr, Icon::Sword, 150, iy, 64);
                    break;
                case 3:
                    for (int k = 0; k < 3; ++k) drawIcon(cr, Icon::Jump, 100 + k * 50, iy, 42);
                    break;
                case 4:
                    drawPotion(cr, 150, iy, 64);
                    break;
                case 5:
                    for (int k = 0; k < 3; ++k)
                        drawStar(cr, 100 + k * 50, iy - (k == 1 ? 8 : 0), 22, kYellow);
                    break;
            }
            drawText(cr, cap.get("teacher" + std::to_string(i), l), 150, 135, inkText(l, 24, 260));
        });
    }
    {
        // Hung from (556, 476) by its top-left corner; the buttons hang at x 617 to 767, so the panel
        // (x 586 to 798 on the screen) is centred on them.
        Canvas c(244, 476);
        cairo_t* cr = c.cr();
        drawPanel(cr, 30, 2, 212, 472, 26, hex(0xfff4dc), hex(0x3a7fc4));
        drawIcon(cr, Icon::Pause, 136, 40, 40, hex(0x3a7fc4), hex(0x1a3a60));
        out.png("pauseBoard.png", c);
    }
    button(out, "continueMenu.png", "continueMenuLock.png", 150, 80, ButtonShape::Round, kGreen,
           icon(Icon::Play, 42));
    button(out, "restartMenu.png", "restartMenuLock.png", 150, 80, ButtonShape::Round, kOrange,
           icon(Icon::Restart, 46));
    button(out, "returnMenu.png", "returnMenuLock.png", 150, 80, ButtonShape::Round, kBlue,
           icon(Icon::Home, 44));
    {
        // Result board, laid out around the game's fixed positions (board spans x 150-650, y 75-405).
        Canvas c(500, 330);
        cairo_t* cr = c.cr();
        drawPanel(cr, 2, 2, 496, 326, 30);
        auto local = [](double sx, double sy) { return std::pair<double, double>{sx - 150, 405 - sy}; };
        for (double sx : {187.0, 231.0, 275.0}) {
            auto p = local(sx, 160);
            starPath(cr, p.first, p.second, 21, 10, 5);
            fillStroke(cr, hex(0xd9c9a8), hex(0xa08a60), 2.5);
        }
        // A jewel trophy between the return and share buttons.
        auto top = local(372, 320);
        ellipse(cr, top.first, top.second, 58, 50);
        fillRadial(cr, top.first, top.second, 58, hex(0xfff6b0, 1), hex(0xfff6b0, 0));
        cairo_new_path(cr);
        drawGem(cr, top.first, top.second, 70, hex(0xff3b5c));
        drawGem(cr, top.first - 44, top.second + 16, 36, hex(0x3fa8ff));
        drawGem(cr, top.first + 44, top.second + 16, 36, hex(0x3fd86a));
        auto slot = local(215, 138);
        roundRect(cr, slot.first, slot.second, 100, 32, 12);
        fillStroke(cr, hex(0x5a3a1a, 0.85), hex(0x3a2410), 2);
        drawCoin(cr, slot.first - 16, slot.second + 16, 14);
        out.png("passBoard.png", c);
    }
    {
        Canvas c(44, 44);
        drawStar(c.cr(), 22, 23, 20, kYellow);
        out.png("star.png", c);
    }
    button(out, "nextMenu.png", "nextMenuLock.png", 100, 64, ButtonShape::Round, kGreen,
           icon(Icon::Next, 34));
    button(out, "nextDisable.png", "", 100, 64, ButtonShape::Round, hex(0x9aa0a6), icon(Icon::Next, 34));
    button(out, "overRestarMenu.png", "overRestartMenuLock.png", 100, 64, ButtonShape::Round, kOrange,
           icon(Icon::Restart, 38));
    button(out, "overReturnMain.png", "overReturnMainLock.png", 70, 70, ButtonShape::Circle, kBlue,
           icon(Icon::Home, 36));
    button(out, "shareMenu.png", "shareMenulock.png", 70, 70, ButtonShape::Circle, kPurple,
           icon(Icon::Share, 34));
    for (int k = 0; k < 2; ++k) {
        // Behind the board, centred 10 points below its top edge (screen y 330 against 335 when the board
        // is at rest): the ribbon's band and text lie in the upper 94 rows, which stay in view, and only
        // its tails tuck behind the board.
        const bool win = k == 0;
        localized(out, win ? "win.png" : "lose.png", 360, 212, [&](Canvas& c, Lang l) {
            cairo_t* cr = c.cr();
            drawRibbon(cr, 180, 62, 250, 56, win ? hex(0xff5a3c) : hex(0x6a84a8));
            if (win) {
                drawStar(cr, 180, 18, 15, kYellow);
            }
            drawText(cr, cap.get(win ? "win" : "lose", l), 180, 60, caption(l, 30, 226));
        });
    }
    {
        // The toast board, at (400, 280): its face is dark, since the game writes the not-enough-coins text
        // on it in plain white (at (395, 300)). It spans x 182 to 618, short of the revive panel's close
        // button (from x 622), and y 116 to 410: low enough to cover the revive panel's buy button (y 117
        // to 183) when the toast comes up over it, and no higher, so that the panel's title stays in view.
        Canvas c(436, 330);
        drawPanel(c.cr(), 2, 35, 432, 295, 30, kToastFace);
        out.png("toastBoard.png", c);
    }
    button(out, "toastSure.png", "toastSureLock.png", 120, 62, ButtonShape::Pill, kGreen,
           icon(Icon::Check, 34));
    button(out, "toastCancer.png", "toastCancerLock.png", 120, 62, ButtonShape::Pill, kRed,
           icon(Icon::Cross, 32));
    // The titles lie over the board at (396, 280); their text is light, as the board's face is dark.
    localized(out, "toastTitle3.png", 340, 120, [&](Canvas& c, Lang l) {
        drawText(c.cr(), cap.get("exitQuestion", l), 170, 40, caption(l, 32, 320));
    });
    localized(out, "toastTitle6.png", 340, kInfoTitleHeight, [&](Canvas& c, Lang l) {
        // The game hangs its digit strip from this picture at (192, 5): the version line ends where the
        // digit's advance box begins, on the digit's baseline and in its face and size, so that "1." and
        // the "0" read as one number. The picture is no taller than 100 rows, which keeps the digit
        // above the sure button (y 166 to 228 on the screen). The title is centred over the line.
        cairo_t* cr = c.cr();
        const double baseline = kInfoTitleHeight - 5 - kToastDigitCell.h + kToastDigitBaseline;
        const double digitStart = 192 + (kToastDigitCell.w - textAdvance(cr, "0", toastDigitStyle())) / 2;
        TextStyle word = toastDigitStyle();
        word.lang = l;
        word.latinDigits = false;
        word.align = 1;
        TextStyle number = toastDigitStyle();
        number.align = 1;
        const std::string line = cap.get("infoVersion", l);
        // The words in the language's face, the number in the digits' face.
        const size_t digits = line.find_first_of("0123456789");
        const std::string words = line.substr(0, digits),
                          figures = digits == std::string::npos ? "" : line.substr(digits);
        const double figuresWidth = drawTextOnBaseline(cr, figures, digitStart, baseline, number);
        const double wordsWidth = drawTextOnBaseline(cr, words, digitStart - figuresWidth, baseline, word);
        const double lineCentre =
            (digitStart - figuresWidth - wordsWidth + digitStart + textAdvance(cr, "0", number)) / 2;
        drawText(cr, cap.get("infoTitle", l), lineCentre, 30, caption(l, 28, 320));
    });

    // Title screen.
    button(out, "startMenu.png", "startMenuLock.png", 200, 90, ButtonShape::Pill, kGreen,
           icon(Icon::Play, 50));
    button(out, "alpha.png", "alphaLock.png", 80, 80, ButtonShape::Circle, kBlue, icon(Icon::Info, 40));
    button(out, "setMenu.png", "setMenuLock.png", 76, 76, ButtonShape::Circle, kOrange, icon(Icon::Gear, 42));
    // The switches wait under the settings button (76 across, at (210, 55)): at (200, 70) before the
    // first opening, at (210, 55) after a closing. Their discs (48 across) lie 5 right of and 8 below
    // the picture's centre, halfway between the two, so that the button hides them wholly at either
    // place; spread out, they keep clear of it. The off marks cover the discs alone.
    const Face switchDisc = {13, 16, 48, 48};
    insetButton(out, "musicOn.png", "", 64, 64, switchDisc, ButtonShape::Circle, kPurple,
                icon(Icon::Music, 24));
    insetButton(out, "soundOn.png", "", 64, 64, switchDisc, ButtonShape::Circle, kPurple,
                icon(Icon::Sound, 26));
    for (const char* name : {"musicOff.png", "soundOff.png"}) {
        Canvas c(64, 64);
        cairo_t* cr = c.cr();
        const double cx = switchDisc.x + switchDisc.w / 2.0, cy = switchDisc.y + 22;
        ellipse(cr, cx, cy, 17, 17);
        setColor(cr, hex(0xffffff));
        cairo_set_line_width(cr, 7);
        cairo_stroke_preserve(cr);
        setColor(cr, kRed);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - 12, cy - 12);
        cairo_line_to(cr, cx + 12, cy + 12);
        setColor(cr, hex(0xffffff));
        cairo_set_line_width(cr, 7);
        cairo_stroke_preserve(cr);
        setColor(cr, kRed);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        out.png(name, c);
    }
    localized(out, "logo.png", 400, 200, [&](Canvas& c, Lang l) {
        cairo_t* cr = c.cr();
        // Clear of the title's last letter in every language, and wholly under the toasts' top edge
        // (y 410) when one comes up.
        drawGem(cr, 360, 36, 46, hex(0xff3b5c));
        drawGem(cr, 40, 150, 36, hex(0x3fb0ff));
        TextStyle st = caption(l, l == Lang::Chn ? 76 : 64, 360);
        st.maxHeight = 150;
        st.fill = hex(0xfff27a);
        st.fillBottom = hex(0xff8a1f);
        st.outline = hex(0x5a1a0a);
        st.outlineWidth = 10;
        drawText(cr, cap.get("logo", l), 196, 92, st);
        TextStyle sub = caption(l, 24, 320);
        sub.outline = hex(0x1a4a8a);
        drawText(cr, cap.get("logoSub", l), 200, 180, sub);
    });

    // Stage chooser.
    button(out, "chooseReturn.png", "chooseReturnLock.png", 76, 76, ButtonShape::Circle, kBlue,
           icon(Icon::Back, 40));
    button(out, "chooseMenu.png", "chooseLock.png", 170, 76, ButtonShape::Pill, kGreen, icon(Icon::Play, 44));
    button(out, "chooseShop.png", "chooseShopLock.png", 120, 76, ButtonShape::Pill, kOrange,
           icon(Icon::Cart, 44));
    for (int k = 0; k < 2; ++k) {
        const bool last = k == 1;
        const int w = last ? 64 : 50, h = last ? 76 : 62;
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        dropShadow(cr, w / 2.0, h - 6, w * 0.35, 5, 0.4);
        const double r = w * 0.36, cy = r + 4;
        cairo_move_to(cr, w / 2.0, h - 6);
        cairo_curve_to(cr, w / 2.0 - r * 0.5, cy + r * 1.1, w / 2.0 - r, cy + r * 0.5, w / 2.0 - r, cy);
        cairo_arc(cr, w / 2.0, cy, r, kPi, 2 * kPi);
        cairo_curve_to(cr, w / 2.0 + r, cy + r * 0.5, w / 2.0 + r * 0.5, cy + r * 1.1, w / 2.0, h - 6);
        cairo_close_path(cr);
        fillVertical(cr, 0, h, last ? hex(0xffe066) : hex(0xff6b5a), last ? hex(0xe09000) : hex(0xc8202a));
        strokeKeep(cr, kInk, 3);
        cairo_new_path(cr);
        if (last) {
            // A crown for the final stage.
            cairo_move_to(cr, w / 2.0 - 14, cy + 8);
            cairo_line_to(cr, w / 2.0 - 16, cy - 8);
            cairo_line_to(cr, w / 2.0 - 7, cy);
            cairo_line_to(cr, w / 2.0, cy - 12);
            cairo_line_to(cr, w / 2.0 + 7, cy);
            cairo_line_to(cr, w / 2.0 + 16, cy - 8);
            cairo_line_to(cr, w / 2.0 + 14, cy + 8);
            cairo_close_path(cr);
            fillStroke(cr, hex(0xffffff), kInk, 2);
        } else {
            ellipse(cr, w / 2.0, cy, r * 0.45, r * 0.45);
            fillStroke(cr, hex(0xffffff), kInk, 2);
        }
        out.png(last ? "contentIndex.png" : "index.png", c);
    }
    {
        // Hung by its bottom-left corner 20 above the selected stage's pin, and pulsing to 1.2 times its
        // size about that corner: the panel starts 26 to the right, clear of the pin's head, and ends at
        // 146, so that it stays on the screen over the pins at x 625.
        Canvas c(164, 70);
        drawPanel(c.cr(), 26, 2, 120, 66, 14);
        out.png("taskBoard.png", c);
    }
    for (const auto& st : stages) {
        // At (82, 35) on the board: the text keeps to the board's x 32 to 140 and above its lower rim, in
        // two lines if need be.
        localized(out, "task" + std::to_string(st.index + 1) + ".png", 150, 56, [&](Canvas& c, Lang l) {
            cairo_t* cr = c.cr();
            TextStyle head = inkText(l, 15, 100);
            head.fill = hex(0xd8402a);
            drawText(cr, fmt(cap.get("stage", l), st.index + 1), 79, 11, head);
            // Rows 18 to 46: above the board's lower rim, which runs at the picture's row 48.
            TextStyle body = inkText(l, 13, 102);
            body.wrap = 102;
            body.maxHeight = 28;
            drawText(cr, fmt(cap.get("task" + std::to_string(st.taskType), l), st.target), 79, 32, body);
        });
    }
    {
        Canvas c(534, 320);
        setColor(c.cr(), hex(0x000000, 0.62));
        cairo_paint(c.cr());
        out.png("mengban01.png", c);
    }
    // The daily gift, at (400, 260): its close button is at (615, 425) and its take button at (400, 150)
    // (y 117 to 183). The panel spans x 150 to 650 and y 95 to 460 on the screen, holding both, and its
    // text ends above the take button.
    localized(out, "signBackground1.png", 500, 404, [&](Canvas& c, Lang l) {
        cairo_t* cr = c.cr();
        const auto y = [](double screen) { return 462 - screen; };
        drawPanel(cr, 2, 2, 496, 367, 30);
        drawRibbon(cr, 250, y(428), 260, 50, kRed);
        drawText(cr, cap.get("giftTitle", l), 250, y(428), caption(l, 28, 240));
        drawIcon(cr, Icon::Gift, 250, y(350), 64);
        const double items = y(280);
        drawIcon(cr, Icon::Coins, 120, items, 48);
        drawPotion(cr, 250, items, 48);
        drawShield(cr, 370, items, 44);
        TextStyle n = caption(Lang::Eng, 20);
        drawText(cr, "80000", 120, items + 38, n);
        drawText(cr, "x5", 272, items + 24, n);
        drawText(cr, "x5", 392, items + 24, n);
        TextStyle text = inkText(l, 18, 440);
        text.maxHeight = 22;
        drawText(cr, cap.get("giftText", l), 250, y(208), text);
    });
    button(out, "sign.png", "signLock.png", 150, 66, ButtonShape::Pill, kGreen, icon(Icon::Check, 36));
    button(out, "sign_close_1.png", "", 50, 50, ButtonShape::Circle, kRed, icon(Icon::Cross, 24));
    // The revive panel, at (400, 260), with its close button at (647, 417) and its buy button at
    // (400, 150). The panel spans x 120 to 680 and y 95 to 474 on the screen, holding both and the
    // whole pause button beside the close button (y 409 to 471), which it would otherwise half hide.
    // Its title stays in view when the not-enough-coins toast (up to y 410) comes over the panel, and
    // the rest (x 200 to 600) lies wholly under that toast.
    localized(out, "Revive11.png", 560, 428, [&](Canvas& c, Lang l) {
        cairo_t* cr = c.cr();
        cairo_translate(cr, 10, 0);
        drawPanel(cr, -8, 0, 556, 379, 30);
        drawRibbon(cr, 270, 40, 260, 50, kPurple);
        drawText(cr, cap.get("reviveTitle", l), 270, 40, caption(l, 28, 240));
        cairo_translate(cr, 0, 54);
        Pose p;
        p.lean = 0;
        p.thighF = 10;
        p.thighB = -10;
        p.shinB = -10;
        p.armFU = 140;
        p.armFL = 160;
        p.armBU = -140;
        p.armBL = -160;
        p.wings = true;
        p.wingAngle = -10;
        ellipse(cr, 150, 140, 70, 70);
        fillRadial(cr, 150, 140, 70, hex(0xfff6b0, 0.9), hex(0xffd84a, 0));
        cairo_new_path(cr);
        drawHero(cr, p, 150, 150, 1.6);
        drawText(cr, cap.get("reviveText", l), 340, 130, inkText(l, 22, 236));
        drawCoin(cr, 300, 196, 18);
        TextStyle n = caption(Lang::Eng, 28);
        n.fill = hex(0xfff27a);
        drawText(cr, "30000", 380, 196, n);
    });

    // Shop.
    button(out, "shopReturn.png", "shopReturnLock.png", 90, 72, ButtonShape::Round, kBlue,
           icon(Icon::Back, 40));
    button(out, "moreJewel.png", "moerJewelLock.png", 150, 64, ButtonShape::Pill, kYellow,
           [](cairo_t* cr, double cx, double cy) {
               drawIcon(cr, Icon::Coins, cx - 22, cy, 40);
               drawIcon(cr, Icon::Plus, cx + 30, cy, 30);
           });
    button(out, "shopBuy.png", "shopBuyLock.png", 110, 58, ButtonShape::Pill, kGreen, icon(Icon::Cart, 34));
    {
        Canvas c(110, 58);
        cairo_t* cr = c.cr();
        roundRect(cr, 2, 2, 106, 50, 25);
        fillStroke(cr, hex(0x808890, 0.92), hex(0x3a4048), 3);
        drawIcon(cr, Icon::Check, 55, 27, 32);
        out.png("shopBuyDisable2.png", c);
    }
    struct Item {
        const char* picture;
        const char* detail;
        const char* nameKey;
        const char* textKey;
        int price;
    };
    const Item items[4] = {{"Chest.png", "Chest__a.png", "chestName", "chestText", 10000},
                           {"PaBody.png", "PaBody__a.png", "bolusName", "bolusText", 10000},
                           {"Aegis.png", "Aegis__a.png", "aegisName", "aegisText", 10000},
                           {"housepet.png", "housepet__a.png", "petName", "petText", 200000}};
    for (int i = 0; i < 4; ++i) {
        // The detail, at (400, 260), with its close button at (647, 414): the panel spans x 120 to 680
        // and y 80 to 440 on the screen, holding it.
        const Item& it = items[i];
        Canvas c(560, 360);
        cairo_t* cr = c.cr();
        drawPanel(cr, 2, 2, 556, 356, 30);
        cairo_translate(cr, 30, 15);
        ellipse(cr, 130, 72, 62, 54);
        fillRadial(cr, 130, 72, 62, hex(0xfff6b0, 1), hex(0xffe9a8, 0));
        cairo_new_path(cr);
        switch (i) {
            case 0:
                drawChest(cr, 130, 76, 0.5, false);
                break;
            case 1:
                drawPotion(cr, 130, 72, 90);
                break;
            case 2:
                drawShield(cr, 130, 72, 86);
                break;
            case 3:
                drawPet(cr, 130, 78, 2.4, 20, 0);
                break;
        }
        drawCoin(cr, 300, 72, 20);
        TextStyle n = caption(Lang::Eng, 34);
        n.fill = hex(0xfff27a);
        n.align = -1;
        drawText(cr, std::to_string(it.price), 328, 72, n);
        out.png(it.picture, c);
        // The description is the detail's child at (278, 50), its centre at (398, 130) on the screen: its
        // text sits in the upper part (down to y 196) so that it shows above the buy button (y 117 to
        // 183), which the game draws over the lower part.
        localized(out, it.detail, 440, 330, [&](Canvas& d, Lang l) {
            TextStyle name = inkText(l, 28, 380);
            name.fill = hex(0xd8402a);
            drawText(d.cr(), cap.get(it.nameKey, l), 222, 24, name);
            TextStyle text = inkText(l, 19, 400);
            text.maxHeight = 46;
            drawText(d.cr(), cap.get(it.textKey, l), 222, 76, text);
        });
    }
    {
        Canvas c(274, 231);
        drawChest(c.cr(), 137, 130, 1.15, false);
        out.png("box.png", c);
        Canvas o(274, 231);
        drawChest(o.cr(), 137, 140, 1.15, true);
        out.png("boxOpen.png", o);
    }
    {
        Canvas c(90, 90);
        cairo_t* cr = c.cr();
        for (int k = 0; k < 12; ++k) {
            const double a = 2 * kPi * k / 12;
            cairo_move_to(cr, 45, 45);
            cairo_line_to(cr, 45 + 44 * std::cos(a - 0.12), 45 + 44 * std::sin(a - 0.12));
            cairo_line_to(cr, 45 + 44 * std::cos(a + 0.12), 45 + 44 * std::sin(a + 0.12));
            cairo_close_path(cr);
        }
        fillRadial(cr, 45, 45, 45, hex(0xffffe0, 0.9), hex(0xffd84a, 0));
        cairo_new_path(cr);
        out.png("boxLight.png", c);
    }
    {
        Canvas c(420, 300);
        cairo_t* cr = c.cr();
        drawPanel(cr, 2, 2, 416, 296, 30);
        for (int k = 0; k < 6; ++k) drawSparkle(cr, 60 + k * 60, 40 + (k % 2) * 14, 8, hex(0xffc629));
        out.png("boxBoard.png", c);
    }
    button(out, "boxSure.png", "boxSureLock.png", 130, 62, ButtonShape::Pill, kGreen, icon(Icon::Check, 34));
    for (int k = 1; k <= 5; ++k) {
        // The prize, at (400, 215) on the result board, over the OK button at (400, 145) (y 114 to 176):
        // the picture spans y 95 to 335 and keeps its prize and caption above y 186.
        localized(out, "boxTool" + std::to_string(k) + ".png", 300, 240, [&](Canvas& c, Lang l) {
            cairo_t* cr = c.cr();
            const double iy = 64;
            ellipse(cr, 150, iy, 56, 48);
            fillRadial(cr, 150, iy, 56, hex(0xfff6b0, 1), hex(0xffe9a8, 0));
            cairo_new_path(cr);
            if (k == 1)
                drawPotion(cr, 150, iy, 80);
            else if (k == 2)
                drawShield(cr, 150, iy, 78);
            else
                drawIcon(cr, Icon::Coins, 150, iy, 50 + k * 6);
            TextStyle text = caption(l, 26, 280);
            text.maxHeight = 34;
            drawText(cr, cap.get("prize" + std::to_string(k), l), 150, 128, text);
        });
    }
    // Coin panel.
    // The coin panel, at (400, 250), with its close button at (641, 410): the panel spans x 120 to 680
    // and y 80 to 472 on the screen, holding it and, in play, the whole pause button beside it; the
    // packs' buttons are at y 145.
    localized(out, "moreJewelBackground.png", 560, 444, [&](Canvas& c, Lang l) {
        cairo_t* cr = c.cr();
        drawPanel(cr, 2, 0, 556, 392, 30);
        cairo_translate(cr, 10, 52);
        drawRibbon(cr, 270, -20, 260, 50, kOrange);
        drawText(cr, cap.get("coinsTitle", l), 270, -20, caption(l, 28, 240));
        drawText(cr, cap.get("coinsText", l), 270, 30, inkText(l, 20, 400));
        const int amounts[3] = {25000, 60000, 100000};
        for (int k = 0; k < 3; ++k) {
            const double cx = 115 + k * 155;  // (245/400/555 on screen)
            roundRect(cr, cx - 66, 104, 132, 150, 18);
            fillStroke(cr, hex(0xfffaf0), hex(0xd0a060), 3);
            for (int n = 0; n <= k + 1; ++n) drawCoin(cr, cx - 20 + (n % 3) * 20, 178 - n * 12, 18);
            TextStyle t = caption(Lang::Eng, 24);
            t.fill = hex(0xfff27a);
            drawText(cr, std::to_string(amounts[k]), cx, 230, t);
        }
    });
    button(out, "moreClose.png", "moreCloseLock.png", 56, 56, ButtonShape::Circle, kRed,
           icon(Icon::Cross, 26));
    button(out, "moreBuy.png", "moreBuyLock.png", 120, 56, ButtonShape::Pill, kGreen, icon(Icon::Plus, 28));
}

void writeDigitStrips(Output& out) {
    struct Strip {
        const char* name;
        int w, h;
        Rgb fill, outline;
    };
    const Strip strips[] = {{"runNum.png", 16, 20, hex(0xfff27a), hex(0x7a3a00)},
                            {"toolNum.png", 9, 14, hex(0xffffff), hex(0x2a1a10)},
                            {"doneNum.png", 10, 19, hex(0xfff27a), hex(0x5a2a00)},
                            {"shopNum1.png", 9, 14, hex(0xffffff), hex(0x2a1a10)},
                            {"shopNum2.png", 8, 15, hex(0xfff27a), hex(0x5a2a00)}};
    {
        // The info toast's strip continues the version line of its title picture (see toastTitle6.png).
        Canvas c(kToastDigitCell.w * 10, kToastDigitCell.h);
        for (int d = 0; d < 10; ++d)
            drawTextOnBaseline(c.cr(), std::string(1, char('0' + d)),
                               d * kToastDigitCell.w + kToastDigitCell.w / 2.0, kToastDigitBaseline,
                               toastDigitStyle());
        out.png("toastNum.png", c);
    }
    for (const auto& s : strips) {
        Canvas c(s.w * 10, s.h);
        for (int d = 0; d < 10; ++d) {
            TextStyle st;
            st.size = s.h * 1.05;
            st.fill = s.fill;
            st.outline = s.outline;
            st.outlineWidth = std::max(1.5, s.h * 0.14);
            st.shadow = false;
            st.maxWidth = s.w - st.outlineWidth;
            st.maxHeight = s.h - st.outlineWidth - 1;
            cairo_save(c.cr());
            cairo_rectangle(c.cr(), d * s.w, 0, s.w, s.h);
            cairo_clip(c.cr());
            drawText(c.cr(), std::string(1, char('0' + d)), d * s.w + s.w / 2.0, s.h / 2.0, st);
            cairo_restore(c.cr());
        }
        out.png(s.name, c);
    }
}

}  // namespace resgen
