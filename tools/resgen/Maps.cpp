/*
 * Turns text layouts of level chunks and a stage list into TMX map files. readChunks checks each
 * grid's size and characters; writeChunk relies on those checks, indexing the rows directly and
 * turning characters into tile numbers on three layers plus enemy objects. layerXml packs a layer
 * into bytes, then zlib, then base64, and the finished document goes to Output::write. readStages
 * feeds writeChooseMap in the same way for the stage-choice map. No state is kept between calls,
 * and the same input gives the same tiles, so a rerun leaves unchanged maps untouched on disk.
 */
#include "Maps.h"

#include <zlib.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "Files.h"

namespace resgen {

// The position in the array is the stage type, so entries cannot be reordered or inserted in the
// middle. writeChunk takes the tileset name and picture from here.
const Theme kThemes[3] = {
    {"meadow", "tiles_meadow.png", "s_"},
    {"canyon", "tiles_canyon.png", "a_"},
    {"snow", "tiles_snow.png", ""},
};

namespace {

// Works on a copy. Dropping '\r' lets files with Windows line ends pass the exact width test in
// readChunks. Leading blanks stay, count as columns and then fail the tile check.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

bool isGround(char c) {
    return c == '#';
}

}  // namespace

// A small state machine: a "chunk " line opens a chunk and the layout lines after it fill that
// chunk. A file without chunks gives an empty list.
std::vector<Chunk> readChunks(const std::string& path) {
    std::istringstream in(readFile(path));
    std::vector<Chunk> chunks;
    std::string line;
    int lineNo = 0;
    Chunk* cur = nullptr;
    while (std::getline(in, line)) {
        ++lineNo;
        line = trimRight(line);
        if (line.empty() || line[0] == ';') continue;  // comments start with ';' ('#' is ground)
        // rfind with start 0 can match only at the front, so this is a prefix test, and 6 is the
        // length of "chunk ". The line is already trimmed, so a bare "chunk" without a name does
        // not match and fails the layout checks below.
        if (line.rfind("chunk ", 0) == 0) {
            chunks.push_back({line.substr(6), {}, lineNo});
            // push_back may move the whole vector, so the pointer is taken again after each
            // append. Nothing else grows the vector while it is in use.
            cur = &chunks.back();
            continue;
        }
        if (!cur) throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": layout before 'chunk'");
        if (int(line.size()) != kCols)
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": a row needs " +
                                     std::to_string(kCols) + " characters");
        for (char c : line)
            if (std::string(".#=WrbgE").find(c) == std::string::npos)
                throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": unknown tile '" + c + "'");
        // Tested before the append, so a sixteenth row is reported at its own line. Too few rows
        // show only once the whole file is read, hence the second pass, which reports the line of
        // the chunk's header.
        if (int(cur->rows.size()) == kRows)
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": more than 15 rows");
        cur->rows.push_back(line);
    }
    for (auto& c : chunks)
        if (int(c.rows.size()) != kRows)
            throw std::runtime_error(path + ":" + std::to_string(c.line) + ": " + c.name + " needs 15 rows");
    return chunks;
}

// Takes five whitespace-separated integers a line and keeps the file's order. Text after the fifth
// number is ignored; a missing or non-numeric field throws.
std::vector<Stage> readStages(const std::string& path) {
    std::istringstream in(readFile(path));
    std::vector<Stage> stages;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        Stage s{};
        if (!(ss >> s.index >> s.taskType >> s.target >> s.mapX >> s.mapY))
            throw std::runtime_error(path + ": bad stage line: " + line);
        stages.push_back(s);
    }
    // writeChooseMap depends on this count: its header has a fixed nextobjectid of 25, which
    // follows ids 1 to 24.
    if (stages.size() != 24) throw std::runtime_error(path + ": needs 24 stages");
    return stages;
}

// Each three bytes become four symbols of six bits, and '=' pads a short tail: "Man" gives "TWFu",
// "Ma" gives "TWE=" and "M" gives "TQ==". Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte of 0x80 or more would otherwise
        // extend its sign over the other bytes.
        const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += tbl[(v >> 6) & 63];
        out += tbl[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = uint8_t(bytes[i]) << 16;
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += tbl[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// compressBound gives the worst-case size for the buffer. compress2 then replaces len with the
// real size, and the resize cuts off the unused tail, which would otherwise end up in the map
// data.
std::string zlibCompress(const std::string& bytes) {
    uLongf len = compressBound(bytes.size());
    std::string out(len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), 9) != Z_OK)
        throw std::runtime_error("zlib: compression failed");
    out.resize(len);
    return out;
}

