/*
 * Checks that a map document turns into the right layers, properties and pixels. Most tests
 * compose a document with the tmx helpers, show it in the scene, render a frame and compare
 * sampled quarters of cells with the colours the tile-set picture was painted with. The tests on
 * the game's own maps load resource files instead, and one of them compares whole maps with a
 * picture composed on the CPU. Screen coordinates run upwards while map rows and picture rows run
 * downwards, so expected positions are flipped throughout. A map has to be in the scene before
 * render() for its pixels to be read.
 */
#include "ember/scene/TMXTiledMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXLayer.h"
#include "ember/scene/TMXTilesetInfo.h"
#include "tests/scene/TMXGLTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::LogCapture;
namespace tmx = ember::test::tmx;

namespace {

// Adds a whole-map comparison to the GL fixture: renderWhole gathers what was drawn, expectedPixel
// computes what should have been, and expectDrawnFromItsTiles sets one against the other.
class TMXTiledMapTest : public test::TMXGLTest {
protected:
    // The map drawn in windows of the test surface and put together: width x height pixels, rows from
    // the bottom.
    std::vector<Color4B> renderWhole(Node* map, int width, int height) {
        std::vector<Color4B> whole(size_t(width) * height);
        for (int oy = 0; oy < height; oy += test::kGLTestSize) {
            for (int ox = 0; ox < width; ox += test::kGLTestSize) {
                // Moving the map left and down by the window's offset brings that part of it onto
                // the surface. The map must already be in the scene that render() draws.
                map->setPosition(float(-ox), float(-oy));
                render();
                const std::vector<Color4B> window = readPixels();
                // The last window of a row or column may reach past the map; the extra bounds drop
                // those pixels instead of writing outside whole.
                for (int y = 0; y < test::kGLTestSize && oy + y < height; ++y) {
                    for (int x = 0; x < test::kGLTestSize && ox + x < width; ++x) {
                        whole[size_t(oy + y) * width + ox + x] = window[size_t(y) * test::kGLTestSize + x];
                    }
                }
            }
        }
        map->setPosition(0, 0);
        return whole;
    }

    // What the map's layers show at a pixel (y up), composed from their tile sets' pictures as the
    // premultiplied blending composes them over a clear surface.
    static Color4B expectedPixel(TMXTiledMap* map, const std::vector<test::PngImage>& pictures, int px,
                                 int py) {
        const Size& tile = map->getTileSize();
        const int tw = int(tile.width), th = int(tile.height);
        // Row 0 is the map's top row while py counts from the bottom: in a map of 15 rows of 32
        // pixels, py = 0 falls in row 14 and py = 479 in row 0.
        const int col = px / tw, row = int(map->getMapSize().height) - 1 - py / th;
        float r = 0, g = 0, b = 0, a = 0;
        size_t picture = 0;
        for (Node* child : map->getChildren()) {
            auto* layer = dynamic_cast<TMXLayer*>(child);
            // The index advances before an empty cell is skipped, which keeps pictures in step
            // with the children. Each child must be a TMXLayer with one picture at the same
            // position in the list.
            const test::PngImage& png = pictures[picture++];
            // The cell is looked up by the map's row and column, so a layer must be as large as
            // the map and not be offset.
            const uint32_t gid = layer->getTiles()[row * int(layer->getLayerSize().width) + col];
            if (gid == 0) continue;
            const TMXTilesetInfo* set = layer->getTileSet();
            // The flip flags are masked off and the texel is not turned to match, so the
            // comparison holds for maps with unflipped tiles.
            const uint32_t n = (gid & kGidTileMask) - set->getFirstGid();
            const int margin = set->getMargin(), spacing = set->getSpacing();
            // Adding one spacing makes up for the last column having none after it: a picture 58
            // wide with margin 3, spacing 2 and tiles of 16 gives (58 - 6 + 2) / 18 = 3 columns.
            const int columns = (png.width - 2 * margin + spacing) / (tw + spacing);
            const int tx = margin + int(n % columns) * (tw + spacing) + px % tw;
            // Picture rows run down from the top, so the lowest screen row of a cell, py % th = 0,
            // reads the tile's last row, th - 1.
            const int ty = margin + int(n / columns) * (th + spacing) + (th - 1 - py % th);
            const uint8_t* t = &png.rgba[(size_t(ty) * png.width + tx) * 4];
            const float alpha = t[3] / 255.0f;
            // The picture holds straight alpha, so colour is multiplied by it here. A channel of
            // 200 at alpha 100 adds about 78 and leaves about 61 percent of what lies below. Layer
            // opacity is not taken into account.
            r = t[0] * alpha + r * (1 - alpha);
            g = t[1] * alpha + g * (1 - alpha);
            b = t[2] * alpha + b * (1 - alpha);
            a = t[3] + a * (1 - alpha);
        }
        return Color4B(uint8_t(r + 0.5f), uint8_t(g + 0.5f), uint8_t(b + 0.5f), uint8_t(a + 0.5f));
    }

