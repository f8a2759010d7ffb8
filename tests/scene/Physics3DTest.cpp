/*
 * Tests the 3D physics world through the scene that owns it: falling and resting, the sync between
 * nodes and bodies, collision callbacks and debug lines. The fixture puts a ground plane into a
 * fresh scene, and addBox ties a body to a node through a component. Most tests then call step,
 * which drives the scene directly in fixed time steps, and read the result from the node or the
 * body. One test goes through the director's main loop instead, and the last draws the debug lines
 * and reads the pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ember/core/Scheduler.h"
#include "ember/scene/Node.h"
#include "ember/scene/Physics3DComponent.h"
#include "ember/scene/Physics3DDebugDrawer.h"
#include "ember/scene/Physics3DObject.h"
#include "ember/scene/Physics3DWorld.h"
#include "ember/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

// Sixty steps make one simulated second.
constexpr float kStep = 1.0f / 60;

// A world with a ground plane at y = 0 in a scene of its own.
class Physics3DTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        scene = Scene::create();
        // Holds the scene from here until TearDown releases it.
        scene->retain();
        world = Physics3DWorld::create();
        scene->setPhysics3DWorld(world);
        // The plane's normal points up and its offset is 0. Mass 0 makes the body static, so it
        // holds the boxes without falling itself.
        ground = Physics3DObject::createRigidBody(Physics3DShape::plane(Vec3(0, 1, 0), 0), 0);
        world->addObject(ground);
    }
    void TearDown() override {
        scene->release();
        DirectorFixture::TearDown();
    }

    // A unit box of mass 1 on a node of the scene at the height.
    Node* addBox(float height, Physics3DObject** body = nullptr) {
        // The shape takes half extents: 0.5 each way gives a cube of side 1, whose centre rests at
        // y = 0.5.
        Physics3DObject* box = Physics3DObject::createRigidBody(Physics3DShape::box(Vec3(0.5f, 0.5f, 0.5f)), 1);
        world->addObject(box);
        Node* node = Node::create();
        // The height is given to the node, not the body; the scene's step carries it over to the
        // body.
        node->setPosition3D(Vec3(0, height, 0));
        node->addComponent(Physics3DComponent::create(box));
        scene->addChild(node);
        if (body) *body = box;
        return node;
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) scene->stepPhysicsAndNavigation(kStep);
    }

    Scene* scene = nullptr;
    Physics3DWorld* world = nullptr;
    Physics3DObject* ground = nullptr;
};

TEST_F(Physics3DTest, ABoxFallsOntoThePlaneAndComesToRest) {
    Physics3DObject* box = nullptr;
    Node* node = addBox(5.0f, &box);
    // Entry i is the height after i + 1 steps, so entry 59 is the height after one second.
    std::vector<float> heights;
    for (int i = 0; i < 180; ++i) {
        step(1);
        heights.push_back(node->getPosition3D().y);
    }
    // Falling: a second in, it has dropped by about g / 2.
    EXPECT_NEAR(heights[59], 5.0f - 9.8f / 2, 0.3f);
    EXPECT_LT(heights[30], heights[10]);
    // Resting on its face, half its height above the ground.
    EXPECT_NEAR(node->getPosition3D().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->getLinearVelocity().length(), 0.0f, 0.05f);
}

TEST_F(Physics3DTest, TheDirectorsFrameStepsTheRunningScenesWorld) {
    attachView(800, 480, 800, 480);
    Node* node = addBox(5.0f);
    director->runWithScene(scene);
    for (int i = 0; i < 30; ++i) {
        // The clock moves before each main loop, so that the frame has time to simulate. Thirty
        // frames are half a second, a drop of about 9.8 * 0.25 / 2 = 1.2, well past the 0.5 asked
        // for.
        clock->advance(kStep);
        director->mainLoop();
    }
    EXPECT_LT(node->getPosition3D().y, 4.5f);
}

TEST_F(Physics3DTest, ScaledNodesPlaceTheirBodyWithoutScaleAndKeepTheirOwn) {
    Physics3DObject* box = nullptr;
    Node* node = addBox(5.0f, &box);
    node->setScale(2.0f);
    step(1);
    const Mat4 placed = box->getWorldTransform();
    for (int column = 0; column < 3; ++column) {
        // The matrix is stored by columns, four floats each, and the first three columns are the
        // axes. The length of an axis is its scale, which must be 1 for the body although the node
        // has 2.
        const float* v = placed.m + column * 4;
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-5f) << column;
    }
    step(30);
    EXPECT_LT(node->getPosition3D().y, 5.0f);
    // Writing the body's movement back to the node must not overwrite the node's own scale.
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
}

TEST_F(Physics3DTest, AZeroScaleNodeIsLeftOutOfTheSync) {
    Physics3DObject* box = nullptr;
    Node* node = addBox(5.0f, &box);
    // A scale of 0 cannot be divided out of the node's matrix. Trying to would give infinities or
    // NaN, which the finite checks below would catch.
    node->setScale(0.0f);
    step(10);
    const Mat4 placed = box->getWorldTransform();
    for (float value : placed.m) EXPECT_TRUE(std::isfinite(value));
    const Vec3 position = node->getPosition3D();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    // The body falls on its own.
    EXPECT_LT(placed.m[13], 5.0f);
}

TEST_F(Physics3DTest, CallbacksHearEveryContactAfterTheManifoldsAreRead) {
    Physics3DObject* box = nullptr;
    // The box starts with its underside 0.1 above the ground and needs about nine steps to land,
    // so twenty are enough.
    addBox(0.6f, &box);
    std::vector<Physics3DCollision> heard;
    box->setCollisionCallback([&](const Physics3DCollision& collision) { heard.push_back(collision); });
    step(20);
    ASSERT_FALSE(heard.empty());
    const Physics3DCollision& first = heard.front();
    // The order of the two objects in a collision is not fixed, so both are accepted.
    EXPECT_TRUE((first.objectA == box && first.objectB == ground) || (first.objectA == ground && first.objectB == box));
    ASSERT_FALSE(first.contactPoints.empty());
    for (const Physics3DContactPoint& point : first.contactPoints) {
        // The normal's sign depends on which object is B, hence the absolute value.
        EXPECT_NEAR(std::fabs(point.worldNormalOnB.y), 1.0f, 1e-3f);
        EXPECT_NEAR(point.worldPositionOnB.y, 0.0f, 0.05f);
    }
}

TEST_F(Physics3DTest, ACallbackMayRemoveObjectsAndAddNewOnes) {
    Physics3DObject* box = nullptr;
    addBox(0.6f, &box);
    Physics3DObject* other = nullptr;
    addBox(0.6f, &other);
    int calls = 0;
    // Each call empties the world of the three first objects and adds one sphere. A second call
    // finds them already gone, so the world ends with as many objects as there were calls.
    const auto removeBoth = [&](const Physics3DCollision&) {
        ++calls;
        world->removeObject(box);
        world->removeObject(other);
        world->removeObject(ground);
        world->addObject(Physics3DObject::createRigidBody(Physics3DShape::sphere(1), 1));
    };
    box->setCollisionCallback(removeBoth);
    other->setCollisionCallback(removeBoth);
    // Both boxes start in the same place, so they touch long before either reaches the ground.
    step(5);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(world->getObjects().size(), static_cast<size_t>(calls));
}

TEST_F(Physics3DTest, AColliderReportsWhatPassesThroughIt) {
    // Without the ground, nothing but the sensor lies in the box's way.
    world->removeObject(ground);
    Physics3DObject* sensor = Physics3DObject::createCollider(Physics3DShape::box(Vec3(2, 0.5f, 2)));
    world->addObject(sensor);
    int overlaps = 0;
    sensor->setCollisionCallback([&](const Physics3DCollision&) { ++overlaps; });
    Node* node = addBox(3.0f);
    // A free fall of 1.5 seconds covers about 11 units, so from 3 the box ends far below -1 unless
    // the sensor holds it up.
    step(90);
    EXPECT_GT(overlaps, 0);
    EXPECT_LT(node->getPosition3D().y, -1.0f);  // it pushed nothing
}

TEST_F(Physics3DTest, WithoutAWorldTheStepDoesNothing) {
    Physics3DObject* box = nullptr;
    Node* node = addBox(5.0f, &box);
    // The component stays on the node, so the step must cope with a body whose scene has no world.
    scene->setPhysics3DWorld(nullptr);
    step(10);
    EXPECT_FLOAT_EQ(node->getPosition3D().y, 5.0f);
}

TEST_F(Physics3DTest, DebugDrawingCollectsTheWorldsLines) {
    addBox(3.0f);
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnable(true);
    ASSERT_TRUE(world->isDebugDrawEnabled());
    // The lines are collected without a renderer. Each edge takes two vertices, so twelve edges
    // give the 24 asked for.
    world->debugDraw(nullptr);
    // A box's wireframe is twelve edges.
    EXPECT_GE(world->getDebugDrawer()->getVertexCount(), 24u);
    // Switching off drops the drawer, so a pointer to it must not be kept beyond this call.
    world->setDebugDrawEnable(false);
    EXPECT_EQ(world->getDebugDrawer(), nullptr);
}

class Physics3DGLTest : public SceneGLTest {};

TEST_F(Physics3DGLTest, DebugLinesAreDrawnThroughTheDefaultCamera) {
    Scene* scene = runScene();
    // No gravity, and the box below has mass 0, so it stays at the centre of the picture.
    Physics3DWorld* world = Physics3DWorld::create(Vec3());
    scene->setPhysics3DWorld(world);
    Mat4 at;
    Mat4::createTranslation(kGLTestSize / 2.0f, kGLTestSize / 2.0f, 0, &at);
    // Half extents of 16 make a box 32 units wide.
    world->addObject(Physics3DObject::createRigidBody(Physics3DShape::box(Vec3(16, 16, 16)), 0, at));
    world->setDebugDrawEnable(true);

    renderScene(scene);
    savePNG("physics_debug_box");
    int lit = 0;
    // Counts the pixels with at least one colour channel that is not zero.
    for (const Color4B& pixel : readPixels()) lit += (pixel.r | pixel.g | pixel.b) != 0;
    EXPECT_GT(lit, 50);
    // The centre of the box is empty: only its edges are drawn.
    EXPECT_EQ(pixelAt(kGLTestSize / 2, kGLTestSize / 2), Color4B(0, 0, 0, 0));
    // The lines must go out as one batch that holds exactly the vertices the drawer collected.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(),
              static_cast<ssize_t>(world->getDebugDrawer()->getVertexCount()));
}

}  // namespace
}  // namespace ember::test
