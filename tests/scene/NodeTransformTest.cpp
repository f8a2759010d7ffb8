/*
 * Checks how a node turns position, anchor, scale, rotation and skew into a matrix, when it
 * rebuilds its cached matrices, and what visit hands down to the children. Most tests map a point
 * through the matrix and compare it, within a tolerance, with a result worked out by hand. Setters
 * mark the cached matrix when a value really changes, and a later getter or visit works from that
 * mark; visit also passes the marks on as flag bits. The visits get a null renderer, and small
 * node classes override draw to record what they receive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/scene/Node.h"
#include "tests/scene/SceneTestSupport.h"

using namespace ember;
using ember::test::transformPoint;
using ember::test::vecNear;

namespace {

// Records the flags and transform each draw receives.
class FlagNode : public Node {
public:
    static FlagNode* create() {
        auto* node = new (std::nothrow) FlagNode();
        node->autorelease();
        return node;
    }
    // Adds one entry for each visit that draws the node, so the last entry belongs to the latest
    // visit. The renderer is not touched, which is why the tests can pass null.
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        drawnFlags.push_back(flags);
        lastTransform = transform;
    }
    std::vector<uint32_t> drawnFlags;
    Mat4 lastTransform;
};

class NodeTransformTest : public testing::Test {
protected:
    // The director is not reset here, so a test that changes its matrix stack has to undo that
    // itself.
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(NodeTransformTest, AnchorScaleAndRotationPlaceTheAnchorAtThePosition) {
    Node* node = Node::create();
    node->setContentSize(Size(4, 2));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(10, 20);
    node->setScale(2, 3);
    node->setRotation(90);  // clockwise
    const Mat4& m = node->getNodeToParentTransform();
    // Local (x, y) -> position + clockwise quarter turn of the scaled offset from the anchor (2, 1).
    EXPECT_TRUE(vecNear(transformPoint(m, 2, 1), Vec3(10, 20, 0)));
    // The offset (-2, -1) from the anchor scales to (-4, -3). A clockwise quarter turn takes (x,
    // y) to (y, -x), here (-3, 4), and adding (10, 20) gives (7, 24). Turning before scaling would
    // give another point.
    EXPECT_TRUE(vecNear(transformPoint(m, 0, 0), Vec3(7, 24, 0)));
    EXPECT_TRUE(vecNear(transformPoint(m, 4, 2), Vec3(13, 16, 0)));
    // Half of the content size (4, 2): the scale plays no part in the anchor's local point.
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(2, 1));
}

TEST_F(NodeTransformTest, IgnoringTheAnchorPutsTheLowerLeftCornerAtThePosition) {
    Node* node = Node::create();
    node->setContentSize(Size(8, 6));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(3, 5);
    node->setIgnoreAnchorPointForPosition(true);
    EXPECT_TRUE(vecNear(transformPoint(node->getNodeToParentTransform(), 0, 0), Vec3(3, 5, 0)));
    node->setIgnoreAnchorPointForPosition(false);
    // The anchor was kept while it was ignored, so its local point (4, 3), half of (8, 6), is back
    // on the position.
    EXPECT_TRUE(vecNear(transformPoint(node->getNodeToParentTransform(), 4, 3), Vec3(3, 5, 0)));
}

TEST_F(NodeTransformTest, SkewShearsAboutTheUnscaledAnchor) {
    struct Case {
        float skewX, skewY;
        Vec2 anchor;
        Vec3 local, expected;
    };
    const float t30 = std::tan(30 * 0.017453292f);
    // Skew X moves a point sideways by its height above the anchor times the tangent of the angle;
    // skew Y moves it up by its distance to the right. At 45 degrees about the corner, (0, 1)
    // becomes (1, 1), and the position adds (100, 200).
    const Case cases[] = {
        {45, 0, Vec2(0, 0), Vec3(0, 1, 0), Vec3(101, 201, 0)},
        {0, 45, Vec2(0, 0), Vec3(1, 0, 0), Vec3(101, 201, 0)},
        // The anchor (5, 5) stays on the position; one point above it shears by tan 30.
        {30, 0, Vec2(0.5f, 0.5f), Vec3(5, 5, 0), Vec3(100, 200, 0)},
        {30, 0, Vec2(0.5f, 0.5f), Vec3(5, 6, 0), Vec3(100 + t30, 201, 0)},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setContentSize(Size(10, 10));
        node->setAnchorPoint(c.anchor);
        node->setPosition(100, 200);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        EXPECT_TRUE(
            vecNear(transformPoint(node->getNodeToParentTransform(), c.local.x, c.local.y), c.expected))
            << "skew " << c.skewX << ", " << c.skewY;
    }
}

TEST_F(NodeTransformTest, SkewedRotationTurnsEachAxisByItsOwnAngle) {
    Node* node = Node::create();
    node->setRotationSkewX(30);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 0);
    // The quaternion carries no z term: the transform applies the two z angles itself.
    const Quaternion q = node->getRotationQuat();
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.w, 1);
    const Mat4& m = node->getNodeToParentTransform();
    // The X angle turns the y axis alone: (1, 0) stays, while (0, 1) goes to (sin 30, cos 30), or
    // about (0.5, 0.87).
    EXPECT_TRUE(vecNear(transformPoint(m, 1, 0), Vec3(1, 0, 0)));
    EXPECT_TRUE(vecNear(transformPoint(m, 0, 1), Vec3(0.5f, std::sqrt(3.0f) / 2, 0)));

    // Equal angles are a plain (clockwise) rotation carried by the quaternion.
    node->setRotationSkewY(30);
    // A quaternion holds the sine of half the angle, and clockwise counts as negative about z, so
    // 30 degrees appear as -15.
    EXPECT_NEAR(node->getRotationQuat().z, std::sin(-15 * 0.017453292f), 1e-6);
    EXPECT_TRUE(
        vecNear(transformPoint(node->getNodeToParentTransform(), 1, 0), Vec3(std::sqrt(3.0f) / 2, -0.5f, 0)));
}

TEST_F(NodeTransformTest, RotationAliasesAndThe3DAnglesRoundTripThroughTheQuaternion) {
    Node* node = Node::create();
    node->setRotationX(12);
    node->setRotationY(34);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 12);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 34);
    EXPECT_FLOAT_EQ(node->getRotation3D().x, 0);  // the aliases leave the 3-D angles alone

    // Unlike the aliases, this sets the three angles that go into the quaternion.
    node->setRotation3D(Vec3(10, 20, 30));
    Node* copy = Node::create();
    copy->setRotationQuat(node->getRotationQuat());
    // The copy got nothing but the quaternion, so the angles have to be worked back out of it; the
    // tolerance is wider for that reason.
    EXPECT_TRUE(vecNear(copy->getRotation3D(), Vec3(10, 20, 30), 1e-3f));
    // One quaternion carries a single z angle, so the two skew angles come out equal.
    EXPECT_FLOAT_EQ(copy->getRotationSkewX(), copy->getRotationSkewY());
    const Mat4& a = node->getNodeToParentTransform();
    const Mat4& b = copy->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5) << i;
}

TEST_F(NodeTransformTest, AdditionalTransformMultipliesOnTheRight) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    node->setScale(2);
    Mat4 extra;
    Mat4::createTranslation(5, 0, 0, &extra);
    node->setAdditionalTransform(&extra);
    // The extra matrix acts on the local point first: 1 + 5 = 6, scaled to 12, moved to 22.
    // Multiplied on the left, it would give 1 × 2 + 10 + 5 = 17.
    EXPECT_TRUE(vecNear(transformPoint(node->getNodeToParentTransform(), 1, 0), Vec3(22, 0, 0)));
    node->setAdditionalTransform(nullptr);
    // Null takes the extra matrix away again: 1 × 2 + 10 = 12.
    EXPECT_TRUE(vecNear(transformPoint(node->getNodeToParentTransform(), 1, 0), Vec3(12, 0, 0)));
}

TEST_F(NodeTransformTest, SettersCompareBeforeMarkingTheTransform) {
    Node* node = Node::create();
    node->setScale(2);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2);
    node->setScale(3, 4);
    // The form with one value sets z too, and the form with two leaves it.
    EXPECT_FLOAT_EQ(node->getScaleZ(), 2);

    // Override the cache: only a real change recomputes it.
    Mat4 marker;
    marker.m[12] = 999;
    // This is a real change, so it comes before the override; after it, the rebuild would wipe out
    // the marker.
    node->setAnchorPoint(Vec2(0.25f, 0.25f));
    node->setNodeToParentTransform(marker);
    node->setAnchorPoint(Vec2(0.25f + 1e-8f, 0.25f));
    // A height of 1e-8 is not the same float as the 0 before it, so the comparison has to allow a
    // small tolerance.
    node->setContentSize(Size(0, 1e-8f));
    node->setScale(3, 4);
    node->setPosition(0, 0);
    node->setRotation(0);
    node->setVisible(true);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 999);
    node->setPositionX(1);
    // The whole matrix is rebuilt, so the marker gives way to the new x. The anchor adds nothing,
    // as the content size is practically zero.
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 1);
}

TEST_F(NodeTransformTest, InverseIsComputedLazilyAndFollowsEveryChange) {
    Node* node = Node::create();
    node->setPosition(4, 8);
    EXPECT_TRUE(vecNear(transformPoint(node->getParentToNodeTransform(), 4, 8), Vec3(0, 0, 0)));
    node->setPosition(1, 1);
    // A stale inverse from the position (4, 8) would give (-3, -7) here.
    EXPECT_TRUE(vecNear(transformPoint(node->getParentToNodeTransform(), 1, 1), Vec3(0, 0, 0)));

    // A matrix set directly replaces the inverse's source as well.
    Mat4 m;
    Mat4::createTranslation(-3, 0, 0, &m);
    node->setNodeToParentTransform(m);
    EXPECT_TRUE(vecNear(transformPoint(node->getParentToNodeTransform(), -3, 0), Vec3(0, 0, 0)));

    // A singular matrix is left uninverted.
    node->setScale(0);
    const Mat4& singular = node->getParentToNodeTransform();
    // The inverse held before had 1 in this place, so the 0 shows that the result follows the
    // scale of zero and is not the old one.
    EXPECT_FLOAT_EQ(singular.m[0], 0);
}

TEST_F(NodeTransformTest, ChainsToAncestorsAndTheWorld) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(100, 0);
    middle->setScale(2);
    leaf->setPosition(1, 1);

    // The leaf's origin (1, 1) doubles to (2, 2) in the middle node, and the root moves it to
    // (102, 2).
    EXPECT_TRUE(vecNear(transformPoint(leaf->getNodeToWorldTransform(), 0, 0), Vec3(102, 2, 0)));
    // The chain stops below the given ancestor, so the root's own move by 100 is left out.
    EXPECT_TRUE(vecNear(transformPoint(leaf->getNodeToParentTransform(root), 0, 0), Vec3(2, 2, 0)));
    EXPECT_TRUE(vecNear(transformPoint(leaf->getWorldToNodeTransform(), 102, 2), Vec3(0, 0, 0)));
    const AffineTransform world = leaf->getNodeToWorldAffineTransform();
    EXPECT_FLOAT_EQ(world.tx, 102);
    EXPECT_FLOAT_EQ(world.a, 2);
    const AffineTransform toRoot = leaf->getNodeToParentAffineTransform(root);
    EXPECT_FLOAT_EQ(toRoot.tx, 2);
    const Vec2 back = applyAffineTransformToPoint(Vec2(102, 2), leaf->getWorldToNodeAffineTransform());
    EXPECT_NEAR(back.x, 0, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);

    leaf->setContentSize(Size(10, 5));
    leaf->setRotation(90);
    const Rect box = leaf->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 1);
    // The clockwise turn about the lower left corner takes the 10 × 5 area to x from 0 to 5 and y
    // from -10 to 0. The position (1, 1) then puts the corner at (1, -9). The box is in the
    // parent's space, so the middle node's scale does not count.
    EXPECT_FLOAT_EQ(box.origin.y, -9);
    EXPECT_FLOAT_EQ(box.size.width, 5);
    EXPECT_FLOAT_EQ(box.size.height, 10);
}

TEST_F(NodeTransformTest, VisitPassesTransformAndContentSizeChangesDown) {
    FlagNode* root = FlagNode::create();
    FlagNode* child = FlagNode::create();
    root->addChild(child);
    const Mat4 identity;
    root->visit(nullptr, identity, 0);
    // Fresh nodes have both marks set.
    EXPECT_EQ(child->drawnFlags.back(), 3u);

    root->visit(nullptr, identity, 0);
    // The first visit used up the marks, and nothing has changed since.
    EXPECT_EQ(root->drawnFlags.back(), 0u);
    EXPECT_EQ(child->drawnFlags.back(), 0u);

    root->setPosition(5, 0);
    root->visit(nullptr, identity, 0);
    EXPECT_EQ(root->drawnFlags.back(), 1u);
    // The child did not change, but its place on screen depends on the root, so it receives the
    // transform bit too.
    EXPECT_EQ(child->drawnFlags.back(), 1u);
    EXPECT_FLOAT_EQ(child->lastTransform.m[12], 5);

    root->setContentSize(Size(10, 10));
    root->visit(nullptr, identity, 0);
    EXPECT_EQ(child->drawnFlags.back(), 3u);  // the setter marks the transform too

    // Other bits pass through.
    root->visit(nullptr, identity, 8);
    // Exactly 8: no mark is set on either node, and the incoming bit reaches the child unchanged.
    EXPECT_EQ(child->drawnFlags.back(), 8u);
}

TEST_F(NodeTransformTest, ModelViewIsRecomputedOnlyWhenMarked) {
    FlagNode* node = FlagNode::create();
    node->setPosition(1, 2);
    Mat4 parent;
    parent.m[12] = 10;
    node->visit(nullptr, parent, 0);
    // The parent's 10 plus the node's own 1.
    EXPECT_FLOAT_EQ(node->getModelViewTransform().m[12], 11);

    // Nothing changed and no flag from above: the cached model-view stays, whatever the parent passes.
    Mat4 moved;
    moved.m[12] = 50;
    node->visit(nullptr, moved, 0);
    EXPECT_FLOAT_EQ(node->getModelViewTransform().m[12], 11);
    // A caller that moves the parent transform has to pass this flag, or the node keeps its old
    // place. With it the sum is 50 + 1.
    node->visit(nullptr, moved, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_FLOAT_EQ(node->getModelViewTransform().m[12], 51);
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsContentSize) {
    Node* parent = Node::create();
    Node* child = Node::create();
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    // Without a parent the position stays.
    child->visit(nullptr, Mat4(), 0);
    EXPECT_EQ(child->getPosition(), Vec2(0, 0));

    parent->setContentSize(Size(100, 40));
    parent->addChild(child);
    parent->visit(nullptr, Mat4(), 0);
    // Each part is a share of the parent's size: 0.5 × 100 = 50 and 0.25 × 40 = 10.
    EXPECT_EQ(child->getPosition(), Vec2(50, 10));
    parent->setContentSize(Size(200, 40));
    parent->visit(nullptr, Mat4(), 0);
    // The child was not touched; the parent's new width alone moves it on the next visit.
    EXPECT_EQ(child->getPosition(), Vec2(100, 10));

    // A plain position ends it.
    child->setPosition(7, 7);
    parent->setContentSize(Size(300, 300));
    parent->visit(nullptr, Mat4(), 0);
    // If the normalized position were still in force, the 300 × 300 parent would put the child at
    // (150, 75).
    EXPECT_EQ(child->getPosition(), Vec2(7, 7));
}

TEST_F(NodeTransformTest, NegativeZChildrenDrawBeforeTheParentAndHiddenSubtreesNotAtAll) {
    std::vector<std::string> order;
    // These nodes live until TearDown clears the pool, after the list they point to is gone. They
    // use it only in draw, so they must not be visited once the test body ends.
    class OrderNode : public Node {
    public:
        OrderNode(std::vector<std::string>* order, const char* name) : _order(order) { setName(name); }
        void draw(Renderer*, const Mat4&, uint32_t) override { _order->push_back(getName()); }
        std::vector<std::string>* _order;
    };
    auto make = [&](const char* name) {
        auto* node = new OrderNode(&order, name);
        node->autorelease();
        return node;
    };
    Node* parent = make("parent");
    parent->addChild(make("zero"), 0);
    parent->addChild(make("minus"), -1);
    Node* hidden = make("hidden");
    // This node is itself visible, so its absence from the list shows that the visit stops at the
    // hidden parent.
    hidden->addChild(make("under-hidden"));
    hidden->setVisible(false);
    parent->addChild(hidden, 1);
    parent->visit(nullptr, Mat4(), 0);
    // The child at -1 was added after the one at 0 and still draws first, ahead of the parent as
    // well.
    EXPECT_EQ(order, (std::vector<std::string>{"minus", "parent", "zero"}));
}

TEST_F(NodeTransformTest, VisitLeavesTheModelViewStackAsItFoundIt) {
    Director* director = Director::getInstance();
    Mat4 top;
    top.m[13] = 3;
    // The push keeps the entry that was on top, so loading a matrix replaces just the new one; the
    // pop at the end restores the stack for later tests.
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, top);
    Node* root = Node::create();
    root->addChild(Node::create());
    root->setPosition(9, 9);
    root->visit();
    // The form without arguments takes the parent transform from the top of the director's stack:
    // 3 + 9 = 12.
    EXPECT_FLOAT_EQ(root->getModelViewTransform().m[13], 12);
    EXPECT_FLOAT_EQ(director->getMatrix(Director::MatrixStackType::MODELVIEW).m[13], 3);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

}  // namespace