    // Renders the whole map and compares every pixel with its tile sets' pictures.
    void expectDrawnFromItsTiles(TMXTiledMap* map, const std::string& name) {
        const int width = int(map->getContentSize().width), height = int(map->getContentSize().height);
        std::vector<test::PngImage> pictures;
        for (Node* child : map->getChildren()) {
            test::PngImage png;
            // Pictures are read in child order, the order expectedPixel walks. A failure here
            // returns from this helper but does not stop the calling test.
            ASSERT_TRUE(test::readPng(dynamic_cast<TMXLayer*>(child)->getTileSet()->getSourceImage(), &png));
            pictures.push_back(png);
        }
        const std::vector<Color4B> drawn = renderWhole(map, width, height);
        savePNG(name, drawn, width, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B expected = expectedPixel(map, pictures, x, y);
                // The count goes up on a mismatch alone, and the first five are reported one by
                // one; a map drawn entirely wrong would otherwise print hundreds of thousands of
                // failures. The tolerance of 3 absorbs rounding in the blending.
                if (!colorNear(drawn[size_t(y) * width + x], expected, 3) && ++wrong <= 5) {
                    ADD_FAILURE() << name << " at " << x << "," << y << ": "
                                  << colorNear(drawn[size_t(y) * width + x], expected, 3).message();
                }
            }
        }
        EXPECT_EQ(wrong, 0) << name;
    }
};

std::string resource(const std::string& name) {
    return std::string(EMBER_GAME_RESOURCES_DIR) + "/" + name;
}

}  // namespace

TEST_F(TMXTiledMapTest, VisibleLayersBecomeChildrenInTheirPlaces) {
    const std::string ts = tmx::tilesetXml(1, "tiles.png", 64, 32, 16);
    auto layer = [](const std::string& name, int w, int h, uint32_t gid, const std::string& attributes = "") {
        return tmx::layerXml(name, w, h,
                             tmx::dataXml(std::vector<uint32_t>(size_t(w) * h, gid), tmx::Encoding::Base64),
                             attributes);
    };
    // Of the five layers two should survive: one is invisible, one has nothing but empty cells,
    // and one has an entry that is not a number.
    TMXTiledMap* map = showMap(
        tmx::mapXml(3, 2, 16, 16,
                    ts + layer("hidden", 3, 2, 1, "visible=\"0\"") + layer("first", 2, 2, 1) +
                        layer("empty", 3, 2, 0) + layer("wide", 3, 1, 2) +
                        tmx::layerXml("unread", 3, 2, "<data encoding=\"csv\">1,1,1,x,1,1</data>")));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    EXPECT_EQ(map->getLayer("hidden"), nullptr);
    EXPECT_EQ(map->getLayer("empty"), nullptr);
    EXPECT_EQ(map->getLayer("unread"), nullptr);
    TMXLayer* first = map->getLayer("first");
    TMXLayer* wide = map->getLayer("wide");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(wide, nullptr);
    // The invisible layer ahead of it took no place, unlike the empty one below.
    EXPECT_EQ(first->getTag(), 0);
    EXPECT_EQ(first->getLocalZOrder(), 0);
    EXPECT_EQ(wide->getTag(), 2);  // the empty layer kept place 1
    EXPECT_EQ(wide->getLocalZOrder(), 2);
    EXPECT_EQ(map->getContentSize().width, 48);  // the wider and the taller of the layers
    EXPECT_EQ(map->getContentSize().height, 32);
    EXPECT_EQ(map->getMapSize().width, 3);
    EXPECT_EQ(map->getTileSize().height, 16);
    EXPECT_EQ(map->getMapOrientation(), 0);
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    // Each layer is one batch.
    EXPECT_EQ(render(), 2);
}

