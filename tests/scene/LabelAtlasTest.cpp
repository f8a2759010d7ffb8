/*
 * Checks how a LabelAtlas turns the bytes of a string into textured quads cut from a strip of
 * equal cells. The strip is painted in memory and written as a PNG, and the label is built from
 * it. Some tests then read the quads in the label's TextureAtlas and compare texture coordinates,
 * corners and colours; others add the label to the scene, render and read pixels back. A byte's
 * cell is its distance from the start character '0', and the number of cells per row splits that
 * into column and row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/LabelAtlas.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// A digit strip of ten 9 x 14 cells in one row, cell i filled with a colour of its own.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 14;
constexpr int kCells = 10;

// Good for cells 0 to 9, where red runs from 30 to 210 and green from 250 to 70, inside the byte
// range. Blue flips between neighbours, so adjacent cells differ clearly.
Color4B cellColor(int cell) {
    return Color4B(static_cast<uint8_t>(20 * cell + 30), static_cast<uint8_t>(250 - 20 * cell),
                   static_cast<uint8_t>(cell % 2 ? 255 : 0), 255);
}

PngImage digitStrip(int cellWidth = kCellWidth, int cellHeight = kCellHeight) {
    PngImage png;
    png.width = cellWidth * kCells;
    png.height = cellHeight;
    png.rgba.resize(static_cast<size_t>(png.width) * png.height * 4);
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const Color4B c = cellColor(x / cellWidth);
            uint8_t* out = &png.rgba[(static_cast<size_t>(y) * png.width + x) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
    return png;
}

class LabelAtlasTest : public SpriteGLTest {
protected:
    // The empty write is there for the path; writePng then fills the file. The name is fixed, so a
    // later call in the same test replaces the earlier strip.
    std::string writeStrip(int cellWidth = kCellWidth, int cellHeight = kCellHeight) {
        const std::string path = files.dir.write("digits.png", "");
        EXPECT_TRUE(writePng(path, digitStrip(cellWidth, cellHeight)));
        return path;
    }
    LabelAtlas* makeLabel(const std::string& text) {
        return LabelAtlas::create(text, writeStrip(), 9, 14, '0');
    }
};

// v runs down the picture, so the top corners carry the smaller v although their vertices have the
// larger y. In the default strip, cell i spans u from i / 10 to (i + 1) / 10.
void expectCell(const TexturedQuad& quad, float left, float right, float top, float bottom) {
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, left);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, top);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, left);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, bottom);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, right);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, top);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, right);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, bottom);
}

void expectColor(const TexturedQuad& quad, const Color4B& color) {
    for (const TexturedVertex* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        EXPECT_EQ(v->colors, color);
    }
}

TEST_F(LabelAtlasTest, TenDrawsCellsOneAndZeroSideBySide) {
    LabelAtlas* label = makeLabel("10");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(18, 14)));
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_EQ(label->getItemsPerRow(), 10);
    TextureAtlas* atlas = label->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 2);
    const TexturedQuad* quads = atlas->getQuads();

    // '1' is one past the start character, hence cell 1 and u 0.1 to 0.2. Quads follow the order
    // of the text, not of the strip.
    expectCell(quads[0], 0.1f, 0.2f, 0.0f, 1.0f);
    expectCell(quads[1], 0.0f, 0.1f, 0.0f, 1.0f);
    EXPECT_EQ(quads[0].bl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(quads[0].br.vertices, Vec3(9, 0, 0));
    EXPECT_EQ(quads[0].tl.vertices, Vec3(0, 14, 0));
    EXPECT_EQ(quads[0].tr.vertices, Vec3(9, 14, 0));
    EXPECT_EQ(quads[1].bl.vertices, Vec3(9, 0, 0));
    EXPECT_EQ(quads[1].tr.vertices, Vec3(18, 14, 0));
    expectColor(quads[0], Color4B::WHITE);
    expectColor(quads[1], Color4B::WHITE);

    // A colour reaches every vertex; the picture is premultiplied, so opacity 255 leaves it as it is.
    label->setColor(Color3B(200, 100, 50));
    expectColor(atlas->getQuads()[0], Color4B(200, 100, 50, 255));
    expectColor(atlas->getQuads()[1], Color4B(200, 100, 50, 255));
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '10'>");
}

TEST_F(LabelAtlasTest, TenIsDrawnFromItsCells) {
    LabelAtlas* label = makeLabel("10");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(4, 4));
    scene->addChild(label);
    EXPECT_EQ(render(), 1);
    savePNG("label_atlas_10");
    // The first two samples sit 4 right and 7 up from a cell's corner, well inside its 9 x 14
    // pixels: x 8 for "1", x 17 for "0". The third, x 23, lies beyond the last text column, 21.
    EXPECT_TRUE(colorNear(pixelAt(4 + 4, 4 + 7), cellColor(1)));
    EXPECT_TRUE(colorNear(pixelAt(4 + 9 + 4, 4 + 7), cellColor(0)));
    EXPECT_TRUE(colorNear(pixelAt(4 + 18 + 1, 4 + 7), Color4B(0, 0, 0, 0)));
}

TEST_F(LabelAtlasTest, BytesBelowTheStartCharacterWrapRound) {
    // A space is 16 below "0": cell 240, row 24 of a one-row strip.
    LabelAtlas* label = makeLabel(" /");
    ASSERT_NE(label, nullptr);
    const TexturedQuad* quads = label->getTextureAtlas()->getQuads();
    // One row of this strip is a v height of 1, so row 24 starts at v 24. The coordinates are
    // expected unfolded, outside 0 to 1.
    expectCell(quads[0], 0.0f, 0.1f, 24.0f, 25.0f);
    expectCell(quads[1], 0.5f, 0.6f, 25.0f, 26.0f);  // "/" is cell 255
}

TEST_F(LabelAtlasTest, AnEmptyStringDrawsNothingAndLeavesTheAtlasAlone) {
    LabelAtlas* label = makeLabel("");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(0, 14)));
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    // Building the label may have marked the atlas dirty; with the flag cleared, a change made by
    // the next setString would show.
    label->getTextureAtlas()->setDirty(false);
    label->setString("");
    EXPECT_FALSE(label->getTextureAtlas()->isDirty());
    scene->addChild(label);
    EXPECT_EQ(render(), 0);
}

TEST_F(LabelAtlasTest, EveryByteIsACellAndTheAtlasOnlyGrows) {
    LabelAtlas* label = makeLabel("1");
    ASSERT_NE(label, nullptr);
    label->setString("\xC3\xA9");  // one character, two bytes
    // The text is not decoded as UTF-8: 0xC3 and 0xA9 take a cell each, so the width is 2 * 9 =
    // 18.
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(18, 14)));

    label->setString("12345");
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
    // A shorter text keeps the storage: capacity stays at 5 while the quads to draw drop to 2, so
    // drawing must go by that count and not by capacity.
    label->setString("12");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_EQ(label->getString(), "12");
    scene->addChild(label);
    EXPECT_EQ(render(), 1);
}

TEST_F(LabelAtlasTest, TheCellSizeFollowsTheContentScaleUnlessIgnored) {
    // The scale is set before the label is made because the cell size in pixels depends on it: 9 x
    // 14 points become 18 x 28 pixels, again ten cells across the 180-pixel strip. Vertices stay
    // in points.
    environment.scale = 2.0f;
    const std::string strip = writeStrip(18, 28);  // cells of 9 x 14 points at scale 2
    LabelAtlas* scaled = LabelAtlas::create("1", strip, 9, 14, '0');
    ASSERT_NE(scaled, nullptr);
    expectCell(scaled->getTextureAtlas()->getQuads()[0], 0.1f, 0.2f, 0.0f, 1.0f);
    EXPECT_EQ(scaled->getTextureAtlas()->getQuads()[0].tr.vertices, Vec3(9, 14, 0));

    // The statistics labels' way: the cell size in pixels as given.
    LabelAtlas* pixels = LabelAtlas::create();
    ASSERT_NE(pixels, nullptr);
    // The flag goes on before initWithString, which lays out the cells. Now 9 x 14 counts as
    // pixels, so 180 / 9 = 20 cells fit in a row, and cell 1 spans u 1 / 20 to 2 / 20 and v 0 to
    // 14 / 28.
    pixels->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(pixels->initWithString("1", textures()->addImage(strip), 9, 14, '0'));
    EXPECT_EQ(pixels->getItemsPerRow(), 20);
    expectCell(pixels->getTextureAtlas()->getQuads()[0], 0.05f, 0.1f, 0.0f, 0.5f);
    EXPECT_EQ(pixels->getTextureAtlas()->getQuads()[0].tr.vertices, Vec3(9, 14, 0));
}

TEST_F(LabelAtlasTest, ACascadedOpacityScalesThePremultipliedColours) {
    LabelAtlas* label = makeLabel("12");
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isOpacityModifyRGB());
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(label);
    // The opacity reaches the label through the parent's cascade flag. 255 * 128 / 255 gives 128,
    // and premultiplied white takes that value in red, green and blue too. The quads change at
    // once, without a render.
    parent->setOpacity(128);
    EXPECT_EQ(label->getDisplayedOpacity(), 128);
    expectColor(label->getTextureAtlas()->getQuads()[1], Color4B(128, 128, 128, 128));
}

TEST_F(LabelAtlasTest, PicturesThatCannotBeLoadedGiveNoLabel) {
    LogCapture log;
    EXPECT_EQ(LabelAtlas::create("1", files.dir.file("missing.png"), 9, 14, '0'), nullptr);
    EXPECT_GE(log.count(), 1u);
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->initWithString("1", static_cast<Texture2D*>(nullptr), 9, 14, '0'));
}

TEST_F(LabelAtlasTest, TextsPastTheAtlasLimitDrawTheirFirstCells) {
    LabelAtlas* label = makeLabel("1");
    ASSERT_NE(label, nullptr);
    LogCapture log;
    // Ten characters more than an atlas may hold. A label that grows to this text has to keep its
    // quads within its capacity and still render; one created with it keeps the first kMaxCapacity
    // cells.
    const std::string longText(TextureAtlas::kMaxCapacity + 10, '7');
    label->setString(longText);
    EXPECT_GE(log.count(), 1u);
    EXPECT_LE(label->getTextureAtlas()->getTotalQuads(), label->getTextureAtlas()->getCapacity());
    scene->addChild(label);
    render();

    LabelAtlas* born = LabelAtlas::create(longText, writeStrip(), 9, 14, '0');
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(born->getTextureAtlas()->getTotalQuads(), TextureAtlas::kMaxCapacity);
}

TEST_F(LabelAtlasTest, ZeroSizedCellsDrawNothing) {
    // A width of 0 cannot divide the strip into columns, so the label is expected to be valid but
    // empty, with 0 cells per row.
    LabelAtlas* label = LabelAtlas::create("12", writeStrip(), 0, 14, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 0);
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    scene->addChild(label);
    EXPECT_EQ(render(), 0);
}

TEST_F(LabelAtlasTest, OpacityAndColourAreDrawnOnceEachWhateverTheOrder) {
    // The tint is the plain colour, before opacity. A label that stored the scaled colour instead
    // would stay dark in the cases that go to half opacity and back to 255, since the lost
    // brightness could not be recovered.
    struct Case {
        const char* name;
        std::function<void(Node* parent, LabelAtlas*)> change;
        Color3B tint;
        uint8_t opacity;
    };
    const Case cases[] = {
        {"its own opacity", [](Node*, LabelAtlas* l) { l->setOpacity(128); }, Color3B::WHITE, 128},
        {"a colour at half opacity",
         [](Node*, LabelAtlas* l) {
             l->setOpacity(128);
             l->setColor(Color3B(255, 0, 255));
         },
         Color3B(255, 0, 255), 128},
        {"a colour at half opacity, then full opacity",
         [](Node*, LabelAtlas* l) {
             l->setOpacity(128);
             l->setColor(Color3B(255, 0, 255));
             l->setOpacity(255);
         },
         Color3B(255, 0, 255), 255},
        {"a colour set under a parent at half, then the parent at full",
         [](Node* p, LabelAtlas* l) {
             p->setOpacity(128);
             l->setColor(Color3B(0, 255, 255));
             p->setOpacity(255);
         },
         Color3B(0, 255, 255), 255},
        {"a new text at half opacity",
         [](Node*, LabelAtlas* l) {
             l->setString("9");
             l->setOpacity(128);
             l->setString("12");
         },
         Color3B::WHITE, 128},
        {"a parent at half over its own half",
         [](Node* p, LabelAtlas* l) {
             l->setOpacity(128);
             p->setOpacity(128);
         },
         Color3B::WHITE, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        parent->setCascadeOpacityEnabled(true);
        scene->addChild(parent);
        LabelAtlas* label = makeLabel("12");
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->isOpacityModifyRGB());
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(4, 4));
        parent->addChild(label);
        c.change(parent, label);
        EXPECT_EQ(label->getColor(), c.tint);
        EXPECT_EQ(label->getDisplayedOpacity(), c.opacity);
        render();
        for (int cell = 0; cell < 2; ++cell) {
            const Color4B texel = cellColor(cell + 1);
            const auto channel = [&](uint8_t v, uint8_t t) {
                // Opacity counts once. In cell 1, red 50 under tint 255 at opacity 128 gives 50 *
                // 128 / 255 = 25; applied twice it would give 12, outside the tolerance of 3 left
                // for rounding.
                return static_cast<uint8_t>(v * t / 255 * c.opacity / 255);
            };
            EXPECT_TRUE(colorNear(pixelAt(4 + 9 * cell + 4, 4 + 7),
                                  Color4B(channel(texel.r, c.tint.r), channel(texel.g, c.tint.g),
                                          channel(texel.b, c.tint.b), c.opacity),
                                  3))
                << "cell " << cell;
        }
        scene->removeChild(parent);
    }
}

}  // namespace
}  // namespace ember::test
