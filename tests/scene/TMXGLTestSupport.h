#pragma once
// Tile maps drawn in the test context: tile-set pictures written next to the maps, and the colour a
// cell's quarter shows.
#include <gtest/gtest.h>

#include <string>

#include "ember/scene/TMXLayer.h"
#include "ember/scene/TMXTiledMap.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/scene/TMXTestSupport.h"

namespace ember::test {

class TMXGLTest : public SpriteGLTest {
protected:
    // tiles.png: 4 x 2 tiles of 16 pixels (tile numbers 1 to 8 at first GID 1).
    static constexpr int kTile = 16;

    void SetUp() override {
        SpriteGLTest::SetUp();
        if (HasFatalFailure()) return;
        writeTileset("tiles.png", 4, 2, kTile);
    }

    void writeTileset(const std::string& name, int columns, int rows, int tileSize, int spacing = 0,
                      int margin = 0, int firstColor = 0) const {
        files.dir.write(name, "");
        ASSERT_TRUE(writePng(files.dir.file(name),
                             tmx::tilesetPicture(columns, rows, tileSize, spacing, margin, firstColor)));
    }
    // A map from memory whose pictures are in the test folder, added to the scene.
    TMXTiledMap* showMap(const std::string& xml) {
        TMXTiledMap* map = TMXTiledMap::createWithXML(xml, files.dir.path());
        if (map) scene->addChild(map);
        return map;
    }
    // One layer of 16-pixel tiles from tiles.png.
    TMXTiledMap* showLayer(int width, int height, const std::vector<uint32_t>& gids,
                           const std::string& layerAttributes = "", const std::string& layerChildren = "",
                           const std::string& orientation = "orthogonal") {
        return showMap(tmx::mapXml(
            width, height, kTile, kTile,
            tmx::tilesetXml(1, "tiles.png", 64, 32, kTile) +
                tmx::layerXml("ground", width, height, tmx::dataXml(gids, tmx::Encoding::Base64Zlib),
                              layerAttributes, layerChildren),
            orientation));
    }

    // The colour at the centre of a quarter of the 16-pixel cell whose lower-left corner is at (x, y)
    // on the surface: qx 0 left, 1 right; qy 0 top, 1 bottom.
    Color4B quarter(int x, int y, int qx, int qy) const { return pixelAt(x + 4 + qx * 8, y + 12 - qy * 8); }
};

}  // namespace ember::test
