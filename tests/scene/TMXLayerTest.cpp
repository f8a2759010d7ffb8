/*
 * Checks a tile layer through small maps built in memory: where its cells and the layer itself
 * land, what depth its vertices get, which GID and flags a cell reports, and what reaches the
 * surface. A test builds a map, takes the layer named "ground" from it and compares getters, atlas
 * quads or pixels with values worked out by hand. A drawn cell starts as one quad of the layer's
 * atlas, and getTileAt hands that quad to a sprite. Several tests therefore depend on whether
 * getTileAt runs before or after a render, a removal or a change of colour.
 */
#include "ember/scene/TMXLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/FadeTo.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXMapInfo.h"
#include "tests/scene/TMXGLTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::LogCapture;
namespace tmx = ember::test::tmx;

namespace {

class TMXLayerTest : public test::TMXGLTest {
protected:
    // A map that could not be made is recorded as a failure here, but null is passed on rather
    // than followed, so each caller still has to stop itself with ASSERT_NE.
    TMXLayer* ground(TMXTiledMap* map) {
        EXPECT_NE(map, nullptr);
        return map ? map->getLayer("ground") : nullptr;
    }
};

// Where the white (top-left) and black (top-right) quarters of a tile land under the flags, as the map
// editor defines them: the diagonal flip swaps x and y first, then the horizontal and vertical flips
// mirror. Quarters are (x, y) with y 0 at the top.
struct Marks {
    // Each value is 0 or 1. Two marks are enough to tell the eight results apart, because no two
    // flag combinations put both of them in the same places.
    int whiteX, whiteY, blackX, blackY;
};
// With the diagonal and horizontal flags together, white goes from (0, 0) over (0, 0) to (1, 0)
// and black from (1, 0) over (0, 1) to (1, 1): the tile turned a quarter clockwise.
Marks marksFor(uint32_t flags) {
    int wx = 0, wy = 0, bx = 1, by = 0;
    // The swap has to come before the mirrors, as the two do not commute. Mirroring white first
    // would give (1, 0) and then (0, 1), the corner opposite the right one.
    if (flags & kGidFlipDiagonal) {
        std::swap(wx, wy);
        std::swap(bx, by);
    }
    if (flags & kGidFlipHorizontal) {
        wx = 1 - wx;
        bx = 1 - bx;
    }
    if (flags & kGidFlipVertical) {
        wy = 1 - wy;
        by = 1 - by;
    }
    return {wx, wy, bx, by};
}

// The order is part of the flag test below: entry i becomes cell (i % 4, i / 4) of its layer, and
// the sprite checks at its end name cells by that position.
const uint32_t kAllFlags[8] = {0,
                               kGidFlipHorizontal,
                               kGidFlipVertical,
                               kGidFlipHorizontal | kGidFlipVertical,
                               kGidFlipDiagonal,
                               kGidFlipDiagonal | kGidFlipHorizontal,
                               kGidFlipDiagonal | kGidFlipVertical,
                               kGidFlags};

}  // namespace

// Rows count down while y goes up. Orthogonal (2, 1) gives x = 2 x 16 = 32 and y = (2 - 1 - 1) x
// 16 = 0. Isometric (2, 1) gives 8 x (3 + 2 - 1 - 1) = 24 and 8 x (4 - 2 - 1 - 2) = -8. An odd
// hexagonal column sinks half a tile, so (1, 0) has y = 16 - 8. An odd staggered row moves half a
// tile right, so (0, 1) has x = 8.
TEST_F(TMXLayerTest, CellPositionsByOrientation) {
    struct Case {
        const char* orientation;
        Vec2 cell;
        Vec2 position;
    };
    // A 3 x 2 layer of 16-pixel tiles.
    const Case cases[] = {
        {"orthogonal", Vec2(0, 0), Vec2(0, 16)}, {"orthogonal", Vec2(2, 1), Vec2(32, 0)},
        {"isometric", Vec2(0, 0), Vec2(16, 16)}, {"isometric", Vec2(2, 1), Vec2(24, -8)},
        {"hexagonal", Vec2(1, 0), Vec2(12, 8)},  {"hexagonal", Vec2(2, 1), Vec2(24, 0)},
        {"staggered", Vec2(0, 1), Vec2(8, 0)},   {"staggered", Vec2(2, 0), Vec2(32, 8)},
    };
    for (const Case& c : cases) {
        TMXLayer* layer = ground(showLayer(3, 2, {1, 1, 1, 1, 1, 1}, "", "", c.orientation));
        ASSERT_NE(layer, nullptr) << c.orientation;
        EXPECT_EQ(layer->getPositionAt(c.cell), c.position)
            << c.orientation << " " << c.cell.x << "," << c.cell.y;
        // The sprite has to stand where the layer places the cell, or a tile would jump when it
        // changes from a quad to a sprite.
        EXPECT_EQ(layer->getTileAt(c.cell)->getPosition(), c.position) << c.orientation;
    }
}

