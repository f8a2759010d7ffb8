// The chunk maps: their structure as the engine's TMX parser reads them, and a simulation of the hero's
// per-frame rules proving each chunk can be crossed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_set>

#include "ResourceReaders.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/TMXMapInfo.h"

using namespace restest;
using ember::TMXLayerInfo;
using ember::TMXMapInfo;
using ember::TMXObjectGroup;

namespace {

struct ChunkList {
    std::string prefix;
    int count;
};
const ChunkList kLists[3] = {{"s_", 21}, {"a_", 22}, {"", 25}};

std::string chunkName(int list, int index) {
    return kLists[list].prefix + std::to_string(index + 1) + ".tmx";
}

// The parsed maps live until the end of the test.
class ChunkMaps : public testing::Test {
protected:
    void TearDown() override { ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TMXMapInfo* readMap(const std::string& name) {
    return TMXMapInfo::create(resourcesDir() + "/" + name);
}

const TMXLayerInfo* layerOf(const TMXMapInfo* m, const std::string& name) {
    for (const TMXLayerInfo* l : m->getLayers())
        if (l->getName() == name) return l;
    return nullptr;
}

// The layer's cells, or nothing when its data did not decode.
std::vector<uint32_t> gidsOf(const TMXLayerInfo* l) {
    if (!l || !l->getTiles()) return {};
    const size_t n = size_t(l->getLayerSize().width) * size_t(l->getLayerSize().height);
    return std::vector<uint32_t>(l->getTiles(), l->getTiles() + n);
}

const TMXObjectGroup* groupOf(const TMXMapInfo* m, const std::string& name) {
    for (const TMXObjectGroup* g : m->getObjectGroups())
        if (g->getGroupName() == name) return g;
    return nullptr;
}

const ember::ValueMap* tilePropsOf(const TMXMapInfo* m, uint32_t gid) {
    const auto t = m->getTileProperties().find(int(gid));
    if (t == m->getTileProperties().end() || t->second.getType() != ember::Value::Type::MAP) return nullptr;
    return &t->second.asValueMap();
}

int intProp(const TMXMapInfo* m, uint32_t gid, const char* key, int missing) {
    const ember::ValueMap* props = tilePropsOf(m, gid);
    if (!props) return missing;
    const auto p = props->find(key);
    return p == props->end() ? missing : p->second.asInt();
}

// An object's position as the game reads it (y up).
int objectInt(const ember::Value& object, const char* key) {
    return object.asValueMap().at(key).asInt();
}

// One chunk as the physics sees it.
struct Chunk {
    std::vector<uint32_t> root, hinder;
    std::map<uint32_t, std::pair<int, int>> ground;  // gid -> (rootY, rootX)
    int rootY(const std::vector<uint32_t>& layer, int col, int row) const {
        const uint32_t g = layer[row * 25 + col];
        auto it = ground.find(g);
        return g == 0 || it == ground.end() ? -1 : it->second.first;
    }
    int rootX(const std::vector<uint32_t>& layer, int col, int row) const {
        const uint32_t g = layer[row * 25 + col];
        auto it = ground.find(g);
        return g == 0 || it == ground.end() ? -1 : it->second.second;
    }
};

Chunk loadChunk(const std::string& name) {
    const TMXMapInfo* m = readMap(name);
    Chunk c;
    if (!m) return c;
    c.root = layerOf(m, "root") ? gidsOf(layerOf(m, "root")) : std::vector<uint32_t>(375, 0);
    c.hinder = layerOf(m, "hinder") ? gidsOf(layerOf(m, "hinder")) : std::vector<uint32_t>(375, 0);
    for (const auto& [gid, props] : m->getTileProperties())
        c.ground[uint32_t(gid)] = {intProp(m, uint32_t(gid), "rootY", 0),
                                   intProp(m, uint32_t(gid), "rootX", -1)};
    return c;
}

// The hero's rules, frame by frame: the world scrolls 8 a frame under the hero (x fixed), the hero's own cell
// decides landing ("hinder" before "root"), gravity 1, jumps of 14 (two of them; a third needs energy the
// simulation never has), walls hurt in the hero's cell.
struct Hero {
    int y = 95;
    double v = 0;
    int jumps = 0;
};

enum class Step { Ok, Dead, Hit, InsideGround };

struct World {
    std::vector<const Chunk*> chunks;  // laid end to end from x 0

    // Advances one frame for a hero at world position x (already scrolled). Returns what happened.
    Step frame(Hero& h, int x, bool& grounded) const {
        grounded = false;
        const int ci = x / 800;
        if (ci >= int(chunks.size())) return Step::Ok;
        const Chunk& c = *chunks[ci];
        const int col = (x - ci * 800) / 32;
        int row = 14 - h.y / 32;  // C truncation, as the game computes it
        if (row < 0 || row > 14) row = -1;
        bool airborne = true;
        if (h.v <= 0 && row != -1) {
            const int next = int(h.y + h.v - 1);
            for (const auto* layer : {&c.hinder, &c.root}) {
                const int ry = c.rootY(*layer, col, row);
                const int surface = ry + (14 - row) * 32;
                if (ry != -1 && next <= surface) {
                    h.y = surface;
                    h.v = 0;
                    h.jumps = 0;
                    airborne = false;
                    break;
                }
            }
        }
        if (airborne) {
            h.y = int(h.y + h.v);
            h.v -= 1;
        } else {
            grounded = true;
            // Standing in a cell with ground right above it means running through a solid block.
            const int r = 14 - h.y / 32;
            if (r >= 1 && r <= 14 && c.rootY(c.root, col, r - 1) != -1) return Step::InsideGround;
        }
        if (h.y > 450) h.v = -0.5;
        if (row != -1 && (c.rootX(c.hinder, col, row) != -1 || c.rootX(c.root, col, row) != -1))
            return Step::Hit;
        if (h.y <= -32) return Step::Dead;  // below the chunk: no cell can catch the hero any more
        return Step::Ok;
    }
};

// Searches tap sequences (a tap before any frame) for a run from x0 to x1 that ends on the ground with no
// hit. Returns the number of taps of a solution, or -1.
int cross(const World& w, int x0, int x1, bool allowTaps) {
    struct Key {
        int frame, y, v2, jumps;
        bool operator==(const Key& o) const {
            return frame == o.frame && y == o.y && v2 == o.v2 && jumps == o.jumps;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return size_t(k.frame) * 1000003u ^ size_t(k.y + 1000) * 8191u ^ size_t(k.v2 + 500) * 31u ^
                   size_t(k.jumps);
        }
    };
    std::unordered_set<Key, KeyHash> seen;
    const int frames = (x1 - x0) / 8;
    std::function<int(int, Hero)> go = [&](int f, Hero h) -> int {
        if (f == frames) return h.jumps == 0 && h.v == 0 ? 0 : -1;
        if (!seen.insert({f, h.y, int(h.v * 2), h.jumps}).second) return -1;
        for (int tap = 0; tap < (allowTaps && h.jumps < 2 ? 2 : 1); ++tap) {
            Hero n = h;
            if (tap) {
                n.jumps += 1;
                n.v = 14;
            }
            bool grounded;
            if (w.frame(n, x0 + (f + 1) * 8, grounded) != Step::Ok) continue;
            const int rest = go(f + 1, n);
            if (rest >= 0) return rest + tap;
        }
        return -1;
    };
    return go(0, Hero{});
}

}  // namespace

TEST_F(ChunkMaps, EveryChunkHasTheLayersAndPropertiesTheGameReads) {
    for (int list = 0; list < 3; ++list) {
        for (int i = 0; i < kLists[list].count; ++i) {
            const std::string name = chunkName(list, i);
            const TMXMapInfo* m = readMap(name);
            ASSERT_NE(m, nullptr) << name;
            EXPECT_EQ(m->getOrientation(), TMXMapInfo::ORTHOGONAL) << name;
            EXPECT_EQ(m->getMapSize().width, 25) << name;
            EXPECT_EQ(m->getMapSize().height, 15) << name;
            EXPECT_EQ(m->getTileSize().width, 32) << name;
            EXPECT_EQ(m->getTileSize().height, 32) << name;
            ASSERT_EQ(m->getTilesets().size(), 1) << name;
            const std::string picture = m->getTilesets().at(0)->getSourceImage();
            EXPECT_TRUE(decodePng(picture).ok) << name << ": " << picture;
            for (const char* ln : {"jewel", "hinder", "root"}) {
                const TMXLayerInfo* l = layerOf(m, ln);
                ASSERT_NE(l, nullptr) << name << ": " << ln;
                // Decoded (a CSV layer would have no tiles) and visible.
                EXPECT_EQ(gidsOf(l).size(), 375u) << name << ": " << ln;
                EXPECT_TRUE(l->isVisible()) << name << ": " << ln;
            }
            for (const char* ln : {"hinder", "root"})
                for (uint32_t g : gidsOf(layerOf(m, ln))) {
                    if (!g) continue;
                    const ember::ValueMap* props = tilePropsOf(m, g);
                    ASSERT_NE(props, nullptr) << name << ": gid " << g;
                    EXPECT_TRUE(props->count("rootY") && props->count("rootX"))
                        << name << ": gid " << g << " needs rootY and rootX";
                    const int ry = intProp(m, g, "rootY", 0);
                    EXPECT_TRUE(ry == -1 || (ry >= 0 && ry <= 31)) << name;
                }
            for (uint32_t g : gidsOf(layerOf(m, "jewel"))) {
                if (!g) continue;
                const int t = intProp(m, g, "jewelType", 0);
                EXPECT_TRUE(t >= 1 && t <= 3) << name << ": jewel gid " << g;
            }
            const TMXObjectGroup* enemies = groupOf(m, "enemy");
            ASSERT_NE(enemies, nullptr) << name;
            // Enemies stand on a surface: y (turned up by the parser) is the top of a ground or platform
            // tile in their column.
            const Chunk c = loadChunk(name);
            for (const ember::Value& o : enemies->getObjects()) {
                const int x = objectInt(o, "x"), y = objectInt(o, "y"), col = x / 32;
                bool onGround = false;
                for (int row = 0; row < 15; ++row)
                    for (const auto* layer : {&c.hinder, &c.root})
                        if (c.rootY(*layer, col, row) >= 0 &&
                            c.rootY(*layer, col, row) + (14 - row) * 32 == y)
                            onGround = true;
                EXPECT_TRUE(onGround) << name << ": enemy at " << x << "," << y;
            }
        }
    }
}

TEST_F(ChunkMaps, ChunkZeroIsFlatAndSafeAndChunkTwoHasEnemies) {
    for (int list = 0; list < 3; ++list) {
        const Chunk c0 = loadChunk(chunkName(list, 0));
        World w{{&c0, &c0, &c0}};
        EXPECT_EQ(cross(w, 200, 2200, false), 0) << chunkName(list, 0) << " must need no jump";
        const TMXMapInfo* m0 = readMap(chunkName(list, 0));
        ASSERT_NE(m0, nullptr);
        ASSERT_NE(groupOf(m0, "enemy"), nullptr);
        EXPECT_TRUE(groupOf(m0, "enemy")->getObjects().empty()) << chunkName(list, 0);
        const TMXMapInfo* m2 = readMap(chunkName(list, 2));
        ASSERT_NE(m2, nullptr);
        ASSERT_NE(groupOf(m2, "enemy"), nullptr);
        EXPECT_GE(groupOf(m2, "enemy")->getObjects().size(), 2u)
            << chunkName(list, 2) << " teaches the attack";
        const Chunk c2 = loadChunk(chunkName(list, 2));
        World w2{{&c0, &c2, &c0}};
        EXPECT_EQ(cross(w2, 200, 2200, false), 0) << chunkName(list, 2) << " must be flat for the lesson";
    }
}

TEST_F(ChunkMaps, EveryChunkCanBeCrossedFromASafeEntryToASafeExit) {
    for (int list = 0; list < 3; ++list) {
        const Chunk c0 = loadChunk(chunkName(list, 0));
        for (int i = 0; i < kLists[list].count; ++i) {
            const Chunk c = loadChunk(chunkName(list, i));
            // Entry on the flat chunk 0, exit onto chunk 0 again; any chunk may follow any other, so each
            // must begin and end on running ground.
            World w{{&c0, &c, &c0}};
            EXPECT_GE(cross(w, 400, 1600 + 300, true), 0) << chunkName(list, i) << " cannot be crossed";
            for (int col : {0, 1, 23, 24})
                EXPECT_EQ(c.rootY(c.root, col, 12), 31) << chunkName(list, i) << ": column " << col;
        }
    }
}

TEST_F(ChunkMaps, TheSimulationMatchesTheKnownJumpFacts) {
    // A flat world with one pit: 4 tiles are survivable without a jump (the hero sinks), 5 are not, and a
    // single jump clears 6.
    auto withPit = [](int width) {
        Chunk c;
        c.root.assign(375, 0);
        c.hinder.assign(375, 0);
        c.ground[1] = {31, -1};
        for (int row = 12; row < 15; ++row)
            for (int col = 0; col < 25; ++col)
                if (col < 10 || col >= 10 + width) c.root[row * 25 + col] = 1;
        return c;
    };
    const Chunk flat = withPit(0);
    for (int width : {2, 5, 6, 12}) {
        const Chunk p = withPit(width);
        World w{{&flat, &p, &flat}};
        const int taps = cross(w, 400, 1900, true);
        const int expected = width <= 2 ? 0 : width <= 6 ? 1 : 2;
        EXPECT_EQ(taps, expected) << "pit of " << width;
    }
    // A wall in the running row hurts a running hero, not a jumping one.
    Chunk wall = withPit(0);
    wall.ground[2] = {-1, 0};
    wall.hinder[12 * 25 + 12] = 2;
    World w{{&flat, &wall, &flat}};
    EXPECT_EQ(cross(w, 400, 1900, false), -1);
    EXPECT_EQ(cross(w, 400, 1900, true), 1);
}

TEST_F(ChunkMaps, StageMapHoldsTheTwentyFourStageButtons) {
    const TMXMapInfo* m = readMap("choose.tmx");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getOrientation(), TMXMapInfo::ORTHOGONAL);
    const TMXObjectGroup* tasks = groupOf(m, "task");
    ASSERT_NE(tasks, nullptr);
    const ember::ValueVector& objects = tasks->getObjects();
    ASSERT_GE(objects.size(), 24u);
    int visibleLayers = 0;
    for (const TMXLayerInfo* l : m->getLayers()) {
        if (!l->isVisible()) continue;
        ++visibleLayers;
        const std::vector<uint32_t> gids = gidsOf(l);
        EXPECT_EQ(gids.size(), size_t(m->getMapSize().width * m->getMapSize().height));
        EXPECT_TRUE(std::any_of(gids.begin(), gids.end(), [](uint32_t g) { return g != 0; }));
    }
    EXPECT_GE(visibleLayers, 1);
    ASSERT_EQ(m->getTilesets().size(), 1);
    EXPECT_TRUE(decodePng(m->getTilesets().at(0)->getSourceImage()).ok);
    for (size_t i = 0; i < 24; ++i) {
        // The parser has turned y up already.
        const int x = objectInt(objects[i], "x"), y = objectInt(objects[i], "y");
        EXPECT_TRUE(x >= 30 && x <= 770 && y >= 30 && y <= 450) << "stage " << i + 1;
        // The task board (164 wide) sits 20 above the button and must stay on the screen.
        EXPECT_LE(x + 164, 800) << "stage " << i + 1;
    }
}