// A layer stored as CSV, with flipped tiles and an empty cell, draws pixel for pixel as its base64 form.
TEST_F(TMXTiledMapTest, ACsvLayerDrawsAsItsBase64Form) {
    // The flags sit in the top bits beside the tile number, so these entries are large decimals in
    // the CSV and have to be read as unsigned 32-bit values.
    const std::vector<uint32_t> gids = {1 | kGidFlipHorizontal, 2 | kGidFlipVertical, 3 | kGidFlipDiagonal,
                                        4 | kGidFlags,          0,
                                        5 | kGidFlipHorizontal | kGidFlipDiagonal,
                                        8,                      6};
    std::string csv = "<data encoding=\"csv\">\n";
    for (size_t i = 0; i < gids.size(); ++i) {
        csv += std::to_string(gids[i]) + (i + 1 < gids.size() ? "," : "");
        // Breaks the line after each row of four, so a separator can be followed by a newline and
        // the parser has to accept that.
        if (i % 4 == 3) csv += "\n";
    }
    csv += "</data>";
    const std::string ts = tmx::tilesetXml(1, "tiles.png", 64, 32, kTile);
    std::vector<std::vector<Color4B>> drawn;
    for (const std::string& data : {tmx::dataXml(gids, tmx::Encoding::Base64), csv}) {
        // The previous map must go first, or the second frame would show both and a fault in the
        // CSV form could be hidden by the base64 one.
        scene->removeAllChildren();
        TMXTiledMap* map = showMap(tmx::mapXml(4, 2, kTile, kTile, ts + tmx::layerXml("ground", 4, 2, data)));
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->getLayer("ground"), nullptr);
        render();
        drawn.push_back(readPixels());
    }
    savePNG("tmx_csv_layer");
    // Exact equality, with no tolerance: both forms must yield the same GIDs and so the same draw.
    EXPECT_TRUE(drawn[0] == drawn[1]);
    // The top row's first cell, tile 1 flipped across; the bottom row's first empty, its third tile 8.
    EXPECT_TRUE(colorNear(quarter(0, 16, 0, 0), tmx::kMarkBlack));
    // quarter takes a cell's lower-left corner, then the quarter from the left and from the top.
    // The flip has exchanged the white and black marks, while the lower half keeps the tile's
    // colour.
    EXPECT_TRUE(colorNear(quarter(0, 16, 1, 0), tmx::kMarkWhite));
    EXPECT_TRUE(colorNear(quarter(0, 16, 0, 1), tmx::tileColor(0)));
    EXPECT_TRUE(colorNear(quarter(0, 0, 0, 1), test::sheet::kClear));
    EXPECT_TRUE(colorNear(quarter(32, 0, 0, 0), tmx::kMarkWhite));
    EXPECT_TRUE(colorNear(quarter(32, 0, 1, 1), tmx::tileColor(7)));
}

TEST_F(TMXTiledMapTest, OpacityAndOffsetOfALayer) {
    // The offset counts in tiles with y downwards, so x = 1, y = -1 moves the layer 16 right and
    // 16 up.
    TMXTiledMap* map = showLayer(2, 2, {1, 1, 1, 1}, "opacity=\"0.5\" x=\"1\" y=\"-1\"");
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    EXPECT_EQ(layer->getPosition(), Vec2(16, 16));
    render();
    // Cell (0, 1) now lies at (16, 16); half its colour over the clear surface.
    const Color4B full = tmx::tileColor(0);
    // Opacity scales colour and alpha alike: (40, 40, 40, 255) comes out near (20, 20, 20, 127).
    EXPECT_TRUE(colorNear(quarter(16, 16, 0, 1), Color4B(full.r / 2, full.g / 2, full.b / 2, 127), 3))
        << colorNear(quarter(16, 16, 0, 1), full).message();
    EXPECT_TRUE(colorNear(quarter(0, 16, 0, 1), test::sheet::kClear));
}