// Orthogonal multiplies by whole tiles, with y turned: (16, -48). Isometric gives 8 x (1 - 3) =
// -16 and -8 x (1 + 3) = -32. Staggered rows are half a tile high and the odd y = 3 adds half a
// tile to x: 16 + 8 = 24 and -3 x 8 = -24. A hexagonal layer ignores its offset.
TEST_F(TMXLayerTest, LayerOffsetsByOrientation) {
    struct Case {
        const char* orientation;
        Vec2 position;
    };
    // The layer's x = 1, y = 3 in tiles.
    for (const Case& c : {Case{"orthogonal", Vec2(16, -48)}, Case{"isometric", Vec2(-16, -32)},
                          Case{"staggered", Vec2(24, -24)}, Case{"hexagonal", Vec2(0, 0)}}) {
        TMXLayer* layer = ground(showLayer(2, 2, {1, 1, 1, 1}, "x=\"1\" y=\"3\"", "", c.orientation));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPosition(), c.position) << c.orientation;
        // The offset moves the layer without entering its size, which stays 2 x 16 in all four
        // orientations.
        EXPECT_EQ(layer->getContentSize().width, 32);
    }
}

TEST_F(TMXLayerTest, AFixedOrAutomaticVertexZ) {
    const std::string fixed = "<properties><property name=\"em_vertexz\" value=\"3\"/></properties>";
    TMXLayer* layer = ground(showLayer(2, 10, std::vector<uint32_t>(20, 1), "", fixed));
    ASSERT_NE(layer, nullptr);
    // The depth is read from the quads before any sprite has been asked for, so it must already be
    // there when the layer is built.
    const TexturedQuad* quads = layer->getTextureAtlas()->getQuads();
    for (ssize_t i = 0; i < layer->getTextureAtlas()->getTotalQuads(); ++i)
        EXPECT_EQ(quads[i].bl.vertices.z, 3);
    // A fixed depth is the same for the whole layer and keeps the plain shader; the automatic
    // depth below switches to the alpha test.
    EXPECT_EQ(
        layer->getGLProgram(),
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR)->getGLProgram());

    const std::string automatic =
        "<properties><property name=\"em_vertexz\" value=\"automatic\"/>"
        "<property name=\"em_alpha_func\" value=\"0.25\"/></properties>";
    TMXLayer* deep = ground(showLayer(2, 10, std::vector<uint32_t>(20, 1), "", automatic));
    ASSERT_NE(deep, nullptr);
    // An orthogonal row y gets -(height - y): -(10 - 3) = -7 for row 3 and -(10 - 9) = -1 for the
    // last row, so lower rows lie nearer.
    EXPECT_EQ(deep->getTileAt(Vec2(1, 3))->getPositionZ(), -7);
    EXPECT_EQ(deep->getTileAt(Vec2(0, 9))->getPositionZ(), -1);
    // With all 20 cells filled, the quad index is the cell number: 0 + 3 x 2 = 6.
    EXPECT_EQ(deep->getTextureAtlas()->getQuads()[6].bl.vertices.z, -7);  // cell (0, 3)
    GLProgram* alphaTest =
        GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST)->getGLProgram();
    ASSERT_EQ(deep->getGLProgram(), alphaTest);
    // The start value of -1 differs from the expected 0.25, so a query that writes nothing cannot
    // pass.
    GLfloat reference = -1;
    glGetUniformfv(alphaTest->getProgram(),
                   alphaTest->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), &reference);
    EXPECT_FLOAT_EQ(reference, 0.25f);
}

