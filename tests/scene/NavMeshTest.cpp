/*
 * Checks a navigation mesh by its effects on the scene. A test puts nodes with agents or obstacles
 * on a flat 16 x 16 ground, advances the scene in fixed steps, then reads the node transforms and
 * the Detour crowd and tile cache behind the mesh. An obstacle or agent needs its node first and
 * the mesh second, and what was asked for shows after stepping. The debug drawing is tested twice:
 * its recorded primitives alone, without a window, and then the batches and pixels a rendered
 * scene gets from them.
 */
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ember/scene/Camera.h"
#include "ember/scene/NavMesh.h"
#include "ember/scene/NavMeshAgent.h"
#include "ember/scene/NavMeshDebugDraw.h"
#include "ember/scene/NavMeshObstacle.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "tests/scene/NavMeshTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

constexpr float kStep = 1.0f / 60;
// Leaves out y, so the height at which an agent rides over the ground does not count as distance.
float groundDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavMeshTest : public DirectorFixture {
protected:
    // The scene is retained before the assertion: TearDown runs even after a failed SetUp, and its
    // release needs a matching retain.
    void SetUp() override {
        DirectorFixture::SetUp();
        scene = Scene::create();
        scene->retain();
        mesh = FlatNavMesh::make();
        ASSERT_NE(mesh, nullptr);
        scene->setNavMesh(mesh);
    }
    void TearDown() override {
        scene->release();
        DirectorFixture::TearDown();
    }

    Node* addNode(const Vec3& position) {
        Node* node = Node::create();
        node->setPosition3D(position);
        scene->addChild(node);
        return node;
    }

    // The order matters: the mesh refuses an agent that has no node, so the component is attached
    // to a placed node before it is handed to the mesh.
    NavMeshAgent* addAgent(const Vec3& position, const NavMeshAgent::Parameters& parameters = {}) {
        NavMeshAgent* agent = NavMeshAgent::create(parameters);
        addNode(position)->addComponent(agent);
        EXPECT_TRUE(mesh->addAgent(agent));
        return agent;
    }

    // Sixty frames make one second of simulated time, whatever the real speed of the test.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) scene->stepPhysicsAndNavigation(kStep);
    }

    Scene* scene = nullptr;
    NavMesh* mesh = nullptr;
};

TEST_F(NavMeshTest, AnAgentWalksAcrossTheTilesAroundAnObstacle) {
    // Halfway along the diagonal from start to goal, and also the corner where the four 8 x 8
    // tiles meet, so the detour has to cross tile borders.
    const Vec3 centre(8, 0, 8);
    Node* pillar = addNode(centre);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.5f, 2.0f);
    pillar->addComponent(obstacle);
    ASSERT_TRUE(mesh->addObstacle(obstacle));
    step(2);  // the tile cache carves the obstacle in

    NavMeshAgent* agent = addAgent(Vec3(2, 0, 2));
    Node* walker = agent->getOwner();
    const Vec3 goal(14, 0, 14);
    std::vector<float> sinceMove;
    agent->move(goal, [&](NavMeshAgent*, float t) { sinceMove.push_back(t); });

    float closest = 1e9f;
    // Gives up after 900 frames, 15 simulated seconds, so an agent that gets stuck fails the
    // checks below instead of hanging the test.
    for (int i = 0; i < 900 && groundDistance(walker->getPosition3D(), goal) > 0.2f; ++i) {
        step(1);
        closest = std::min(closest, groundDistance(walker->getPosition3D(), centre));
    }
    EXPECT_LT(groundDistance(walker->getPosition3D(), goal), 0.3f);
    // Coming within reach of the goal does not by itself end the walk.
    EXPECT_EQ(agent->getState(), NavMeshAgent::State::WALKING);
    // The straight line runs through the pillar; the agent went around it.
    EXPECT_GT(closest, 1.5f);
    ASSERT_GT(sinceMove.size(), 2u);
    // The second call reports one step, not two: the time of the first step is not in it.
    EXPECT_FLOAT_EQ(sinceMove[1], kStep);
}

TEST_F(NavMeshTest, WithoutAnObstacleTheAgentWalksStraight) {
    NavMeshAgent* agent = addAgent(Vec3(2, 0, 2));
    agent->move(Vec3(14, 0, 14));
    float farthest = 0;
    for (int i = 0; i < 600; ++i) {
        step(1);
        const Vec3 p = agent->getOwner()->getPosition3D();
        // On the diagonal x equals z. The sideways distance from it is this difference divided by
        // the square root of 2, so the 0.3 allowed below is about 0.21 off the line.
        farthest = std::max(farthest, std::fabs(p.x - p.z));
    }
    EXPECT_LT(groundDistance(agent->getOwner()->getPosition3D(), Vec3(14, 0, 14)), 0.3f);
    EXPECT_LT(farthest, 0.3f);
}