namespace {

// The format wants each GID as four bytes, lowest first; shifting gives that on any host. GID 17
// becomes 11 00 00 00 in hex, and a full chunk layer is 375 * 4 = 1500 bytes before compression.
std::string layerXml(const std::string& name, const std::vector<uint32_t>& gids, int w, int h) {
    std::string raw;
    for (uint32_t g : gids) {
        raw += char(g & 0xff);
        raw += char((g >> 8) & 0xff);
        raw += char((g >> 16) & 0xff);
        raw += char((g >> 24) & 0xff);
    }
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\">\n  <data encoding=\"base64\" compression=\"zlib\">\n   " + base64(zlibCompress(raw)) +
           "\n  </data>\n </layer>\n";
}

std::string prop(const char* name, int v) {
    return "    <property name=\"" + std::string(name) + "\" type=\"int\" value=\"" + std::to_string(v) +
           "\"/>\n";
}

// Takes local ids, not GIDs. The range tests depend on the order of TileId: ids 0 to 7 are ground
// and 8 to 11 platforms, so a new enumerator must go in the right range and get its branch here.
std::string tileProps(int id) {
    std::string p;
    if (id <= kDirtRight || (id >= kPlatformLeft && id <= kPlatformSingle))
        p = prop("rootY", 31) + prop("rootX", -1);
    else if (id == kWallBase)
        p = prop("rootY", -1) + prop("rootX", 0);
    else if (id == kWallTop)
        p = prop("rootY", -1) + prop("rootX", -1);
    else if (id == kJewelRed)
        p = prop("jewelType", 1);
    else if (id == kJewelBlue)
        p = prop("jewelType", 2);
    else if (id == kJewelGreen)
        p = prop("jewelType", 3);
    return "  <tile id=\"" + std::to_string(id) + "\">\n   <properties>\n" + p +
           "   </properties>\n  </tile>\n";
}

// A cheap, stable hash for picking visual variants.
uint32_t mixHash(uint32_t a, uint32_t b) {
    // Unsigned 32-bit arithmetic wraps in a defined way, so a cell gets the same variant on each
    // run.
    uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

}  // namespace

// Fills three grids in one pass, where 0 means no tile, then builds the document. An enemy without
// ground throws before anything is written.
ChunkTiles writeChunk(Output& out, const Chunk& chunk, const Theme& theme) {
    ChunkTiles result;
    const auto& R = chunk.rows;
    std::vector<uint32_t> root(kCols * kRows, 0), hinder(kCols * kRows, 0), jewel(kCols * kRows, 0);
    // Outside the chunk counts as empty, so ground in the top row gets grass.
    auto at = [&](int c, int r) -> char {
        if (c < 0 || c >= kCols || r < 0 || r >= kRows) return '.';
        return R[r][c];
    };
    uint32_t seed = 0;
    // The chunk's name seeds the variants, so equal layouts under different names can differ in
    // flowers and stones.
    for (char ch : chunk.name) seed = seed * 31 + uint8_t(ch);
    std::string objects;
    int objectId = 1;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const char ch = R[r][c];
            const int i = r * kCols + c;
            if (isGround(ch)) {
                const bool top = !isGround(at(c, r - 1));
                // Edges only where the ground really ends (not at the chunk's borders, where the next chunk
                // goes on).
                const bool openL = c > 0 && !isGround(at(c - 1, r));
                const bool openR = c < kCols - 1 && !isGround(at(c + 1, r));
                // The left side is tested first, so a column one cell wide, open on both sides,
                // gets the left-edge tile. Closed cells take the flower or stone variant for about
                // one hash in four or five.
                int id;
                if (top)
                    id = openL   ? kGrassLeft
                         : openR ? kGrassRight
                                 : (mixHash(seed, i) % 4 == 0 ? kGrassFlowers : kGrass);
                else
                    id = openL   ? kDirtLeft
                         : openR ? kDirtRight
                                 : (mixHash(seed, i) % 5 == 0 ? kDirtStones : kDirt);
                root[i] = id + 1;
            } else if (ch == '=') {
                // "===" becomes left, mid, right, and a lone "=" the single tile. Unlike ground, a
                // platform ends at the chunk's border.
                const bool l = at(c - 1, r) == '=', rr = at(c + 1, r) == '=';
                hinder[i] = 1 + (l && rr ? kPlatformMid
                                 : l     ? kPlatformRight
                                 : rr    ? kPlatformLeft
                                         : kPlatformSingle);
            } else if (ch == 'W') {
                hinder[i] = 1 + kWallBase;
                // Writes into the row above, which the loop has already passed, so the top is not
                // overwritten. Of two stacked 'W' cells only the upper one gets a top.
                if (r > 0 && at(c, r - 1) == '.') hinder[i - kCols] = 1 + kWallTop;
            } else if (ch == 'r' || ch == 'b' || ch == 'g') {
                jewel[i] = 1 + (ch == 'r' ? kJewelRed : ch == 'b' ? kJewelBlue : kJewelGreen);
            } else if (ch == 'E') {
                // Stands on the first ground or platform below.
                int below = r + 1;
                while (below < kRows && !isGround(at(c, below)) && at(c, below) != '=') ++below;
                if (below >= kRows)
                    throw std::runtime_error(chunk.name + ": enemy in column " + std::to_string(c) +
                                             " has no ground");
                // Height of the feet above the map's bottom. A surface in row 12 gives 31 + 2 * 32
                // = 95; the object's y runs downwards, so it is 480 - 95 = 385, one pixel below
                // that row's upper edge at 384.
                const int surface = 31 + (14 - below) * 32;
                result.enemies.push_back({c * 32 + 16, surface});
                objects += "  <object id=\"" + std::to_string(objectId++) + "\" x=\"" +
                           std::to_string(c * 32 + 16) + "\" y=\"" + std::to_string(480 - surface) +
                           "\" width=\"0\" height=\"0\"/>\n";
            }
        }
    }
    std::string tiles;
    for (int id = 0; id < kTileCount; ++id) tiles += tileProps(id);
    // Rounds up: 17 tiles in 8 columns need (17 + 7) / 8 = 3 rows, a picture of 256 x 96.
    const int tsRows = (kTileCount + kTilesetColumns - 1) / kTilesetColumns;
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"25\" "
        "height=\"15\" "
        "tilewidth=\"32\" tileheight=\"32\" nextobjectid=\"" +
        std::to_string(objectId) +
        "\">\n"
        " <tileset firstgid=\"1\" name=\"" +
        theme.name +
        "\" tilewidth=\"32\" tileheight=\"32\" spacing=\"0\" "
        "margin=\"0\" tilecount=\"" +
        std::to_string(kTileCount) + "\" columns=\"" + std::to_string(kTilesetColumns) +
        "\">\n"
        "  <image source=\"" +
        theme.tileset + "\" width=\"" + std::to_string(kTilesetColumns * 32) + "\" height=\"" +
        std::to_string(tsRows * 32) + "\"/>\n" + tiles + " </tileset>\n" +
        layerXml("root", root, kCols, kRows) + layerXml("hinder", hinder, kCols, kRows) +
        layerXml("jewel", jewel, kCols, kRows) + " <objectgroup name=\"enemy\">\n" + objects +
        " </objectgroup>\n</map>\n";
    out.write(chunk.name, doc);
    // The grids may be moved out only now, after layerXml has read them.
    result.root = std::move(root);
    result.hinder = std::move(hinder);
    result.jewel = std::move(jewel);
    return result;
}

