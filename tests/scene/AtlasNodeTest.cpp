#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/AtlasNode.h"
#include "ember/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::makeTexture2D;

namespace {

// A row of items: item i of the texture drawn at (i × item width, 0), as grid labels fill their atlas.
class ItemRow : public AtlasNode {
public:
    static ItemRow* create(Texture2D* texture, int itemWidth, int itemHeight, const std::vector<int>& items) {
        auto* node = new (std::nothrow) ItemRow();
        if (!node->initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(items.size()))) {
            node->release();
            return nullptr;
        }
        node->_items = items;
        node->updateAtlasValues();
        node->autorelease();
        return node;
    }

    void updateAtlasValues() override {
        Texture2D* texture = getTexture();
        const float texWidth = static_cast<float>(texture->getPixelWidth());
        const float texHeight = static_cast<float>(texture->getPixelHeight());
        for (size_t i = 0; i < _items.size(); ++i) {
            const int row = _items[i] / _itemsPerRow;
            const int column = _items[i] % _itemsPerRow;
            const float left = column * _itemWidth / texWidth;
            const float right = left + _itemWidth / texWidth;
            const float top = row * _itemHeight / texHeight;
            const float bottom = top + _itemHeight / texHeight;
            const float x = static_cast<float>(i * _itemWidth);
            const float y = 0.0f;
            TexturedQuad quad;
            quad.tl = {Vec3(x, y + _itemHeight, 0), Color4B::WHITE, Tex2F(left, top)};
            quad.bl = {Vec3(x, y, 0), Color4B::WHITE, Tex2F(left, bottom)};
            quad.tr = {Vec3(x + _itemWidth, y + _itemHeight, 0), Color4B::WHITE, Tex2F(right, top)};
            quad.br = {Vec3(x + _itemWidth, y, 0), Color4B::WHITE, Tex2F(right, bottom)};
            _textureAtlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
    }

private:
    std::vector<int> _items;
};

std::vector<Color4B> solid(int count, const Color4B& color) {
    return std::vector<Color4B>(static_cast<size_t>(count), color);
}

class AtlasNodeGeometryTest : public test::GLTest {};

TEST_F(AtlasNodeGeometryTest, ItemsAcrossAndDownFollowTheTextureSizeInPoints) {
    Texture2D* texture = makeTexture2D(256, 64, solid(256 * 64, Color4B::WHITE), true);
    ASSERT_NE(texture, nullptr);
    ItemRow* node = ItemRow::create(texture, 16, 16, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    EXPECT_EQ(node->getQuadsToDraw(), 1);

    // At a content scale factor of 2 the texture is 128 x 32 points; ignoring the factor measures
    // pixels again.
    environment.contentScaleFactor = 2.0f;
    node->calculateMaxItems();
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 2);
    node->setIgnoreContentScaleFactor(true);
    EXPECT_EQ(node->getItemsPerRow(), 8) << "the flag counts only at the next calculation";
    node->calculateMaxItems();
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
}

TEST_F(AtlasNodeGeometryTest, WithoutTextureTheInitialiserFails) {
    ItemRow* node = ItemRow::create(nullptr, 16, 16, {0});
    EXPECT_EQ(node, nullptr);
}

TEST_F(AtlasNodeGeometryTest, TheColourIsKeptAsItWasSetWhateverTheOpacity) {
    Texture2D* texture = makeTexture2D(2, 2, solid(4, Color4B::WHITE), true);
    ItemRow* node = ItemRow::create(texture, 1, 1, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::PREMULTIPLIED);

    // The vertices take the opacity into a premultiplied picture's colour; the node's stays as set, so
    // that the opacity is multiplied in once, whatever it becomes later.
    node->setOpacity(128);
    node->setColor(Color3B(255, 255, 255));
    EXPECT_EQ(node->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 255, 255));
    node->setOpacity(64);
    node->setColor(Color3B(200, 100, 0));
    EXPECT_EQ(node->Node::getColor(), Color3B(200, 100, 0));

    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 0));
    EXPECT_EQ(node->Node::getColor(), Color3B(200, 100, 0));
}

TEST_F(AtlasNodeGeometryTest, StraightTexturesBlendByAlphaAndKeepTheColour) {
    Texture2D* straight = makeTexture2D(2, 2, solid(4, Color4B::WHITE), false);
    ItemRow* node = ItemRow::create(straight, 1, 1, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::STRAIGHT);
    node->setOpacity(128);
    node->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));

    // A premultiplied texture switches the blend and the colour handling.
    Texture2D* premultiplied = makeTexture2D(2, 2, solid(4, Color4B::WHITE), true);
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getTexture(), premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 0, 0));
}

class AtlasNodeDrawTest : public test::SceneGLTest {};

// A 4 x 4 texture of four 2 x 2 items: red, green (top row), blue, white (bottom row).
Texture2D* fourItems() {
    const Color4B r(255, 0, 0, 255), g(0, 255, 0, 255), b(0, 0, 255, 255), w(255, 255, 255, 255);
    return makeTexture2D(4, 4, {r, r, g, g, r, r, g, g, b, b, w, w, b, b, w, w}, true);
}

TEST_F(AtlasNodeDrawTest, DrawsItsItemsWithOneCommand) {
    Scene* scene = runScene();
    Texture2D* texture = fourItems();
    ASSERT_NE(texture, nullptr);
    ItemRow* node = ItemRow::create(texture, 2, 2, {1, 3, 2, 0});
    ASSERT_NE(node, nullptr);
    node->setScale(4.0f);
    node->setAnchorPoint(Vec2(0, 0));
    node->setPosition(8, 8);
    scene->addChild(node);
    renderScene(scene);
    savePNG("atlas_node_items");

    // Each item is 8 x 8 pixels on screen, starting at (8, 8), in the order green, white, blue, red.
    const Color4B expected[] = {Color4B(0, 255, 0, 255), Color4B(255, 255, 255, 255), Color4B(0, 0, 255, 255),
                                Color4B(255, 0, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(colorNear(pixelAt(8 + 8 * i + 1, 9), expected[i])) << "item " << i;
        EXPECT_TRUE(colorNear(pixelAt(8 + 8 * i + 6, 14), expected[i])) << "item " << i;
    }
    EXPECT_TRUE(colorNear(pixelAt(7, 10), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(colorNear(pixelAt(41, 10), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(colorNear(pixelAt(10, 17), Color4B(0, 0, 0, 0)));
    // One draw call; the renderer counts six indexed vertices per quad.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 24);

    // Fewer quads to draw: only the first two items show.
    node->setQuadsToDraw(2);
    renderScene(scene);
    EXPECT_TRUE(colorNear(pixelAt(8 + 8 + 4, 12), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(8 + 16 + 4, 12), Color4B(0, 0, 0, 0)));
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 12);

    // More than the atlas holds room for draws what it holds, never past its quads.
    node->setQuadsToDraw(100);
    renderScene(scene);
    EXPECT_TRUE(colorNear(pixelAt(8 + 24 + 4, 12), Color4B(255, 0, 0, 255)));
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 24);
}

}  // namespace