TEST_F(TMXLayerTest, EveryFlagCombinationDrawsAsTheEditorShowsIt) {
    // Tile 3 in each of the 8 flag combinations, in a 4 x 2 layer that fills the lower half.
    std::vector<uint32_t> gids;
    // GIDs count from 1 and tileColor from 0, which is why tile 3 is compared with tileColor(2)
    // below.
    for (uint32_t flags : kAllFlags) gids.push_back(3 | flags);
    TMXLayer* layer = ground(showLayer(4, 2, gids));
    ASSERT_NE(layer, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(render(), 1);
        savePNG(pass ? "tmx_flags_sprites" : "tmx_flags");
        for (int i = 0; i < 8; ++i) {
            // Surface y goes up, so the first four cells are the upper row: i = 1 is at (16, 16)
            // and i = 5 at (16, 0).
            const int x = (i % 4) * 16, y = (1 - i / 4) * 16;
            const Marks m = marksFor(kAllFlags[i]);
            for (int qy = 0; qy < 2; ++qy) {
                for (int qx = 0; qx < 2; ++qx) {
                    const Color4B expected = qx == m.whiteX && qy == m.whiteY   ? tmx::kMarkWhite
                                             : qx == m.blackX && qy == m.blackY ? tmx::kMarkBlack
                                                                                : tmx::tileColor(2);
                    EXPECT_TRUE(colorNear(quarter(x, y, qx, qy), expected))
                        << "pass " << pass << ", flags " << std::hex << kAllFlags[i] << ", quarter " << qx
                        << qy;
                }
            }
        }
        // The second pass draws the cells' own sprites, which must show them as their quads did.
        for (int i = 0; i < 8; ++i) ASSERT_NE(layer->getTileAt(Vec2(float(i % 4), float(i / 4))), nullptr);
    }
    // Cells (0, 1) to (3, 1) are entries 4 to 7, the ones with the diagonal flag. A sprite has no
    // diagonal flip, so it is built from a mirror and a turn: flipping x puts white top right and
    // black top left, and 270 degrees then brings them to top left and bottom left, as marksFor
    // says.
    Sprite* diagonal = layer->getTileAt(Vec2(0, 1));
    EXPECT_EQ(diagonal->getRotation(), 270);
    EXPECT_TRUE(diagonal->isFlippedX());
    Sprite* diagonalH = layer->getTileAt(Vec2(1, 1));
    // Diagonal and horizontal together are a pure turn, so no flip may be left on the sprite.
    EXPECT_EQ(diagonalH->getRotation(), 90);
    EXPECT_FALSE(diagonalH->isFlippedX());
    EXPECT_EQ(layer->getTileAt(Vec2(2, 1))->getRotation(), 270);
    EXPECT_TRUE(layer->getTileAt(Vec2(3, 1))->isFlippedX());
    EXPECT_TRUE(layer->getTileAt(Vec2(1, 0))->isFlippedX());
    EXPECT_TRUE(layer->getTileAt(Vec2(2, 0))->isFlippedY());
}

TEST_F(TMXLayerTest, GIDsAndFlagsOfCells) {
    TMXLayer* layer = ground(showLayer(2, 2, {1, 2 | kGidFlipVertical | kGidFlipDiagonal, 0, 8 | kGidFlags}));
    ASSERT_NE(layer, nullptr);
    // Starting at 1 shows that the flags are really written as 0 for an unflipped tile, not merely
    // left alone.
    uint32_t flags = 1;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0), &flags), 1u);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 2u);
    EXPECT_EQ(flags, kGidFlipVertical | kGidFlipDiagonal);
    // The flags argument may be left out.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 8u);
    EXPECT_EQ(flags, kGidFlags);
    // The game probes the neighbours of border cells.
    for (const Vec2& outside :
         {Vec2(-1, 0), Vec2(0, -1), Vec2(2, 0), Vec2(0, 2), Vec2(1e10f, 0), Vec2(NAN, 0)}) {
        // Outside cells have to clear the flags as well. The list includes 1e10, which does not
        // fit in a 32-bit int, and NAN, which fails every ordered comparison, so a range check
        // must catch both.
        flags = 1;
        EXPECT_EQ(layer->getTileGIDAt(outside, &flags), 0u) << outside.x << "," << outside.y;
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(layer->getTileAt(outside), nullptr);
    }
    EXPECT_EQ(layer->getTileAt(Vec2(0, 1)), nullptr);  // empty
}