TEST_F(TMXTiledMapTest, ALayerDrawsFromTheHighestTilesetItReaches) {
    // Colours start at 20, so GIDs 9 to 12 show tileColor(20) to tileColor(23) and cannot be taken
    // for the first set's 0 to 7.
    writeTileset("second.png", 2, 2, 16, 0, 0, 20);
    const std::string sets =
        tmx::tilesetXml(1, "tiles.png", 64, 32, 16) + tmx::tilesetXml(9, "second.png", 32, 32, 16);
    TMXTiledMap* map = showMap(
        tmx::mapXml(4, 4, 16, 16,
                    sets + tmx::layerXml("low", 4, 1, tmx::dataXml({1, 2, 3, 8}, tmx::Encoding::Base64Gzip)) +
                        tmx::layerXml("high", 4, 1, tmx::dataXml({0, 9, 10, 12}, tmx::Encoding::TileElements),
                                      "y=\"-1\"")));
    ASSERT_NE(map, nullptr);
    TMXLayer* low = map->getLayer("low");
    TMXLayer* high = map->getLayer("high");
    ASSERT_NE(high, nullptr);
    // The highest GID in "low" is 8, the last of the first set's 4 x 2 tiles; "high" reaches 12,
    // past the second set's start at 9.
    EXPECT_EQ(low->getTileSet()->getFirstGid(), 1u);
    EXPECT_EQ(high->getTileSet()->getFirstGid(), 9u);
    EXPECT_EQ(high->getTileSet()->getImageSize().width, 32);
    render();
    // "low" lies at the bottom, "high" one row up; tile 12 is the second set's fourth tile.
    EXPECT_TRUE(colorNear(quarter(48, 0, 0, 1), tmx::tileColor(7)));
    EXPECT_TRUE(colorNear(quarter(16, 16, 0, 1), tmx::tileColor(20)));
    EXPECT_TRUE(colorNear(quarter(48, 16, 0, 1), tmx::tileColor(23)));
    EXPECT_TRUE(colorNear(quarter(0, 16, 0, 1), test::sheet::kClear));
}

TEST_F(TMXTiledMapTest, MarginAndSpacingAreSteppedOver) {
    writeTileset("gapped.png", 3, 2, 16, 2, 3);  // 3 + 16 + 2 + 16 + 2 + 16 + 3 = 58 by 40
    const std::vector<uint32_t> gids = {1, 2, 3, 4, 5, 6, 6, 1};
    TMXTiledMap* map = showMap(
        tmx::mapXml(4, 2, 16, 16,
                    tmx::tilesetXml(1, "gapped.png", 58, 40, 16, 2, 3) +
                        tmx::layerXml("ground", 4, 2, tmx::dataXml(gids, tmx::Encoding::Base64Zlib))));
    ASSERT_NE(map, nullptr);
    render();
    savePNG("tmx_margin_spacing");
    for (int i = 0; i < 8; ++i) {
        // Cell i counts from the top left: i = 5 is column 1 of the lower row, at (16, 0).
        const int x = (i % 4) * 16, y = (1 - i / 4) * 16;
        EXPECT_TRUE(colorNear(quarter(x, y, 0, 0), tmx::kMarkWhite)) << i;
        EXPECT_TRUE(colorNear(quarter(x, y, 1, 0), tmx::kMarkBlack)) << i;
        EXPECT_TRUE(colorNear(quarter(x, y, 1, 1), tmx::tileColor(int(gids[i]) - 1))) << i;
    }
    // No pixel of the frame may be near the gap colour, so a texture rectangle reaching slightly
    // into the margin or spacing is caught even where the quarters look right.
    for (const Color4B& c : readPixels()) ASSERT_FALSE(colorNear(c, tmx::kGap, 10));
}

TEST_F(TMXTiledMapTest, ObjectGroupsAndTileProperties) {
    // The tile id is local to its set, so id 1 with first GID 1 is GID 2. The position of the
    // second properties element matters: it follows a layer and must not end up on the map.
    const std::string body =
        tmx::tilesetXml(
            1, "tiles.png", 64, 32, 16, 0, 0,
            "  <tile id=\"1\"><properties><property name=\"jewelType\" value=\"2\"/></properties></tile>\n") +
        tmx::layerXml("ground", 2, 1, tmx::dataXml({1, 2}, tmx::Encoding::Base64)) +
        " <properties><property name=\"late\" value=\"1\"/></properties>\n"
        " <objectgroup name=\"enemy\"><object x=\"16\" y=\"16\"/></objectgroup>\n"
        " <objectgroup name=\"enemy\"><object x=\"1\" y=\"1\"/></objectgroup>\n";
    TMXTiledMap* map = showMap(
        tmx::mapXml(2, 1, 16, 16, "<properties><property name=\"stage\" value=\"4\"/></properties>" + body));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getProperties().at("stage").asString(), "4");
    EXPECT_EQ(map->getProperties().count("late"), 0u);  // after a layer: nobody's
    ASSERT_EQ(map->getObjectGroups().size(), 2);
    TMXObjectGroup* enemy = map->getObjectGroup("enemy");
    // Of two groups with one name the lookup gives the first.
    ASSERT_EQ(enemy, map->getObjectGroups().at(0));
    // Object y is turned to count upwards: the map is 16 high, so 16 in the document becomes 16 -
    // 16 = 0. The second group's object would give 15.
    EXPECT_EQ(enemy->getObjects().at(0).asValueMap().at("y").asInt(), 0);
    EXPECT_EQ(map->getObjectGroup("friend"), nullptr);
    EXPECT_EQ(map->getPropertiesForGID(2).asValueMap().at("jewelType").asInt(), 2);
    EXPECT_EQ(map->getPropertiesForGID(1).getType(), Value::Type::NONE);
    EXPECT_EQ(map->getLayer("ground")->getProperty("none").getType(), Value::Type::NONE);
}

