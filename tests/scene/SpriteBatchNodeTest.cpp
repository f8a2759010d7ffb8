/*
 * Checks a sprite batch against its texture atlas: each test changes the batch's children, then
 * compares the quads, their atlas positions and the list of descendants, and in several tests the
 * pixels drawn. The fixture loads one picture and cuts sprites from it, because a batch takes only
 * sprites of its own texture. Added sprites get a quad at once, at the end of the atlas, while a
 * change of z order takes effect only in a later sort, run by sortAllChildren() or by drawing.
 * Refusals are read from the state left behind and from the number of captured log lines.
 */
#include "ember/scene/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Sprite.h"
#include "tests/core/RefProbe.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::LogCapture;
namespace sheet = ember::test::sheet;

namespace {

class SpriteBatchNodeTest : public test::SpriteGLTest {
protected:
    // The base set-up comes first because the file helper and the texture cache used here belong
    // to it. A fatal failure in it only leaves the base function, so it has to be asked for before
    // going on.
    void SetUp() override {
        SpriteGLTest::SetUp();
        if (HasFatalFailure()) return;
        texture = textures()->addImage(files.writePicture("sheet.png"));
        ASSERT_NE(texture, nullptr);
    }
    // The default rectangle is the sheet's red block. Other tests take the green block at x 16 and
    // the magenta one at x 48, so the colour or the texture coordinates tell which sprite a quad
    // came from.
    Sprite* sprite(const Rect& rect = Rect(0, 0, 16, 16)) { return Sprite::createWithTexture(texture, rect); }
    // The atlas positions of the sprites, in the order given.
    static std::vector<ssize_t> indices(const std::vector<Sprite*>& sprites) {
        // A result of {0, 1, 2} means that the quads lie next to each other in just the order in
        // which the sprites were passed.
        std::vector<ssize_t> out;
        for (Sprite* s : sprites) out.push_back(s->getAtlasIndex());
        return out;
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFullAndAllSpritesDraw) {
    // A capacity of zero is not taken literally: the batch starts with room for 29 quads.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    scene->addChild(batch);
    std::vector<ssize_t> capacities;
    // 54 sprites are just enough to grow the atlas twice and then fill it to the last quad.
    for (int i = 0; i < 54; ++i) {
        // A grid of 8 x 8 tiles of the red and green blocks; the last ones land top right.
        Sprite* s = sprite(Rect((i % 2) * 16.0f, 0, 8, 8));
        s->setAnchorPoint(Vec2::ZERO);
        s->setPosition((i % 8) * 8.0f, (i / 8) * 8.0f);
        batch->addChild(s);
        capacities.push_back(batch->getTextureAtlas()->getCapacity());
    }
    // Growth waits until the atlas is full: the 29th sprite still fits and the 30th makes it grow.
    // Both steps match (capacity + 1) * 4 / 3 in whole numbers: 30 * 4 / 3 is 40, and 41 * 4 / 3
    // is 54.
    EXPECT_EQ(capacities[28], 29);
    EXPECT_EQ(capacities[29], 40);
    EXPECT_EQ(capacities[39], 40);
    EXPECT_EQ(capacities[40], 54);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 54);
    EXPECT_EQ(render(), 1);
    savePNG("batch_54");
    // Each sample is the middle of an 8 x 8 tile. The last sprite, 53, is in column 5 of row 6, so
    // its sample is (44, 52). Quads lost or mixed up while the atlas grew would show as a wrong
    // colour.
    for (int i = 0; i < 54; ++i) {
        const Color4B expected = i % 2 ? sheet::kGreen : sheet::kRed;
        EXPECT_TRUE(colorNear(pixelAt((i % 8) * 8 + 4, (i / 8) * 8 + 4), expected)) << "sprite " << i;
    }
    // This is column 6 of row 6, where a 55th sprite would stand, so nothing may be drawn there.
    EXPECT_TRUE(colorNear(pixelAt(52, 52), sheet::kClear));
}

// The children are attached before the parent enters the batch, so adding the parent has to bring
// in its whole subtree and not just its own quad.
TEST_F(SpriteBatchNodeTest, ASpriteWithTwoChildrenAppendsThreeQuadsParentFirst) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite();
    Sprite* a = sprite(Rect(16, 0, 16, 16));
    Sprite* b = sprite(Rect(48, 0, 8, 8));
    parent->addChild(a);
    parent->addChild(b);
    batch->addChild(parent);
    // Fatal on failure, because the three quads are read by index further down.
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3);
    EXPECT_EQ(indices({parent, a, b}), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{parent, a, b}));
    // The atlas holds copies of the quads in that order (texture coordinates tell them apart).
    const TexturedQuad* quads = batch->getTextureAtlas()->getQuads();
    // The top right corner's u is the right edge of the sprite's rectangle over the sheet's width
    // of 64: 0 + 16, 16 + 16 and 48 + 8.
    EXPECT_FLOAT_EQ(quads[0].tr.texCoords.u, 16.0f / 64);
    EXPECT_FLOAT_EQ(quads[1].tr.texCoords.u, 32.0f / 64);
    EXPECT_FLOAT_EQ(quads[2].tr.texCoords.u, 56.0f / 64);
    EXPECT_EQ(a->getBatchNode(), batch);
}

