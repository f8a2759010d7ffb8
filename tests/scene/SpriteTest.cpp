/*
 * Checks sprites at two levels: the vertices, texture coordinates and colours a sprite puts in its
 * quad, and the pixels that reach a 64 x 64 window. The fixture writes a generated picture to a
 * temporary folder, and tests either use that texture directly or load a property list that cuts
 * it into named frames. Geometry tests read the quad without drawing. Drawing tests attach sprites
 * to the running scene, call render() for the number of draw calls and then read the surface back.
 * Expected numbers follow from the sheet's layout, so a change to its rectangles or colours has to
 * be matched here.
 */
#include "ember/scene/Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/PolygonInfo.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::LogCapture;
namespace sheet = ember::test::sheet;

namespace {

class SpriteTest : public test::SpriteGLTest {
protected:
    // For tests that cut their own rectangles: it loads the picture alone and leaves the
    // sprite-frame cache untouched. A null texture is reported with EXPECT because the ASSERT
    // macros return without a value and cannot be used in a function that returns one.
    Texture2D* sheetTexture() {
        const std::string path = files.writePicture("sheet.png");
        Texture2D* texture = textures()->addImage(path);
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    // Puts the picture and its format 2 property list in the same folder, since the metadata names
    // the texture by the bare name sheet.png. Looking up one frame afterwards proves that the list
    // was parsed before a test relies on it.
    void loadSheet() {
        files.writePicture("sheet.png");
        const std::string plist =
            files.writePlist("sheet.plist", sheet::sheetDict(sheet::framesFormat2(), 2, "sheet.png"));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        ASSERT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
    }
    // A sprite of the frame with its lower-left corner at (x, y).
    Sprite* placed(const std::string& frameName, float x, float y) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(frameName);
        EXPECT_NE(sprite, nullptr);
        // With the default anchor of (0.5, 0.5) the position would be the sprite's centre. The
        // pixel checks below count from the lower-left corner.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(x, y);
        return sprite;
    }
};

float xOf(const TexturedVertex& v) {
    return v.vertices.x;
}

TEST_F(SpriteTest, CreateWithoutTextureTakesTheWhiteFallback) {
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    Texture2D* white = textures()->findTexture("/em_2x2_white_image");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(sprite->getTexture(), white);
    EXPECT_EQ(white->getPixelWidth(), 2);
    EXPECT_EQ(white->getPixelHeight(), 2);
    EXPECT_FALSE(white->hasPremultipliedAlpha());
    // The fallback's 2 x 2 pixels must not become the sprite's size: a sprite made without a
    // texture stays empty.
    EXPECT_TRUE(sprite->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    sprite->setTag(7);
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 7, TextureID = " + std::to_string(white->getName()) + ">");
    // The same fallback every time.
    EXPECT_EQ(Sprite::create()->getTexture(), white);
}

TEST_F(SpriteTest, TrimOffsetAndFlipPlaceTheDrawnRectangle) {
    Texture2D* texture = sheetTexture();
    // A 10 x 10 cut-out of a 20 x 10 original, its centre moved 3 to the right. The left edge is
    // (20 - 10) / 2 + 3 = 8 and the right edge 18. Mirrored, the offset counts as -3, which gives
    // 2 and 12.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10), false, Vec2(3, 0), Size(20, 10));
    // Both orders must end in the same rectangle, so a flip that is already set has to be applied
    // when the frame brings its offset, and a later flip has to move a rectangle already placed.
    for (bool flipFirst : {false, true}) {
        SCOPED_TRACE(flipFirst ? "flipped before the frame" : "flipped after the frame");
        Sprite* sprite = Sprite::create();
        if (flipFirst) sprite->setFlippedX(true);
        sprite->setSpriteFrame(frame);
        if (!flipFirst) {
            EXPECT_FLOAT_EQ(xOf(sprite->getQuad().bl), 8.0f);
            EXPECT_FLOAT_EQ(xOf(sprite->getQuad().br), 18.0f);
            sprite->setFlippedX(true);
        }
        const TexturedQuad& quad = sprite->getQuad();
        // Taking the smaller and larger x keeps the check valid whether a flip swaps the vertices
        // or the texture coordinates.
        EXPECT_FLOAT_EQ(std::min(xOf(quad.bl), xOf(quad.br)), 2.0f);
        EXPECT_FLOAT_EQ(std::max(xOf(quad.bl), xOf(quad.br)), 12.0f);
        // The left-hand vertex shows the frame's right edge.
        const TexturedVertex& left = xOf(quad.bl) < xOf(quad.br) ? quad.bl : quad.br;
        EXPECT_FLOAT_EQ(left.texCoords.u, 10.0f / 64.0f);
        // The content size is that of the untrimmed original, not of the 10 x 10 cut-out.
        EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 10)));
    }
}