TEST_F(TMXLayerTest, ATileSpriteTakesOverItsCellsQuad) {
    TMXLayer* layer = ground(showLayer(4, 4, std::vector<uint32_t>(16, 1)));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), 16);
    // The tag is the cell number, x + y x width = 1 + 2 x 4 = 9. The atlas index is the same only
    // because no earlier cell is empty.
    Sprite* tile = layer->getTileAt(Vec2(1, 2));
    ASSERT_NE(tile, nullptr);
    // A second call finds the sprite made by the first; a new one would leave two sprites on one
    // quad.
    EXPECT_EQ(layer->getTileAt(Vec2(1, 2)), tile);
    EXPECT_EQ(tile->getTag(), 9);
    EXPECT_EQ(tile->getAtlasIndex(), 9);
    EXPECT_EQ(layer->getChildrenCount(), 1);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 16);  // no new quad

    tile->setVisible(false);
    EXPECT_EQ(render(), 1);
    // Cell (1, 2) of four rows has its lower-left corner at (16, (4 - 1 - 2) x 16) = (16, 16). The
    // lower quarters carry no mark, so a drawn tile shows its plain colour there.
    EXPECT_TRUE(colorNear(quarter(16, 16, 0, 1), test::sheet::kClear));
    EXPECT_TRUE(colorNear(quarter(0, 16, 0, 1), tmx::tileColor(0)));
    EXPECT_TRUE(colorNear(quarter(32, 16, 0, 1), tmx::tileColor(0)));

    // Removed, the cell is empty and its quad gone; later quads keep their cells.
    Sprite* later = layer->getTileAt(Vec2(3, 3));
    layer->removeChild(tile, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 2)), 0u);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 2)), nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 15);
    // Cell (3, 3) keeps its cell number 15, but the quad before it is gone, so its atlas index
    // falls from 15 to 14. Finding the sprite again must not depend on the two being equal.
    EXPECT_EQ(later->getAtlasIndex(), 14);
    EXPECT_EQ(layer->getTileAt(Vec2(3, 3)), later);
    // This cell had no sprite yet: its quad has to be found at its new place, one before its cell
    // number 12.
    EXPECT_NE(layer->getTileAt(Vec2(0, 3)), nullptr);
    later->setVisible(false);
    EXPECT_EQ(render(), 1);
    EXPECT_TRUE(colorNear(quarter(48, 0, 0, 1), test::sheet::kClear));
    EXPECT_TRUE(colorNear(quarter(16, 16, 0, 1), test::sheet::kClear));
    EXPECT_TRUE(colorNear(quarter(32, 0, 0, 1), tmx::tileColor(0)));
}

TEST_F(TMXLayerTest, RemovingAllChildrenEmptiesOnlyTheirCells) {
    TMXLayer* layer = ground(showLayer(3, 1, {1, 2, 3}));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTileAt(Vec2(0, 0)), nullptr);
    ASSERT_NE(layer->getTileAt(Vec2(2, 0)), nullptr);
    // Only cells 0 and 2 have sprites. The middle one is still a bare quad, not a child, and must
    // survive.
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    Sprite* middle = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(middle, nullptr);
    // The quad was second and is now the only one, so its index falls from 1 to 0.
    EXPECT_EQ(middle->getAtlasIndex(), 0);
    EXPECT_EQ(render(), 1);
    EXPECT_TRUE(colorNear(quarter(0, 0, 0, 1), test::sheet::kClear));
    EXPECT_TRUE(colorNear(quarter(16, 0, 0, 1), tmx::tileColor(1)));
    EXPECT_TRUE(colorNear(quarter(32, 0, 0, 1), test::sheet::kClear));
}

TEST_F(TMXLayerTest, ForeignChildrenAreNeitherAddedNorRemoved) {
    TMXLayer* layer = ground(showLayer(2, 1, {1, 2}));
    ASSERT_NE(layer, nullptr);
    LogCapture log;
    // The stranger uses the layer's own texture, so a differing texture cannot be what gets it
    // refused.
    Sprite* stranger = Sprite::createWithTexture(layer->getTexture(), Rect(0, 0, 16, 16));
    layer->addChild(stranger);
    layer->addChild(stranger, 0, 5);
    layer->addChild(stranger, 0, std::string("named"));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    layer->removeChild(stranger, true);
    layer->removeChild(nullptr, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    // Five calls give four lines, so one of them passes in silence.
    EXPECT_EQ(log.count(), 4u);
}

TEST_F(TMXLayerTest, OneQuadPerNonEmptyCellInAnAtlasSizedForAThird) {
    std::vector<uint32_t> gids(100, 0);
    // The multiples of 3 from 0 to 99 are 34 cells; cell 50 is not among them and makes 35, one
    // below the capacity of 36.
    for (int i = 0; i < 100; i += 3) gids[i] = 1 + i % 8;
    gids[50] = 5;
    TMXLayer* layer = ground(showLayer(10, 10, gids));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getCapacity(), 36);  // 10 x 10 x 0.35 + 1
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 35);
    EXPECT_EQ(layer->getDescription(), "<TMXLayer | tag = 0, size = 16,16>");
    // Below the first GID: no quad and no sprite.
    TMXTiledMap* offset =
        showMap(tmx::mapXml(2, 1, 16, 16,
                            tmx::tilesetXml(3, "tiles.png", 64, 32, 16) +
                                tmx::layerXml("ground", 2, 1, tmx::dataXml({2, 4}, tmx::Encoding::Base64))));
    TMXLayer* shifted = ground(offset);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(shifted->getTileAt(Vec2(0, 0)), nullptr);
    EXPECT_NE(shifted->getTileAt(Vec2(1, 0)), nullptr);
    // The GID is still reported as the file has it, although 2 lies below the set's first GID of 3
    // and nothing is drawn for it.
    EXPECT_EQ(shifted->getTileGIDAt(Vec2(0, 0)), 2u);
}