TEST_F(NavMeshTest, AgentsTurnOnlyWhenFasterThanTheThreshold) {
    NavMeshAgent::Parameters quick;
    // Lets one step reach the requested velocity: 1000 / 60 allows a change of about 16.7 per
    // step, far above the speeds used here.
    quick.maxAcceleration = 1000.0f;
    quick.updateFlags = 0;  // no avoidance or steering: the velocity is the one asked for
    NavMeshAgent* agent = addAgent(Vec3(8, 0, 8), quick);
    Node* node = agent->getOwner();
    dtCrowd* crowd = mesh->getCrowd();

    // 0.2 on both axes is a speed of about 0.28, which must not turn the node; the 0.5 requested
    // next must.
    const float slow[3] = {0.2f, 0.0f, 0.2f};
    crowd->requestMoveVelocity(agent->getId(), slow);
    step(1);
    EXPECT_NEAR(agent->getVelocity().x, 0.2f, 1e-3f);
    const Quaternion unturned = node->getRotationQuat();
    EXPECT_FLOAT_EQ(unturned.w, 1.0f);

    const float fast[3] = {0.5f, 0.0f, 0.0f};
    crowd->requestMoveVelocity(agent->getId(), fast);
    step(1);
    // From +z to +x: a quarter turn about +y.
    const Quaternion turned = node->getRotationQuat();
    // A quaternion holds half the angle, so 90 degrees gives the sine and cosine of 45, both about
    // 0.707. A turn towards -x would make y negative.
    EXPECT_NEAR(turned.y, std::sin(M_PI / 4), 1e-3);
    EXPECT_NEAR(turned.w, std::cos(M_PI / 4), 1e-3);

    // Straight along the reference axis: the dot of the two unit vectors is 1 (or a hair above).
    const float ahead[3] = {0.0f, 0.0f, 0.7f};
    crowd->requestMoveVelocity(agent->getId(), ahead);
    step(1);
    const Quaternion straight = node->getRotationQuat();
    // Were the angle taken with acos, a dot just above 1 would give NaN, and the rotation with it.
    EXPECT_TRUE(std::isfinite(straight.w));
    EXPECT_NEAR(straight.w, 1.0f, 1e-3f);
}

TEST_F(NavMeshTest, AnObstacleMovedOnTheGroundIsAddedAgainThere) {
    Node* pillar = addNode(Vec3(4, 0, 4));
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.0f, 2.0f);
    pillar->addComponent(obstacle);
    ASSERT_TRUE(mesh->addObstacle(obstacle));
    step(2);
    const unsigned int first = obstacle->getObstacleReference();

    step(1);
    EXPECT_EQ(obstacle->getObstacleReference(), first);  // unmoved: kept

    // From tile (0, 0) to tile (1, 1), as 10 / 8 and 12 / 8 both round down to 1: the old place
    // and the new one lie in different tiles.
    pillar->setPosition3D(Vec3(10, 0, 12));
    step(2);
    EXPECT_NE(obstacle->getObstacleReference(), first);
    const dtTileCacheObstacle* placed = mesh->getTileCache()->getObstacleByRef(obstacle->getObstacleReference());
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->cylinder.pos[0], 10.0f);
    EXPECT_FLOAT_EQ(placed->cylinder.pos[1], 0.0f);
    EXPECT_FLOAT_EQ(placed->cylinder.pos[2], 12.0f);
    // A Detour reference includes a salt that changes when the obstacle's slot is freed, so the
    // old one finds nothing even if the slot is used again.
    EXPECT_EQ(mesh->getTileCache()->getObstacleByRef(first), nullptr);
}

TEST_F(NavMeshTest, RefusesWhatItCannotPlace) {
    EXPECT_FALSE(mesh->addAgent(NavMeshAgent::create()));  // no node
    EXPECT_FALSE(mesh->addObstacle(NavMeshObstacle::create(1, 1)));
    // The same link every time: duplicates each take a place, so the limit is on the count.
    for (int i = 0; i < NavMesh::MAX_OFF_MESH_CONNECTIONS; ++i)
        ASSERT_TRUE(mesh->addOffMeshConnection(Vec3(1, 0, 1), Vec3(3, 0, 3), 0.5f, true));
    EXPECT_FALSE(mesh->addOffMeshConnection(Vec3(1, 0, 1), Vec3(3, 0, 3), 0.5f, true));

    dtTileCacheLayerHeader header{};
    header.width = 4;
    header.height = 4;
    header.tx = 99;  // outside the tile cache's table
    std::vector<unsigned char> cells(16, 0);
    EXPECT_FALSE(mesh->addTileLayer(header, nullptr, cells.data(), cells.data()));
}

