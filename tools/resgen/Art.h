#pragma once
#include <map>
#include <string>
#include <vector>

#include "Maps.h"
#include "Output.h"
#include "Paint.h"

namespace resgen {

// Localized captions, by key, one text per language (data/captions.txt).
class Captions {
public:
    void load(const std::string& path);
    const std::string& get(const std::string& key, Lang lang) const;

private:
    std::map<std::string, std::vector<std::string>> texts_;
};

void writeHeroArt(Output& out);
void writeEnemyArt(Output& out);
void writeEffectArt(Output& out);
void writeHudArt(Output& out);
void writeMenuArt(Output& out, const Captions& captions, const std::vector<Stage>& stages);
void writeScenery(Output& out, const std::vector<Stage>& stages);
void writeDigitStrips(Output& out);
// Contact-sheet views of the chunks of one theme as the game lays them over their background.
void previewChunks(Output& out, int theme, const std::vector<std::pair<std::string, ChunkTiles>>& chunks);

// Shared figure drawing (the title and shop reuse the hero and the pet).
struct Pose {
    double lean = 10;              // torso, degrees from upright, + leans forward (right)
    double thighF = 0, shinF = 0;  // front leg, absolute angles, 0 = down, + = forward
    double thighB = 0, shinB = 0;  // back leg
    double armFU = 0, armFL = 0;   // front arm: upper and lower, absolute
    double armBU = 0, armBL = 0;   // back arm
    double headTilt = 0;
    double scarf = 0;  // flutter phase
    int face = 0;      // 0 happy, 1 effort, 2 hurt
    bool sword = false;
    double swordAngle = 0;  // absolute, 0 = pointing down, + forward
    bool wings = false;
    double wingAngle = 0;
};
// Draws the hero with its hip at (hx, hy); scale 1 is the in-game size.
void drawHero(cairo_t* cr, const Pose& p, double hx, double hy, double scale = 1.0);
// Lowest point of the feet below the hip for a pose (to stand a pose on the ground).
double heroFootDrop(const Pose& p);
void drawPet(cairo_t* cr, double cx, double cy, double scale, double wing, double blink);

}  // namespace resgen