TEST_F(TMXLayerTest, AutomaticVertexZByOrientation) {
    const std::string automatic =
        "<properties><property name=\"em_vertexz\" value=\"automatic\"/></properties>";
    struct Case {
        const char* orientation;
        float z;  // of cell (1, 2) in a 3 x 4 layer
    };
    // Orthogonal and staggered go by row: -(4 - 2) = -2. Isometric goes by the diagonal: -(3 + 4 -
    // (1 + 2)) = -4. Hexagonal gets no automatic depth.
    for (const Case& c :
         {Case{"orthogonal", -2}, Case{"staggered", -2}, Case{"isometric", -4}, Case{"hexagonal", 0}}) {
        TMXLayer* layer = ground(showLayer(3, 4, std::vector<uint32_t>(12, 1), "", automatic, c.orientation));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getTileAt(Vec2(1, 2))->getPositionZ(), c.z) << c.orientation;
        // Cell (1, 2) in rows of three is quad 1 + 2 x 3 = 7.
        EXPECT_EQ(layer->getTextureAtlas()->getQuads()[7].tr.vertices.z, c.z) << c.orientation;
    }
}

TEST_F(TMXLayerTest, PointsAreAtTheContentScaleFactor) {
    // The scale has to be set before the picture is loaded and the map is built, since sizes are
    // turned into points then.
    environment.scale = 2;
    // Loaded at this scale, the picture is 32 x 16 points and each tile 8 x 8.
    writeTileset("tiles@2.png", 4, 2, kTile);
    TMXTiledMap* map = showMap(tmx::mapXml(
        2, 2, 16, 16,
        tmx::tilesetXml(1, "tiles@2.png", 64, 32, 16) +
            tmx::layerXml("ground", 2, 2, tmx::dataXml({1, 2, 3, 4}, tmx::Encoding::Base64), "x=\"1\"")));
    TMXLayer* layer = ground(map);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPosition(), Vec2(8, 0));
    EXPECT_EQ(layer->getContentSize().width, 16);
    EXPECT_EQ(layer->getPositionAt(Vec2(1, 0)), Vec2(8, 8));
    // Tile 4 is the last of the first row: 3 x 8 = 24 points from the left.
    EXPECT_TRUE(layer->getTileAt(Vec2(1, 1))->getTextureRect().equals(Rect(24, 0, 8, 8)));
    render();
    savePNG("tmx_scale_2");
    // Each cell is 8 pixels on the surface, its quarters 4.
    for (int i = 0; i < 4; ++i) {
        // The first 8 is the layer's own offset of one tile; cell 3 is at x = 8 + 8 = 16, y = 0.
        const int x = 8 + (i % 2) * 8, y = (1 - i / 2) * 8;
        EXPECT_TRUE(colorNear(pixelAt(x + 2, y + 6), tmx::kMarkWhite)) << i;
        EXPECT_TRUE(colorNear(pixelAt(x + 6, y + 6), tmx::kMarkBlack)) << i;
        EXPECT_TRUE(colorNear(pixelAt(x + 2, y + 2), tmx::tileColor(i))) << i;
    }
}

TEST_F(TMXLayerTest, AFullAtlasLeavesTheLastCellsUndrawn) {
    LogCapture log;
    TMXLayer* layer = ground(showLayer(130, 130, std::vector<uint32_t>(130 * 130, 2)));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), TextureAtlas::kMaxCapacity);
    // With no empty cells the quads follow the cell order, so the last quad belongs to cell
    // kMaxCapacity - 1, split here into column and row.
    const int lastX = (TextureAtlas::kMaxCapacity - 1) % 130, lastY = (TextureAtlas::kMaxCapacity - 1) / 130;
    EXPECT_NE(layer->getTileAt(Vec2(float(lastX), float(lastY))), nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(float(lastX + 1), float(lastY))), nullptr);  // a cell without a quad
    // Cells without a quad keep their GID: the limit concerns drawing, not the map data.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(129, 129)), 2u);
    bool told = false;
    for (const std::string& line : log.all())
        told |= line.find("\"ground\": the atlas is full") != std::string::npos;
    EXPECT_TRUE(told);
}