TEST_F(TMXTiledMapTest, MissingFilesAndPictures) {
    LogCapture log;
    EXPECT_EQ(TMXTiledMap::create(files.dir.file("nothing.tmx")), nullptr);
    TMXTiledMap* map =
        showMap(tmx::mapXml(2, 1, 16, 16,
                            tmx::tilesetXml(1, "gone.png", 64, 32, 16) +
                                tmx::layerXml("a", 2, 1, tmx::dataXml({1, 1}, tmx::Encoding::Base64)) +
                                tmx::tilesetXml(10, "tiles.png", 64, 32, 16) +
                                tmx::layerXml("b", 2, 1, tmx::dataXml({10, 10}, tmx::Encoding::Base64))));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayer("a"), nullptr);  // its picture is missing: left out
    ASSERT_NE(map->getLayer("b"), nullptr);
    // The layer without a picture still used up place 0, so "b" keeps the place it has in the
    // document.
    EXPECT_EQ(map->getLayer("b")->getTag(), 1);
    bool named = false;
    for (const std::string& line : log.all()) named |= line.find("gone.png") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(TMXTiledMapTest, AnExternalTilesetFromAFile) {
    writeTileset("sets/pieces.png", 4, 2, 16, 0, 0, 40);
    // The firstgid of 99 is a decoy: the map's own value of 5 has to win. The image path is
    // relative to this file's folder, not to the map's.
    files.dir.write("sets/pieces.tsx",
                    "<tileset name=\"pieces\" firstgid=\"99\" tilewidth=\"16\" tileheight=\"16\">"
                    "<image source=\"pieces.png\" width=\"64\" height=\"32\"/></tileset>");
    files.dir.write(
        "level.tmx",
        tmx::mapXml(2, 1, 16, 16,
                    " <tileset firstgid=\"5\" source=\"sets/pieces.tsx\"/>\n" +
                        tmx::layerXml("ground", 2, 1, tmx::dataXml({5, 12}, tmx::Encoding::Base64Zlib))));
    TMXTiledMap* map = TMXTiledMap::create(files.dir.file("level.tmx"));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    render();
    // GID 5 is the set's first tile, colour 40, and GID 12 is the eighth, 40 + (12 - 5) = 47.
    EXPECT_TRUE(colorNear(quarter(0, 0, 0, 1), tmx::tileColor(40)));
    EXPECT_TRUE(colorNear(quarter(16, 0, 0, 1), tmx::tileColor(47)));
}

TEST_F(TMXTiledMapTest, TheAlphaTestDropsFaintTexels) {
    // One tile: opaque red on the left, faint blue on the right.
    test::PngImage png;
    png.width = png.height = 16;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The blue has alpha 100, about 0.39: enough to show when blended, but below the
            // threshold of 0.5 used further down.
            const uint8_t texel[4] = {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255),
                                      uint8_t(x < 8 ? 255 : 100)};
            png.rgba.insert(png.rgba.end(), texel, texel + 4);
        }
    }
    files.dir.write("faint.png", "");
    ASSERT_TRUE(test::writePng(files.dir.file("faint.png"), png));
    auto mapWith = [](const std::string& properties) {
        return tmx::mapXml(1, 1, 16, 16,
                           tmx::tilesetXml(1, "faint.png", 16, 16, 16) +
                               tmx::layerXml("ground", 1, 1, tmx::dataXml({1}, tmx::Encoding::Base64), "",
                                             "<properties>" + properties + "</properties>"));
    };
    TMXTiledMap* plain = showMap(mapWith(""));
    ASSERT_NE(plain, nullptr);
    render();
    EXPECT_TRUE(colorNear(pixelAt(4, 8), Color4B(255, 0, 0, 255)));
    // Over a clear surface the blue should come out near 100, its alpha; 60 leaves room while
    // still proving it was drawn.
    EXPECT_GT(pixelAt(12, 8).b, 60);
    // Were this map left in the scene, its own faint blue would show where the tested map drops
    // its texels.
    plain->removeFromParent();

    TMXTiledMap* tested =
        showMap(mapWith("<property name=\"em_vertexz\" value=\"automatic\"/>"
                        "<property name=\"em_alpha_func\" value=\"0.5\"/>"));
    ASSERT_NE(tested, nullptr);
    render();
    savePNG("tmx_alpha_test");
    EXPECT_TRUE(colorNear(pixelAt(4, 8), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(12, 8), test::sheet::kClear));
}

