#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GameRandom.h"
#include "GameTestSupport.h"
#include "PlayerSprite.h"
#include "ember/core/AffineTransform.h"
#include "ember/core/Array.h"
#include "ember/scene/Scene.h"
#include "ember/scene/TMXTiledMap.h"

namespace ember::test {

// Chunk maps written by a test from a layout of 15 rows of 25 cells, top row first, over the
// generated meadow tile set:
//   . empty   # ground ("root", surface 31 into the cell)   = platform ("hinder")
//   W wall ("hinder", hurts in the running row; ground under it in rows 12 to 14)   r b g jewels (+5, +1, +3)
//   E an enemy standing on the ground or platform below it
class TestChunks {
public:
    TestChunks() {
        const std::string resources = std::string(EMBER_GAME_RESOURCES_DIR) + "/";
        _dir.write("tiles_meadow.png", readFile(resources + "tiles_meadow.png"));
        const std::string sample = readFile(resources + "s_1.tmx");
        const size_t begin = sample.find(" <tileset");
        const size_t end = sample.find("</tileset>");
        if (begin != std::string::npos && end != std::string::npos)
            _tileset = sample.substr(begin, end + 10 - begin) + "\n";
    }

    // Running ground in rows 12 to 14 all along.
    static std::vector<std::string> flat() {
        std::vector<std::string> rows(12, std::string(25, '.'));
        for (int i = 0; i < 3; ++i) rows.push_back(std::string(25, '#'));
        return rows;
    }
    // Flat ground with the columns [first, first + width) empty in every row.
    static std::vector<std::string> pit(int first, int width) {
        std::vector<std::string> rows = flat();
        for (std::string& row : rows)
            for (int c = first; c < first + width; ++c) row[size_t(c)] = '.';
        return rows;
    }

    // Writes the map; returns its full path.
    std::string write(const std::string& name, const std::vector<std::string>& rows) {
        std::vector<uint32_t> root(375, 0), hinder(375, 0), jewel(375, 0);
        std::string objects;
        int id = 1;
        for (int r = 0; r < 15; ++r) {
            for (int c = 0; c < 25; ++c) {
                const char ch = rows[size_t(r)][size_t(c)];
                const size_t i = size_t(r * 25 + c);
                if (ch == '#') root[i] = 1;
                if (ch == '=') hinder[i] = 10;
                if (ch == 'W') hinder[i] = 13;
                if (ch == 'W' && r >= 12) root[i] = 1;  // a wall stands on the ground
                if (ch == 'r') jewel[i] = 15;
                if (ch == 'b') jewel[i] = 16;
                if (ch == 'g') jewel[i] = 17;
                if (ch == 'E') {
                    int below = r + 1;
                    while (below < 15 && rows[size_t(below)][size_t(c)] != '#' && rows[size_t(below)][size_t(c)] != '=') ++below;
                    const int surface = 31 + (14 - below) * 32;
                    objects += "  <object id=\"" + std::to_string(id++) + "\" x=\"" + std::to_string(c * 32 + 16) +
                               "\" y=\"" + std::to_string(480 - surface) + "\" width=\"0\" height=\"0\"/>\n";
                }
            }
        }
        std::string doc =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" "
            "renderorder=\"right-down\" width=\"25\" height=\"15\" tilewidth=\"32\" tileheight=\"32\">\n" +
            _tileset + layer("root", root) + layer("hinder", hinder) + layer("jewel", jewel) +
            " <objectgroup name=\"enemy\">\n" + objects + " </objectgroup>\n</map>\n";
        return _dir.write(name, doc);
    }

private:
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static std::string layer(const std::string& name, const std::vector<uint32_t>& gids) {
        std::string xml = " <layer name=\"" + name + "\" width=\"25\" height=\"15\">\n  <data>\n";
        for (uint32_t g : gids) xml += "   <tile gid=\"" + std::to_string(g) + "\"/>\n";
        return xml + "  </data>\n </layer>\n";
    }

    TempDir _dir;
    std::string _tileset;
};

// A stage started on the headless director: the game's random numbers seeded, the scene running, its first update
// due with the next frame.
class PlayTest : public GameTest {
protected:
    PlayTest() = default;
    PlayTest(int frameWidth, int frameHeight) : GameTest(frameWidth, frameHeight) {}

    GamePlayScene* start(int stage, unsigned seed = 1) {
        GameRandom::seed(seed);
        scene = GamePlayScene::GameScene(stage);
        if (!scene) {
            ADD_FAILURE() << "no scene for stage " << stage;
            return nullptr;
        }
        // A later stage of the same test takes the place of the running one, which is cleaned up.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
        play = static_cast<GamePlayScene*>(scene->getChildByTag(GamePlayScene::kTag));
        hero = play ? play->_player : nullptr;
        return play;
    }

    // Runs frames until the condition holds (true) or the limit passes (false).
    template <typename Condition>
    bool runUntil(Condition condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            frame();
        }
        return condition();
    }
    bool untilGrounded(int limit = 200) {
        return runUntil([this] { return hero->_jumpCount == 0 && hero->_verticalSpeed == 0; }, limit);
    }

    // The world from now on: a flat chunk without jewels under the hero, then the map of the given
    // file right behind it; every later chunk comes from the same file.
    void followWith(const std::string& path) {
        if (flatPath.empty()) flatPath = chunks.write("flat.tmx", TestChunks::flat());
        chunkList = {flatPath, path};
        play->_chunkNames = &chunkList;
        while (play->_chunks->count() > 0) {
            auto* chunk = static_cast<TMXTiledMap*>(play->_chunks->getObjectAtIndex(0));
            play->removeChild(chunk, true);
            play->_chunks->removeObject(chunk);
        }
        play->_lastChunk = nullptr;
        play->addMapChunk(0);
        play->addMapChunk(1);
        chunkList = {path};
        play->_chunkCount = 1;
    }
    GamePlayMenuLayer* menuLayer() const {
        return scene ? static_cast<GamePlayMenuLayer*>(scene->getChildByTag(GamePlayMenuLayer::kTag)) : nullptr;
    }
    // A finger on the centre of a node (a button), as the player would tap it.
    void tapNode(Node* node) {
        const Size size = node->getContentSize();
        const Vec2 centre =
            applyAffineTransformToPoint(Vec2(size.width / 2, size.height / 2), node->getNodeToWorldAffineTransform());
        tap(centre.x, 480 - centre.y);
    }

    TMXTiledMap* chunkAtIndex(int i) const { return static_cast<TMXTiledMap*>(play->_chunks->getObjectAtIndex(i)); }

    Scene* scene = nullptr;
    GamePlayScene* play = nullptr;
    PlayerSprite* hero = nullptr;
    TestChunks chunks;
    std::vector<std::string> chunkList;
    std::string flatPath;
};

}  // namespace ember::test