TEST_F(SpriteBatchNodeTest, ANegativeChildGoesBeforeItsParentAndIsDrawnUnderIt) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    scene->addChild(batch);
    Sprite* parent = sprite(Rect(0, 0, 16, 16));  // red
    parent->setAnchorPoint(Vec2::ZERO);
    parent->setPosition(10, 10);
    batch->addChild(parent);
    Sprite* front = sprite(Rect(16, 0, 16, 16));  // green, over the parent's right half
    front->setAnchorPoint(Vec2::ZERO);
    front->setPosition(8, 0);
    Sprite* behind = sprite(Rect(48, 0, 8, 8));  // magenta, under the parent's lower left
    behind->setAnchorPoint(Vec2::ZERO);
    behind->setPosition(-4, -4);
    parent->addChild(front, 1);
    parent->addChild(behind, -1);
    // Both children were appended when they were added, so the negative one is still last. Only
    // the sort done on drawing moves its quad ahead of the parent's.
    EXPECT_EQ(indices({parent, front, behind}), (std::vector<ssize_t>{0, 1, 2}));
    render();
    EXPECT_EQ(indices({behind, parent, front}), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{behind, parent, front}));
    savePNG("batch_z_order");
    // The magenta child covers 6 to 14 on both axes, the parent 10 to 26, and the green child x 18
    // to 34. So (7, 7) lies in the magenta alone, (11, 11) in magenta and red, and (20, 14) in red
    // and green.
    EXPECT_TRUE(colorNear(pixelAt(7, 7), sheet::kMagenta));  // only the child there
    EXPECT_TRUE(colorNear(pixelAt(11, 11), sheet::kRed));    // parent over the child
    EXPECT_TRUE(colorNear(pixelAt(20, 14), sheet::kGreen));  // front child over the parent
}

TEST_F(SpriteBatchNodeTest, RemovalShiftsLaterSpritesDownAndMakesTheSpriteStandalone) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* first = sprite();
    Sprite* second = sprite();
    Sprite* third = sprite();
    for (Sprite* s : {first, second, third}) batch->addChild(s);
    // An own reference keeps the sprite valid for the checks made after the batch has let go of
    // it.
    first->retain();
    batch->removeChild(first, true);
    EXPECT_EQ(indices({second, third}), (std::vector<ssize_t>{0, 1}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    // An index of -1 marks a sprite without a place in an atlas. A stale 0 would now point at the
    // quad of the second sprite.
    EXPECT_EQ(first->getAtlasIndex(), -1);
    first->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZKeepsTheOrderOfArrival) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite();
    Sprite* b = sprite();
    batch->addChild(a, 2);
    batch->addChild(b, 2);
    batch->sortAllChildren();
    // Sprites of equal z are ordered by arrival number. If reordering to the same z handed out a
    // new number, the first sprite would fall behind the second at the next sort.
    const uint64_t arrival = a->getOrderOfArrival();
    batch->reorderChild(a, 2);
    EXPECT_EQ(a->getOrderOfArrival(), arrival);
    batch->sortAllChildren();
    EXPECT_EQ(indices({a, b}), (std::vector<ssize_t>{0, 1}));
    // A z that really changes does move the sprite: 3 sorts after 2, whatever the arrival.
    batch->reorderChild(a, 3);
    batch->sortAllChildren();
    EXPECT_EQ(indices({b, a}), (std::vector<ssize_t>{0, 1}));
}

