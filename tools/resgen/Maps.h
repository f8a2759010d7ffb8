#pragma once
#include <string>
#include <vector>

#include "Output.h"

namespace resgen {

constexpr int kCols = 25, kRows = 15, kTile = 32;

// Local tile ids of the chunk tile sets (the GID is id + 1). Every theme uses the same layout.
enum TileId {
    kGrass = 0,
    kGrassFlowers,
    kGrassLeft,
    kGrassRight,
    kDirt,
    kDirtStones,
    kDirtLeft,
    kDirtRight,
    kPlatformLeft,
    kPlatformMid,
    kPlatformRight,
    kPlatformSingle,
    kWallBase,
    kWallTop,
    kJewelRed,
    kJewelBlue,
    kJewelGreen,
    kTileCount
};
constexpr int kTilesetColumns = 8;

struct Chunk {
    std::string name;               // file name, e.g. "s_1.tmx"
    std::vector<std::string> rows;  // kRows strings of kCols characters
    int line = 0;                   // where it starts in its file
};

// Reads one chunk list; throws with file and line on a malformed layout.
std::vector<Chunk> readChunks(const std::string& path);

struct Stage {
    int index, taskType, target, mapX, mapY;
};
std::vector<Stage> readStages(const std::string& path);

// The three chunk themes: stage type 0, 1 and 2.
struct Theme {
    const char* name;     // tile-set name
    const char* tileset;  // its picture
    const char* prefix;   // chunk file prefix ("s_", "a_", "")
};
extern const Theme kThemes[3];

// The cells written for one chunk (GIDs, row by row from the top) and its enemies' feet (x, y up).
struct ChunkTiles {
    std::vector<uint32_t> root, hinder, jewel;
    std::vector<std::pair<int, int>> enemies;
};
ChunkTiles writeChunk(Output& out, const Chunk& chunk, const Theme& theme);
void writeChooseMap(Output& out, const std::vector<Stage>& stages);

// Stand-alone helpers shared with the drawing code.
std::string base64(const std::string& bytes);
std::string zlibCompress(const std::string& bytes);

}  // namespace resgen
