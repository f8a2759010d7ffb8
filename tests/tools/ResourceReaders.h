#pragma once
// Readers the resource checks use: pictures and sheets go through the engine's own readers; CSV is read
// here until the engine's reader for it exists. Maps are read with the engine's TMX parser directly.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace restest {

std::string resourcesDir();
bool fileExists(const std::string& path);
std::optional<std::string> readFile(const std::string& path);

// Stand-in for ember::FileUtils with the game's search paths: the bundle root first, then the language
// folder ("chn", "spn" or "eng"). Returns the full path found, or "" when the name resolves nowhere.
std::string resolve(const std::string& name, const std::string& langFolder);

struct Picture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // PNG only
};
// Decoded by ember::Image, widened to RGBA8888 (premultiplied where the file has alpha).
Picture decodePng(const std::string& path);
Picture decodeJpeg(const std::string& path);

struct SheetFrame {
    int x = 0, y = 0, w = 0, h = 0;  // rectangle in the texture
    double offX = 0, offY = 0;
    int sourceW = 0, sourceH = 0;
    bool rotated = false;
};
struct SheetInfo {
    bool ok = false;
    int format = -1;
    std::string texture;  // metadata "textureFileName"
    std::map<std::string, SheetFrame> frames;
};
// Read with ember::FileUtils::getValueMapFromFile and the geometry parsers.
SheetInfo readSheet(const std::string& path);

// Splits CSV text the way the game's CSV reader does (quoted fields, doubled quotes).
std::vector<std::vector<std::string>> parseCsv(const std::string& text);

}  // namespace restest