// Red and then green on one spot, under parents of each kind that orders its children: red drawn on top
// once its local z order rises above green's, green again once it catches up (the later reordered).
TEST_F(SpriteBatchNodeTest, ANewLocalZOrderRedrawsTheChildInItsPlace) {
    enum class Parent { Batch, BatchedSprite, Node, Sprite };
    for (Parent kind : {Parent::Batch, Parent::BatchedSprite, Parent::Node, Parent::Sprite}) {
        // The nodes of the round before would otherwise still be drawn on the spot that is
        // sampled.
        scene->removeAllChildren();
        Node* parent = nullptr;
        if (kind == Parent::Batch || kind == Parent::BatchedSprite) {
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
            scene->addChild(batch);
            parent = batch;
        } else if (kind == Parent::Node) {
            parent = Node::create();
            scene->addChild(parent);
        }
        // The batched kind puts this holder into the batch made above. The plain sprite kind has
        // no parent yet, so its holder goes straight onto the scene. From here on the holder is
        // the parent under test.
        if (kind == Parent::BatchedSprite || kind == Parent::Sprite) {
            // A small magenta sprite in the corner, away from the spot.
            Sprite* holder = sprite(Rect(48, 0, 8, 8));
            holder->setAnchorPoint(Vec2::ZERO);
            (parent ? parent : scene)->addChild(holder);
            parent = holder;
        }
        Sprite* red = sprite(Rect(0, 0, 16, 16));
        Sprite* green = sprite(Rect(16, 0, 16, 16));
        for (Sprite* s : {red, green}) {
            s->setAnchorPoint(Vec2::ZERO);
            s->setPosition(16, 16);
            parent->addChild(s);
        }
        // A scoped enum cannot be streamed into a failure message, so its number is.
        const int k = int(kind);
        render();
        // Both sprites cover 16 to 32 on each axis, so this is their centre. At equal z the one
        // added later lies on top.
        EXPECT_TRUE(colorNear(pixelAt(24, 24), sheet::kGreen)) << k;
        red->setLocalZOrder(1);
        render();
        if (kind == Parent::Batch) savePNG("batch_local_z_order");
        EXPECT_TRUE(colorNear(pixelAt(24, 24), sheet::kRed)) << k;
        EXPECT_EQ(red->getLocalZOrder(), 1) << k;
        green->setLocalZOrder(1);
        render();
        EXPECT_TRUE(colorNear(pixelAt(24, 24), sheet::kGreen)) << k;
        // The holder's own picture covers 0 to 8, and has to survive the reordering of its
        // children.
        if (kind == Parent::BatchedSprite || kind == Parent::Sprite) {
            EXPECT_TRUE(colorNear(pixelAt(4, 4), sheet::kMagenta)) << k;
        }
    }
}

TEST_F(SpriteBatchNodeTest, ForeignSpritesAndBadIndicesAreRefused) {
    LogCapture logs;
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    SpriteBatchNode* other = SpriteBatchNode::createWithTexture(texture);
    Sprite* mine = sprite();
    Sprite* theirs = sprite();
    batch->addChild(mine);
    other->addChild(theirs);

    // A sprite of another batch leaves this one alone.
    batch->removeSpriteFromAtlas(theirs);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(theirs->getBatchNode(), other);
    EXPECT_EQ(logs.count(), 1u);

    // A quad is never written outside the atlas.
    logs.clear();
    // The index is forced past the end of the atlas. The transform update and the opacity change
    // each try to write the quad and are each turned away with a line, hence two. The dirty flag
    // is what gives the transform update something to write.
    mine->setAtlasIndex(5000);
    mine->setDirty(true);
    mine->updateTransform();
    mine->setOpacity(10);
    EXPECT_EQ(logs.count(), 2u);
    // With a negative index the removal must not take a quad from the atlas either.
    mine->setAtlasIndex(-7);
    batch->removeSpriteFromAtlas(mine);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);

    // Not a sprite, or a sprite of another texture.
    logs.clear();
    // A sprite made without a picture has a texture other than the sheet's, which makes it foreign
    // to the batch.
    Texture2D* white = Sprite::create()->getTexture();
    batch->addChild(Node::create());
    batch->addChild(Sprite::createWithTexture(white));
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(logs.count(), 2u);
    // The rule holds deeper down too: a sprite inside a batch takes no plain node as a child,
    // since that has no quad to put in the atlas.
    Sprite* batched = sprite();
    batch->addChild(batched);
    batched->addChild(Node::create());
    EXPECT_EQ(batched->getChildrenCount(), 0);

    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
}