TEST_F(SpriteTest, RotatedFrameSwapsWidthAndHeightOnlyInTheTextureCoordinates) {
    Texture2D* texture = sheetTexture();
    // The rectangle gives the size of the upright frame, 10 x 20. In the texture the turned frame
    // covers 20 across and 10 down from (32, 0), so u runs from 32/64 to 52/64 and v from 0 to
    // 10/64.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(32, 0, 10, 20), true, Vec2::ZERO, Size(12, 24));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getContentSize().equals(Size(12, 24)));
    EXPECT_TRUE(sprite->getTextureRect().size.equals(Size(10, 20)));
    const TexturedQuad& q = sprite->getQuad();
    // The drawn quad keeps the upright 10 x 20; turning affects only where the texture is read.
    EXPECT_FLOAT_EQ(q.br.vertices.x - q.bl.vertices.x, 10.0f);
    EXPECT_FLOAT_EQ(q.tl.vertices.y - q.bl.vertices.y, 20.0f);
    // Across the texture the frame spans its height, down it its width.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 32.0f / 64);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 10.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 52.0f / 64);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 52.0f / 64);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, 10.0f / 64);
}

// Compares positions and texture coordinates exactly and ignores colours. The four corners are
// walked as an array from tl, so they must stay adjacent in the quad, with tl first.
bool sameQuad(const TexturedQuad& a, const TexturedQuad& b) {
    const TexturedVertex* va = &a.tl;
    const TexturedVertex* vb = &b.tl;
    for (int i = 0; i < 4; ++i) {
        if (!(va[i].vertices == vb[i].vertices) || va[i].texCoords.u != vb[i].texCoords.u ||
            va[i].texCoords.v != vb[i].texCoords.v)
            return false;
    }
    return true;
}

TEST_F(SpriteTest, FlippingTwiceMirrorsOnceAndFlippingBackRestores) {
    Texture2D* texture = sheetTexture();
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 16, 16, 16), false, Vec2(2, 1), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    // Copied by value: getQuad() refers to the sprite's own quad, which the flips below rewrite.
    const TexturedQuad original = sprite->getQuad();
    sprite->setFlippedX(true);
    const TexturedQuad once = sprite->getQuad();
    EXPECT_FALSE(sameQuad(once, original));
    // Setting the same value again must change nothing. A setter that mirrored on each call would
    // undo the first flip here.
    sprite->setFlippedX(true);
    EXPECT_TRUE(sameQuad(sprite->getQuad(), once));
    // The Y flip goes on and off while X is still flipped, so the two must not disturb each other.
    // The frame's offset of (2, 1) has to come back as well, on both axes.
    sprite->setFlippedY(true);
    sprite->setFlippedY(false);
    sprite->setFlippedX(false);
    EXPECT_TRUE(sameQuad(sprite->getQuad(), original));
}

TEST_F(SpriteTest, OpacityPremultipliesColoursOnlyForPremultipliedTextures) {
    Texture2D* premultiplied = sheetTexture();
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    Sprite* sprite = Sprite::createWithTexture(premultiplied);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::PREMULTIPLIED);
    // White scaled by the opacity: 255 * 128 / 255 = 128 in each colour channel, with alpha 128
    // too.
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getQuad().tl.colors, Color4B(128, 128, 128, 128));
    EXPECT_EQ(sprite->getQuad().br.colors, Color4B(128, 128, 128, 128));

    Sprite* straight = Sprite::create();
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::STRAIGHT);
    // The fallback texture has straight alpha, so the colour stays (200, 100, 50) and the opacity
    // goes into alpha alone.
    straight->setColor(Color3B(200, 100, 50));
    straight->setOpacity(128);
    EXPECT_EQ(straight->getQuad().bl.colors, Color4B(200, 100, 50, 128));
}