TEST(NavMeshDebugDrawTest, PrimitivesKeepTheirKindMaskAndRange) {
    NavMeshDebugDraw draw;
    draw.vertex(0, 0, 0, 0xffffffff);  // no primitive open: dropped
    draw.depthMask(false);
    draw.begin(DU_DRAW_LINES, 2.0f);
    // Had this opened a primitive, the two vertices below would not belong to the lines.
    draw.begin(DU_DRAW_TRIS);  // ignored while open
    draw.vertex(1, 2, 3, duRGBA(255, 0, 0, 128));
    draw.vertex(4, 5, 6, duRGBA(0, 255, 0, 255));
    draw.end();
    // Comes after the lines are closed, so they keep the mask that was off while they were
    // recorded.
    draw.depthMask(true);
    draw.begin(DU_DRAW_QUADS);
    const float p[3] = {7, 8, 9};
    draw.vertex(p, duRGBA(0, 0, 255, 0));
    draw.end();

    ASSERT_EQ(draw.getPrimitives().size(), 2u);
    const NavMeshDebugDraw::Primitive& lines = draw.getPrimitives()[0];
    EXPECT_EQ(lines.type, static_cast<GLenum>(GL_LINES));
    EXPECT_FALSE(lines.depthMask);
    EXPECT_EQ(lines.start, 0);
    EXPECT_EQ(lines.count, 2);
    EXPECT_FLOAT_EQ(lines.size, 2.0f);
    const NavMeshDebugDraw::Primitive& quads = draw.getPrimitives()[1];
    EXPECT_EQ(quads.type, static_cast<GLenum>(GL_POINTS));
    EXPECT_TRUE(quads.depthMask);
    // Ranges index one shared vertex list: the lines take 0 and 1, so this one starts at 2. The
    // vertex dropped at the top takes no place.
    EXPECT_EQ(quads.start, 2);
    EXPECT_EQ(quads.count, 1);

    ASSERT_EQ(draw.getVertices().size(), 3u);
    EXPECT_EQ(draw.getVertices()[0].position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(draw.getVertices()[0].color.r, 1.0f);
    // Channels are bytes scaled to 0..1, so 128 becomes about 0.502.
    EXPECT_NEAR(draw.getVertices()[0].color.a, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(draw.getVertices()[2].color.b, 1.0f);

    draw.clear();
    EXPECT_TRUE(draw.getPrimitives().empty());
    EXPECT_TRUE(draw.getVertices().empty());
}

class NavMeshGLTest : public SceneGLTest {};

TEST_F(NavMeshGLTest, TheDebugViewDrawsThePolygonsThroughItsCamera) {
    Scene* scene = runScene();
    NavMesh* mesh = FlatNavMesh::make();
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);
    Camera* camera = scene->getDefaultCamera();
    camera->setPosition3D(Vec3(8, 20, 8));
    // Looking straight down, the usual +y up vector would be parallel to the view and give no
    // orientation, so -z is up.
    camera->lookAt(Vec3(8, 0, 8), Vec3(0, 0, -1));
    scene->setNavMeshDebugCamera(camera);

    renderScene(scene);
    // Also shows that nothing else in the scene draws, so the count below belongs to the debug
    // view alone.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);  // switched off

    mesh->setDebugDrawEnable(true);
    renderScene(scene);
    savePNG("navmesh_debug");
    const std::vector<NavMeshDebugDraw::Primitive>& primitives = mesh->getDebugDraw()->getPrimitives();
    ASSERT_FALSE(primitives.empty());
    // Primitives without vertices are recorded but make no batch, so they are left out of the
    // expected number.
    ssize_t drawn = 0;
    for (const auto& primitive : primitives) drawn += primitive.count > 0 ? 1 : 0;
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), drawn);
    // The polygons cover the middle of the view.
    const Color4B middle = pixelAt(kGLTestSize / 2, kGLTestSize / 2);
    // Any colour but black will do; the test does not depend on the shade.
    EXPECT_GT(middle.r + middle.g + middle.b, 0);
}

}  // namespace
}  // namespace ember::test