// Parents own their children, so a root placed below itself would close a ring of references that
// nothing frees. Each case tries one way of closing it and must leave the tree as it was.
TEST_F(SpriteBatchNodeTest, ASpriteAboveTheBatchIsRefusedByEveryWayIn) {
    struct Case {
        const char* name;
        std::function<void(Sprite* root, SpriteBatchNode* batch, Sprite* batched, Sprite* leaf)> add;
    };
    const std::vector<Case> cases = {
        {"the batch's tag form",
         [](Sprite* root, SpriteBatchNode* batch, Sprite*, Sprite*) { batch->addChild(root, 0, 1); }},
        {"the batch's name form",
         [](Sprite* root, SpriteBatchNode* batch, Sprite*, Sprite*) { batch->addChild(root, 0, "again"); }},
        {"a batched sprite",
         [](Sprite* root, SpriteBatchNode*, Sprite* batched, Sprite*) { batched->addChild(root); }},
        {"the tile layers' way", [](Sprite* root, SpriteBatchNode* batch, Sprite*,
                                    Sprite*) { batch->addSpriteWithoutQuad(root, 0, 0); }},
        {"a sprite outside the batch",
         [](Sprite* root, SpriteBatchNode*, Sprite*, Sprite* leaf) { leaf->addChild(root); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // root -> batch -> batched, and root -> mid -> leaf; every node reports its end.
        std::vector<int> destroyed;
        Sprite* root = sprite();
        root->retain();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        Sprite* batched = sprite();
        Sprite* mid = sprite();
        Sprite* leaf = sprite();
        root->addChild(batch);
        batch->addChild(batched);
        root->addChild(mid);
        mid->addChild(leaf);
        int tag = 0;
        // Each node owns a probe that records its number when destroyed, which happens when the
        // node goes. The element type is spelled out because the list mixes sprites with a batch.
        for (Node* node : std::vector<Node*>{root, batch, batched, mid, leaf})
            node->setUserObject(test::Probe::create(&destroyed, tag++));

        LogCapture logs;
        c.add(root, batch, batched, leaf);
        // Fatal on failure, because with the root inside its own tree the release below could not
        // free the nodes.
        ASSERT_EQ(root->getParent(), nullptr) << "the root was taken in";
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(batch->getChildrenCount(), 1);
        EXPECT_EQ(batched->getChildrenCount(), 0);
        EXPECT_EQ(leaf->getChildrenCount(), 0);
        EXPECT_EQ(batch->getDescendants(), std::vector<Sprite*>{batched});
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
        EXPECT_EQ(root->getBatchNode(), nullptr);

        // The test's reference goes first, then the pool drops those left from creation. The root
        // then takes its subtree along, so five records mean that no ring was left. Clearing the
        // pool here also ends the nodes while the list they report to still exists.
        root->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(destroyed.size(), 5u) << "every node freed";
    }
}

TEST_F(SpriteBatchNodeTest, GrowthStopsAtTheSixteenBitLimit) {
    LogCapture logs;
    // A third more than 12300 is about 16400, past the 65536 / 4 = 16384 quads of four vertices
    // that sixteen-bit indices can reach. The growth is therefore cut to the limit, and still
    // counts as a success.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 12300);
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->increaseAtlasCapacity());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::kMaxCapacity);
    logs.clear();
    EXPECT_FALSE(batch->increaseAtlasCapacity());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), TextureAtlas::kMaxCapacity);
    EXPECT_EQ(logs.count(), 1u);

    // A full atlas at the limit takes no further sprite.
    batch->getTextureAtlas()->addToTotalQuads(TextureAtlas::kMaxCapacity);
    // The quad count was raised by hand, which makes the atlas full without creating thousands of
    // sprites.
    logs.clear();
    Sprite* extra = sprite();
    batch->addChild(extra);
    // The refusal has to be complete: a sprite that kept a parent or a batch without a quad would
    // later write to a place it does not own.
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_GE(logs.count(), 1u);
}

TEST_F(SpriteBatchNodeTest, TileLayerOperations) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite();
    Sprite* b = sprite();
    batch->addSpriteWithoutQuad(a, 4, 1);
    batch->addSpriteWithoutQuad(b, 2, 2);
    // No quads: the node's own add ran, not the batch's.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(batch->getChildrenCount(), 2);
    // The first number given becomes the atlas index, and descendants are kept sorted by it: 2
    // comes before 4, although that sprite was added second.
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, a}));
    EXPECT_EQ(a->getAtlasIndex(), 4);

    Sprite* tile = sprite(Rect(16, 0, 16, 16));
    tile->retain();
    // The sprite only lends its quad: it is tied to the batch but does not become a child.
    batch->insertQuadFromSprite(tile, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(tile->getBatchNode(), batch);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.texCoords.u, 32.0f / 64);
    // As the sprite is no child, removing children would never undo this tie, so it is cut by hand
    // before the sprite is released.
    tile->setBatchNode(nullptr);
    tile->release();
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

}  // namespace