// The game's chunks (25 x 15 tiles of 32 pixels, layers "root", "hinder" and "jewel", group "enemy") and
// its stage map, drawn whole and compared pixel by pixel with their tile sets.
TEST_F(TMXTiledMapTest, TheGamesChunksDrawTheirTiles) {
    for (const char* name : {"s_6.tmx", "a_9.tmx", "17.tmx", "choose.tmx"}) {
        TMXTiledMap* map = TMXTiledMap::create(resource(name));
        ASSERT_NE(map, nullptr) << name;
        scene->addChild(map);
        EXPECT_EQ(map->getContentSize().width, 800) << name;
        EXPECT_EQ(map->getContentSize().height, 480) << name;
        expectDrawnFromItsTiles(map, std::string("tmx_game_") + name);
        // Takes the map out before the next is shown, since the comparison assumes a clear surface
        // beneath.
        map->removeFromParent();
    }
}

TEST_F(TMXTiledMapTest, AGameChunkAnswersTheGamesQueries) {
    TMXTiledMap* map = TMXTiledMap::create(resource("s_6.tmx"));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    for (const char* layer : {"root", "hinder", "jewel"}) ASSERT_NE(map->getLayer(layer), nullptr) << layer;
    TMXObjectGroup* enemies = map->getObjectGroup("enemy");
    ASSERT_NE(enemies, nullptr);
    ASSERT_EQ(enemies->getObjects().size(), 1u);
    // Standing on the platform of row 9: its top is (14 - 9) x 32 + 31 points up.
    const ValueMap& enemy = enemies->getObjects()[0].asValueMap();
    // The middle of column 5: 5 x 32 + 16 = 176.
    EXPECT_EQ(enemy.at("x").asInt(), 5 * 32 + 16);
    EXPECT_EQ(enemy.at("y").asInt(), 191);

    TMXLayer* jewels = map->getLayer("jewel");
    const uint32_t gid = jewels->getTileGIDAt(Vec2(3, 8));
    ASSERT_NE(gid, 0u);
    EXPECT_GE(map->getPropertiesForGID(int(gid)).asValueMap().at("jewelType").asInt(), 1);
    const uint32_t ground = map->getLayer("root")->getTileGIDAt(Vec2(0, 12));
    EXPECT_EQ(map->getPropertiesForGID(int(ground)).asValueMap().at("rootY").asInt(), 31);
    // Columns run from 0 to 24, so 25 is the first one outside. It must read as empty rather than
    // as the first cell of the next row.
    EXPECT_EQ(map->getLayer("root")->getTileGIDAt(Vec2(25, 12)), 0u);  // the neighbour beyond the edge
    EXPECT_EQ(map->getLayer("hinder")->getTileAt(Vec2(-1, 12)), nullptr);

    // A jewel picked up: its sprite hidden, the cell shows what lies under it (nothing).
    Sprite* jewel = jewels->getTileAt(Vec2(3, 8));
    ASSERT_NE(jewel, nullptr);
    ASSERT_TRUE(jewel->isVisible());
    jewel->setVisible(false);
    // Moves that cell to the surface's origin: 3 x 32 = 96 across, and row 8 counted from the top
    // is (14 - 8) x 32 = 192 up.
    map->setPosition(-96, -192);  // cell (3, 8) has its lower-left corner at (96, 192)
    render();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            ASSERT_TRUE(colorNear(pixelAt(x, y), test::sheet::kClear)) << x << "," << y;
    }
}