void writeChooseMap(Output& out, const std::vector<Stage>& stages) {
    // The stage map is one picture cut into 375 tiles, each used once.
    std::vector<uint32_t> gids(kCols * kRows);
    for (int i = 0; i < kCols * kRows; ++i) gids[i] = uint32_t(i + 1);
    std::string objects;
    for (const auto& s : stages) {
        // Ids and names count from 1 while index counts from 0, so index 0 becomes "stage1". mapY
        // runs upwards: 100 is written as 380.
        objects += "  <object id=\"" + std::to_string(s.index + 1) + "\" name=\"stage" +
                   std::to_string(s.index + 1) + "\" x=\"" + std::to_string(s.mapX) + "\" y=\"" +
                   std::to_string(480 - s.mapY) + "\" width=\"0\" height=\"0\"/>\n";
    }
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"25\" "
        "height=\"15\" "
        "tilewidth=\"32\" tileheight=\"32\" nextobjectid=\"25\">\n"
        " <tileset firstgid=\"1\" name=\"stagemap\" tilewidth=\"32\" tileheight=\"32\" spacing=\"0\" "
        "margin=\"0\" "
        "tilecount=\"375\" columns=\"25\">\n"
        "  <image source=\"choose_tiles.png\" width=\"800\" height=\"480\"/>\n"
        " </tileset>\n" +
        layerXml("map", gids, kCols, kRows) + " <objectgroup name=\"task\">\n" + objects +
        " </objectgroup>\n</map>\n";
    out.write("choose.tmx", doc);
}

}  // namespace resgen