TEST_F(SpriteTest, PolygonInfoCopiesOwnTheirArrays) {
    TexturedQuad quad;
    PolygonInfo onQuad;
    // The info now points at the quad's own vertices and owns nothing, so the quad must outlive
    // its use. Vertex 2 of the mesh is the quad's tr corner.
    onQuad.setQuad(&quad);
    EXPECT_FALSE(onQuad.isVertsOwner);
    // Writing through the info writes the quad.
    onQuad.triangles.verts[2].vertices.x = 5.0f;
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 5.0f);

    // Copying a borrowed mesh gives an owned one: vertices and indices both move to new arrays, so
    // the copy no longer depends on the quad.
    PolygonInfo copy(onQuad);
    EXPECT_TRUE(copy.isVertsOwner);
    EXPECT_NE(copy.triangles.verts, onQuad.triangles.verts);
    EXPECT_NE(copy.triangles.indices, onQuad.triangles.indices);
    ASSERT_EQ(copy.triangles.indexCount, 6);
    // Two triangles, 0-1-2 and 3-2-1, which share the edge between vertices 1 and 2.
    const unsigned short expected[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(copy.triangles.indices[i], expected[i]);
    EXPECT_FLOAT_EQ(copy.triangles.verts[2].vertices.x, 5.0f);

    PolygonInfo assigned;
    assigned = copy;
    // Self-assignment must not free the arrays before reading them; the lines below still use the
    // vertices.
    assigned = assigned;
    EXPECT_NE(assigned.triangles.verts, copy.triangles.verts);
    assigned.triangles.verts[0].vertices.y = 9.0f;
    EXPECT_FLOAT_EQ(copy.triangles.verts[0].vertices.y, 0.0f);
    // Dropping the mesh for a quad frees what was owned (the sanitizers watch the frees).
    assigned.setQuad(&quad);
    EXPECT_EQ(assigned.triangles.verts, &quad.tl);

    // A plain sprite's mesh is its own quad.
    Sprite* sprite = Sprite::create();
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts, &sprite->getQuad().tl);
    EXPECT_FALSE(sprite->getPolygonInfo().isVertsOwner);
}

TEST_F(SpriteTest, MissingFramesTexturesAndFilesAreRefusedWithALogLine) {
    LogCapture logs;
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::create(files.dir.file("missing.png")), nullptr);
    // A lower bound, one line for each of the four refusals; further lines from the calls do not
    // fail the test.
    EXPECT_GE(logs.count(), 4u);

    Sprite* sprite = Sprite::createWithTexture(sheetTexture(), Rect(0, 0, 16, 16));
    const TexturedQuad before = sprite->getQuad();
    // Emptied after the valid sprite is made, so that the exact count below covers just the three
    // refused setters.
    logs.clear();
    // The cast picks the overload that takes a frame, as setSpriteFrame also accepts a name.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setSpriteFrame("nothing.png");
    sprite->setDisplayFrameWithAnimationName("walk", 0);
    EXPECT_EQ(logs.count(), 3u);
    EXPECT_TRUE(sameQuad(sprite->getQuad(), before));
}

TEST_F(SpriteTest, FrameRoundTripAndDisplayedFrame) {
    loadSheet();
    SpriteFrame* green = SpriteFrameCache::getInstance()->getSpriteFrameByName("green.png");
    Sprite* sprite = Sprite::createWithSpriteFrame(green);
    EXPECT_EQ(sprite->getSpriteFrame(), green);
    EXPECT_TRUE(sprite->isFrameDisplayed(green));
    EXPECT_FALSE(sprite->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png")));

    // Built from the texture and rectangle of green.png without using the frame. The sprite must
    // then describe itself by a frame of its own, and isFrameDisplayed must match on what is
    // shown, not on the frame's address.
    Sprite* plain = Sprite::createWithTexture(green->getTexture(), Rect(16, 0, 16, 16));
    SpriteFrame* described = plain->getSpriteFrame();
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(described->getRect().equals(Rect(16, 0, 16, 16)));
    EXPECT_TRUE(plain->isFrameDisplayed(green));
    EXPECT_TRUE(plain->isFrameDisplayed(described));
}

TEST_F(SpriteTest, BatchedSpriteMadeInvisibleHidesItselfAndItsChildren) {
    Texture2D* texture = sheetTexture();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = Sprite::createWithTexture(texture, Rect(0, 0, 16, 16));
    Sprite* child = Sprite::createWithTexture(texture, Rect(16, 0, 16, 16));
    parent->setPosition(30, 30);
    parent->addChild(child);
    batch->addChild(parent);
    // Nothing is drawn in this test, so sorting and updating are called by hand to fill the atlas.
    // The non-zero corner checked next shows that the zeros found later come from hiding.
    batch->sortAllChildren();
    parent->updateTransform();
    EXPECT_NE(batch->getTextureAtlas()->getQuads()[1].tr.vertices, Vec3::ZERO);

    parent->setVisible(false);
    parent->updateTransform();
    const TexturedQuad* quads = batch->getTextureAtlas()->getQuads();
    // Quads 0 and 1 belong to the parent and its child, though only the parent was hidden and
    // updated. With its corners collapsed to one point a quad covers no pixels, while its place in
    // the atlas is kept.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(quads[i].tl.vertices, Vec3::ZERO);
        EXPECT_EQ(quads[i].br.vertices, Vec3::ZERO);
    }

    // The batch's texture stays.
    parent->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(parent->getTexture(), texture);
}