// The colour a cell shows over the clear surface: its tile's picture tinted and faded, premultiplied.
Color4B shown(const Color4B& texel, const Color3B& tint, uint8_t opacity) {
    // Each division drops its remainder, tint first. A texel of 255 with tint 128 and opacity 127
    // gives 128, then 128 x 127 / 255 = 63.
    const auto channel = [&](uint8_t c, uint8_t t) {
        return static_cast<uint8_t>(c * t / 255 * opacity / 255);
    };
    return Color4B(channel(texel.r, tint.r), channel(texel.g, tint.g), channel(texel.b, tint.b), opacity);
}

TEST_F(TMXLayerTest, EveryCellCarriesTheLayersDisplayedOpacityAndColour) {
    struct Case {
        const char* name;
        const char* layerAttributes;
        std::function<void(TMXTiledMap*, TMXLayer*)> change;
        Color3B tint;
        uint8_t opacity;
    };
    // The inner function keeps its own copy of t, because it runs after this one has returned. The
    // fade is driven by hand: cascading is switched on so that the map's opacity reaches the
    // layer, and update(0.5) leaves 255 x 0.5, cut to 127.
    const auto fadeOutAt = [](float t) {
        return [t](TMXTiledMap* map, TMXLayer*) {
            map->setCascadeOpacityEnabled(true);
            FadeOut* fade = FadeOut::create(1.0f);
            fade->startWithTarget(map);
            fade->update(t);
        };
    };
    const Case cases[] = {
        {"the layer's own opacity at 0", "", [](TMXTiledMap*, TMXLayer* l) { l->setOpacity(0); },
         Color3B::WHITE, 0},
        {"the layer's own opacity at 128", "", [](TMXTiledMap*, TMXLayer* l) { l->setOpacity(128); },
         Color3B::WHITE, 128},
        {"over the file's half opacity", "opacity=\"0.5\"",
         [](TMXTiledMap*, TMXLayer* l) { l->setOpacity(128); }, Color3B::WHITE, 63},  // 127 x 128 / 255
        {"half way through a fade-out of the map", "", fadeOutAt(0.5f), Color3B::WHITE, 127},
        {"at the end of a fade-out of the map", "", fadeOutAt(1.0f), Color3B::WHITE, 0},
        {"a tint cascaded from the map", "",
         [](TMXTiledMap* m, TMXLayer*) {
             m->setCascadeColorEnabled(true);
             m->setColor(Color3B(255, 128, 0));
         },
         Color3B(255, 128, 0), 255},
        {"the layer's own colour and opacity", "",
         [](TMXTiledMap*, TMXLayer* l) {
             l->setColor(Color3B(0, 255, 255));
             l->setOpacity(200);
         },
         Color3B(0, 255, 255), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMXTiledMap* map = showLayer(3, 1, {1, 2, 3}, c.layerAttributes);
        TMXLayer* layer = ground(map);
        ASSERT_NE(layer, nullptr);
        // The middle cell is drawn by its own sprite, the others by the layer's quads.
        ASSERT_NE(layer->getTileAt(Vec2(1, 0)), nullptr);
        // The change comes after the middle sprite was made, so it has to reach both an existing
        // sprite and the quads.
        c.change(map, layer);
        EXPECT_EQ(layer->getDisplayedColor(), c.tint);
        render();
        for (int cell = 0; cell < 3; ++cell) {
            // The plain lower quarter shows the tile's colour and the white mark below shows tint
            // and opacity directly; 3 steps of tolerance absorb rounding.
            EXPECT_TRUE(
                colorNear(quarter(cell * kTile, 0, 0, 1), shown(tmx::tileColor(cell), c.tint, c.opacity), 3))
                << "cell " << cell;
            EXPECT_TRUE(
                colorNear(quarter(cell * kTile, 0, 0, 0), shown(tmx::kMarkWhite, c.tint, c.opacity), 3))
                << "cell " << cell;
        }
        // Without this the next map would be drawn over this one, and a faded case would show the
        // older tiles through it.
        scene->removeChild(map);
    }
}