// Every fixture frame, drawn at its own place: plain, turned, trimmed and flipped.
struct Placement {
    const char* frame;
    float x, y;
    bool flipX, flipY;
};
// The places do not overlap inside the 64 x 64 window, so a pixel belongs to one sprite at most.
// Six of the sheet's seven frames appear; button.9.png is not among them.
const Placement kPlacements[] = {
    {"red.png", 0, 0, false, false},     {"turned.png", 20, 0, false, false},
    {"small.png", 40, 0, false, false},  {"halves.png", 0, 20, true, false},
    {"levels.png", 20, 20, false, true}, {"green.png", 40, 20, true, true},
    {"turned.png", 0, 44, true, false},  {"small.png", 40, 44, true, true},
};

TEST_F(SpriteTest, StandaloneAndBatchedSpritesDrawTheSamePixels) {
    loadSheet();
    std::vector<Sprite*> standalone;
    for (const Placement& p : kPlacements) {
        Sprite* sprite = placed(p.frame, p.x, p.y);
        sprite->setFlippedX(p.flipX);
        sprite->setFlippedY(p.flipY);
        scene->addChild(sprite);
        standalone.push_back(sprite);
    }
    // All sprites share the sheet texture, so the renderer is expected to merge them into a single
    // draw call.
    EXPECT_EQ(render(), 1);
    const std::vector<Color4B> alone = readPixels();
    savePNG("sprites_standalone");

    // What each frame must show (window pixels, origin bottom left).
    EXPECT_TRUE(colorNear(pixelAt(8, 8), sheet::kRed));
    EXPECT_TRUE(colorNear(pixelAt(23, 4), sheet::kBlue));    // turned: left half blue
    EXPECT_TRUE(colorNear(pixelAt(32, 4), sheet::kYellow));  // right half yellow
    EXPECT_TRUE(colorNear(pixelAt(36, 4), sheet::kClear));   // 16 x 8: nothing above
    EXPECT_TRUE(colorNear(pixelAt(20, 9), sheet::kClear));
    // The left edge is 40 + (16 - 8) / 2 + 2 = 46 and the right edge 54, so 47 and 53 are inside
    // while 45 and 54 are just outside.
    EXPECT_TRUE(colorNear(pixelAt(47, 8), sheet::kMagenta));  // small: 8 x 8 at offset (2, 0) in 16 x 16
    EXPECT_TRUE(colorNear(pixelAt(45, 8), sheet::kClear));
    EXPECT_TRUE(colorNear(pixelAt(50, 8), sheet::kMagenta));
    EXPECT_TRUE(colorNear(pixelAt(53, 8), sheet::kMagenta));
    EXPECT_TRUE(colorNear(pixelAt(54, 8), sheet::kClear));
    EXPECT_TRUE(colorNear(pixelAt(3, 28), sheet::kSky));  // halves flipped: sky left
    EXPECT_TRUE(colorNear(pixelAt(12, 28), sheet::kOrange));
    EXPECT_TRUE(colorNear(pixelAt(28, 33), sheet::kPurple));  // levels flipped: purple on top
    EXPECT_TRUE(colorNear(pixelAt(28, 23), sheet::kCyan));
    EXPECT_TRUE(colorNear(pixelAt(2, 48), sheet::kYellow));  // turned flipped: yellow left
    EXPECT_TRUE(colorNear(pixelAt(12, 48), sheet::kBlue));
    // Here the left edge is 40 + 4 - 2 = 42 and the right edge 50. Vertically the block covers 48
    // to 56, which leaves row 47 clear.
    EXPECT_TRUE(colorNear(pixelAt(43, 52), sheet::kMagenta));  // small flipped both: moved left by 4
    EXPECT_TRUE(colorNear(pixelAt(41, 52), sheet::kClear));
    EXPECT_TRUE(colorNear(pixelAt(50, 52), sheet::kClear));
    EXPECT_TRUE(colorNear(pixelAt(44, 47), sheet::kClear));

    // The first set has to leave the scene, or it would be drawn along with the batch and hide
    // differences.
    for (Sprite* sprite : standalone) sprite->removeFromParent();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png")->getTexture());
    scene->addChild(batch);
    for (const Placement& p : kPlacements) {
        Sprite* sprite = placed(p.frame, p.x, p.y);
        sprite->setFlippedX(p.flipX);
        batch->addChild(sprite);
        // Flipping once batched must give the same result.
        sprite->setFlippedY(p.flipY);
    }
    EXPECT_EQ(render(), 1);
    savePNG("sprites_batched");
    const std::vector<Color4B> batched = readPixels();
    // Fatal on a mismatch, because the loop indexes both pictures by the size of the first.
    ASSERT_EQ(alone.size(), batched.size());
    int different = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        // A tolerance of 1 per pixel comparison allows for rounding between the two drawing paths.
        if (!colorNear(alone[i], batched[i], 1)) ++different;
    }
    EXPECT_EQ(different, 0);
}

TEST_F(SpriteTest, ASpriteLeavingItsBatchDrawsStandaloneAgain) {
    loadSheet();
    Sprite* sprite = placed("turned.png", 10, 10);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sprite->getTexture());
    scene->addChild(batch);
    batch->addChild(sprite);
    render();
    const std::vector<Color4B> before = readPixels();
    // Leaving the batch drops the batch's reference. This one keeps the sprite alive until the
    // scene holds it, after which it can be released.
    sprite->retain();
    sprite->removeFromParent();
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getAtlasIndex(), -1);
    scene->addChild(sprite);
    sprite->release();
    render();
    // The position was never changed, so the picture must match exactly, without a tolerance.
    EXPECT_EQ(readPixels(), before);
}

TEST_F(SpriteTest, SpritesOffTheScreenAreCulledUntilTheyMoveIn) {
    // Culling is off by default in the test environment. With it on, the sprite at (200, 200) lies
    // outside the 64 x 64 window and produces no draw call.
    environment.culls = true;
    loadSheet();
    Sprite* sprite = placed("red.png", 200, 200);
    scene->addChild(sprite);
    EXPECT_EQ(render(), 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    // Nothing moved: the last result stands.
    EXPECT_EQ(render(), 0);
    sprite->setPosition(4, 4);
    EXPECT_EQ(render(), 1);
    EXPECT_TRUE(sprite->isInsideBounds());
    EXPECT_TRUE(colorNear(pixelAt(10, 10), sheet::kRed));
}

TEST_F(SpriteTest, AFrameOfMovingSpritesAllocatesNothing) {
    loadSheet();
    // The capacity of 200 equals the number of sprites batched below, so the atlas has no need to
    // grow.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png")->getTexture(), 200);
    scene->addChild(batch);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 400; ++i) {
        Sprite* sprite = placed(i % 2 ? "green.png" : "turned.png", static_cast<float>(i % 60), 0);
        if (i < 200) {
            scene->addChild(sprite);
        } else {
            batch->addChild(sprite);
        }
        sprites.push_back(sprite);
    }
    // The first frames may allocate while buffers reach their working size, so two are drawn
    // before counting starts.
    render();
    render();
    test::AllocationCounter counter;
    // Moving every sprite makes both the standalone and the batched half recompute their
    // positions, so the count covers a frame with real work in it.
    for (Sprite* sprite : sprites) sprite->setPosition(sprite->getPosition() + Vec2(1, 1));
    scene->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    director->getRenderer()->render();
    EXPECT_EQ(counter.allocations(), 0u);
}

}  // namespace
