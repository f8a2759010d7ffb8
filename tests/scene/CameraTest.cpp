/*
 * Checks how cameras map between world and window, in what order they draw, and what reaches the
 * pixels of the screen and of off-screen frame buffers. The matrix tests compare projected points
 * with hand-worked ones, under the perspective or orthographic projection that the fixture gives
 * the director. The drawing tests issue real GL calls and read pixels back, so their results
 * depend on the frame buffer bound at that moment and on GL state left by earlier calls. The depth
 * brush tests therefore put the depth state back when they end.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/RenderTarget.h"
#include "ember/renderer/RenderTargetDepthStencil.h"
#include "ember/renderer/RenderTargetRenderBuffer.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/Camera.h"
#include "ember/scene/CameraBackgroundDepthBrush.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;
using ember::test::kGLTestSize;
using ember::test::vecNear;

namespace {

// The tests also write the middle and the far edge as the literals 32 and 64, so a different test
// size means changing those numbers too.
constexpr float kSize = static_cast<float>(kGLTestSize);

// Uses the inherited set-up unchanged; its tests expect the director's perspective projection.
class Camera3DTest : public test::SceneGLTest {};

class Camera2DTest : public test::SceneGLTest {
protected:
    // Replaces the inherited set-up, so the orthographic projection is in place before a test
    // creates its scene and default camera.
    void SetUp() override { setUpWithProjection(Director::Projection::TWO_D); }
};

// Compares each axis on its own, in window units, with the tolerance itself still accepted. A NaN
// coordinate makes its comparison false, so a broken projection cannot pass as near.
bool near2(const Vec2& a, const Vec2& b, float tolerance = 1e-3f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

TEST_F(Camera3DTest, TheDefaultCameraLooksDownAtTheMiddleFromTheEyeDistance) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    // For a size of 64 this is about 55.33. An exact 60-degree view over 64 units would need 32 /
    // tan(30°), about 55.43.
    const float zeye = kSize / 1.1566f;
    EXPECT_FLOAT_EQ(director->getZEye(), zeye);
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(kSize / 2, kSize / 2, zeye)));
    EXPECT_EQ(camera->getDepth(), 0);
    // 0x7F00 is 127 * 256 with a depth of 0 added; the render order test below varies both parts.
    EXPECT_EQ(camera->getRenderOrder(), 0x7F00);

    Node* node = Node::create();
    // The new node sits at the origin with an identity transform, so its depth along the view is
    // the whole distance from the eye to the z = 0 plane.
    EXPECT_NEAR(camera->getViewDepth(node->getNodeToWorldTransform()), zeye, 1e-3);

    // The middle and the corners of the z = 0 plane land on the window's (the eye distance rounds
    // the 60-degree view a little).
    EXPECT_TRUE(near2(camera->project(Vec3(32, 32, 0)), Vec2(32, 32)));
    // The slightly short eye distance pushes a corner about 0.05 outside the window, which the
    // default tolerance of 0.001 would reject. The middle lies on the view axis and is not
    // affected.
    EXPECT_TRUE(near2(camera->project(Vec3(0, 0, 0)), Vec2(0, 0), 0.1f));
    EXPECT_TRUE(near2(camera->project(Vec3(64, 64, 0)), Vec2(64, 64), 0.1f));
    // The camera's view-projection is the director's projection set-up.
    const Mat4& vp = camera->getViewProjectionMatrix();
    // Compared element by element with a tolerance, as the two matrices may be reached through
    // different float operations; the streamed index names the element that differs.
    const Mat4& projection = director->getMatrix(Director::MatrixStackType::PROJECTION);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(vp.m[i], projection.m[i], 1e-3) << i;
}

TEST_F(Camera3DTest, UnprojectInvertsProject) {
    Camera* camera = Scene::create()->getDefaultCamera();
    // Off the middle and behind the z = 0 plane, so a mistake in the perspective divide shows in x
    // and y and not only in z.
    const Vec3 world(10, 50, -20);
    const Vec2 window = camera->project(world);
    // The window depth of the point, from its clip coordinates.
    Vec4 clip;
    // project() gives only x and y, so the depth that unproject() needs is worked out here from
    // the same matrix.
    camera->getViewProjectionMatrix().transformVector(Vec4(world.x, world.y, world.z, 1), &clip);
    // The divide by w gives a depth from -1 to 1, and this moves it to the window's 0 to 1: -1
    // becomes 0, 0 becomes 0.5 and 1 stays 1.
    const float depth = (clip.z / clip.w + 1) / 2;
    EXPECT_TRUE(vecNear(camera->unproject(Vec3(window.x, window.y, depth)), world, 1e-2f));
}

TEST_F(Camera3DTest, ProjectingAPointOnTheEyePlaneStaysFinite) {
    Camera* camera = Scene::create()->getDefaultCamera();
    // On the camera's own plane: clip w is 0.
    const Vec2 window = camera->project(camera->getPosition3D() + Vec3(5, 0, 0));
    // A plain divide by the zero w would give infinity or NaN; isfinite() rejects both. The values
    // themselves are left open.
    EXPECT_TRUE(std::isfinite(window.x));
    EXPECT_TRUE(std::isfinite(window.y));
}

TEST_F(Camera3DTest, ViewMatrixFollowsTheNodeToWorldTransform) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::create();
    Node* holder = Node::create();
    // The camera hangs below a holder, so that moving the parent, and not the camera itself, has
    // to reach the view matrix.
    holder->addChild(camera);
    scene->addChild(holder);
    // Taken by value: a reference could show the matrix after the move, and the difference below
    // would then be 0.
    const Mat4 before = camera->getViewMatrix();
    holder->setPosition(10, 0);
    const Mat4& after = camera->getViewMatrix();
    // Element 12 is the x translation of the column-major matrix. The view is the inverse of the
    // camera's world transform, so moving the holder by +10 changes it by -10.
    EXPECT_NEAR(after.m[12] - before.m[12], -10, 1e-3);
    // An unchanged transform keeps the matrices.
    const Mat4 again = camera->getViewProjectionMatrix();
    // A byte comparison without tolerance: a second call with nothing moved in between must return
    // exactly the same floats.
    EXPECT_EQ(std::memcmp(again.m, camera->getViewProjectionMatrix().m, sizeof(again.m)), 0);
}

TEST_F(Camera3DTest, ProjectionChangeRenewsTheDefaultCamera) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    // The camera was made under the perspective projection and is not created again; the same
    // object has to pick up the change. Its eye goes to the origin, and back to the eye distance
    // once the perspective returns.
    director->setProjection(Director::Projection::TWO_D);
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(0, 0, 0)));
    EXPECT_TRUE(near2(camera->project(Vec3(64, 0, 0)), Vec2(64, 0)));
    director->setProjection(Director::Projection::THREE_D);
    EXPECT_NEAR(camera->getPosition3D().z, kSize / 1.1566f, 1e-3);
}

TEST_F(Camera2DTest, TheOrthographicCameraMapsTheWindowCorners) {
    Camera* camera = Scene::create()->getDefaultCamera();
    EXPECT_TRUE(vecNear(camera->getPosition3D(), Vec3(0, 0, 0)));
    const Mat4& p = camera->getProjectionMatrix();
    // The window's lower left corner goes to (-1, -1) and the upper right one to (1, 1), with z =
    // 0 kept in the middle of the clip range.
    EXPECT_TRUE(vecNear(test::transformPoint(p, 0, 0), Vec3(-1, -1, 0)));
    EXPECT_TRUE(vecNear(test::transformPoint(p, kSize, kSize), Vec3(1, 1, 0)));
    EXPECT_TRUE(near2(camera->project(Vec3(32, 32, 0)), Vec2(32, 32)));
    // Window depth 0.5 is clip depth 0, which this projection maps to world z = 0; x and y pass
    // through unchanged.
    EXPECT_TRUE(vecNear(camera->unproject(Vec3(16, 48, 0.5f)), Vec3(16, 48, 0), 1e-3f));
}

TEST_F(Camera2DTest, ScreenPointsHitRectanglesThroughTheCamera) {
    Camera* camera = Scene::create()->getDefaultCamera();
    Node* node = Node::create();
    node->setPosition(10, 10);
    // With the node at (10, 10), the 20 by 10 rectangle covers x from 10 to 30 and y from 10 to 20
    // in the window. The hit is reported in the node's own space: (15, 15) becomes (5, 5).
    const Mat4 worldToLocal = node->getWorldToNodeTransform();
    const Rect rect(0, 0, 20, 10);
    Vec3 hit;
    EXPECT_TRUE(Node::isScreenPointInRect(Vec2(15, 15), camera, worldToLocal, rect, &hit));
    EXPECT_TRUE(vecNear(hit, Vec3(5, 5, 0), 1e-3f));
    EXPECT_TRUE(Node::isScreenPointInRect(Vec2(30, 20), camera, worldToLocal, rect, nullptr));  // corner
    // x = 31 is 21 in the node's space, one past the width of 20.
    EXPECT_FALSE(Node::isScreenPointInRect(Vec2(31, 15), camera, worldToLocal, rect, nullptr));
    // Without a camera the answer is a miss, though the same point hit above.
    EXPECT_FALSE(Node::isScreenPointInRect(Vec2(15, 15), nullptr, worldToLocal, rect, nullptr));
    // The point lies exactly on the rectangle's origin, but a rectangle of zero width is never
    // hit.
    EXPECT_FALSE(Node::isScreenPointInRect(Vec2(10, 10), camera, worldToLocal, Rect(0, 0, 0, 10), nullptr));
}

TEST_F(Camera3DTest, ScreenPointsHitRectanglesThroughThePerspective) {
    Camera* camera = Scene::create()->getDefaultCamera();
    const Mat4 identity;
    Vec3 hit;
    EXPECT_TRUE(Node::isScreenPointInRect(Vec2(40, 20), camera, identity, Rect(30, 10, 20, 20), &hit));
    // The wider tolerance leaves room for the rounded eye distance, as with the projected corners
    // in the first test.
    EXPECT_TRUE(vecNear(hit, Vec3(40, 20, 0), 0.1f));
    EXPECT_FALSE(Node::isScreenPointInRect(Vec2(5, 5), camera, identity, Rect(30, 10, 20, 20), nullptr));
}

TEST_F(Camera3DTest, RenderOrderByFrameBufferAndDepth) {
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getRenderOrder(), 0x7F00);
    camera->setDepth(-1);
    // The depth is added as a signed number, so -1 borrows from the upper byte: 0x7F00 - 1 is
    // 0x7EFF.
    EXPECT_EQ(camera->getRenderOrder(), 0x7EFF);
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(3, 8, 8);
    ASSERT_NE(fbo, nullptr);
    camera->setFrameBufferObject(fbo);
    // The frame buffer's id, 3, takes the place of 127 in the upper part: 3 * 256 - 1 is 767, well
    // ahead of the cameras that draw to the screen.
    EXPECT_EQ(camera->getRenderOrder(), 3 * 256 - 1);

    Scene* scene = Scene::create();
    Camera* late = Camera::create();
    late->setDepth(-2);
    scene->addChild(camera);
    scene->addChild(late);
    scene->onEnter();
    const std::vector<Camera*>& cameras = scene->getCameras();
    // The two added cameras and the scene's default one, sorted by rising render order: 767, then
    // 0x7EFE for the depth of -2, then 0x7F00. The order of adding is the same for the first two,
    // but the default camera existed before both.
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[0], camera);
    EXPECT_EQ(cameras[1], late);
    EXPECT_EQ(cameras[2], scene->getDefaultCamera());
    scene->onExit();
}

// The depth brush draws with a fixed state and must give back every bit of what it found.
TEST_F(Camera3DTest, DepthBrushRestoresTheStateItFound) {
    struct Case {
        bool depthTest;
        GLenum depthFunc;
        GLboolean depthMask;
        GLuint stencilMask;
    };
    // The cases vary the depth test, function and masks, so a brush that merely set fixed values
    // on its way out would fail at least one of them.
    const Case cases[] = {
        {false, GL_LESS, GL_FALSE, 0xFFFFFFFFu},
        {true, GL_LEQUAL, GL_TRUE, 0x0Fu},
        {true, GL_GREATER, GL_FALSE, 0u},
    };
    CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getType(), CameraBackgroundBrush::BrushType::DEPTH);
    for (const Case& c : cases) {
        c.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(c.depthFunc);
        glDepthMask(c.depthMask);
        glStencilMask(c.stencilMask);
        // A mixed pattern, so that a colour mask left untouched by the brush shows below.
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        brush->drawBackground(nullptr);

        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthTest ? GL_TRUE : GL_FALSE);
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(static_cast<GLenum>(func), c.depthFunc);
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, c.depthMask);
        GLint stencil = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil);
        // The full mask does not fit a signed GLint, so only the low eight bits are compared.
        EXPECT_EQ(static_cast<GLuint>(stencil) & 0xFFu, c.stencilMask & 0xFFu);
        GLboolean colors[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colors);
        // The colour mask is not expected back as it was set: after the brush all four channels
        // are writable.
        for (GLboolean written : colors) EXPECT_EQ(written, GL_TRUE);
    }
    // GL state outlives the loop, whose last case leaves the stencil mask at 0 and the depth test
    // on.
    glStencilMask(0xFFFFFFFFu);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
}

TEST_F(Camera3DTest, DepthBrushWritesDepthButNoColour) {
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255));
    layer->setContentSize(Size(kSize, kSize));
    layer->visit(nullptr, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);  // corners into model-view space
    // Red with the depth at the near plane; a quad at z = 0 passes a LESS test only where the brush
    // pushed the depth back to the far plane.
    for (bool brush : {false, true}) {
        glClearColor(1, 0, 0, 1);
        // glClear respects the depth mask, so without this the depth clear would have no effect.
        glDepthMask(GL_TRUE);
        glClearDepthf(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (brush) CameraBackgroundBrush::createDepthBrush(1.0f)->drawBackground(nullptr);
        // Holds in both passes: with the brush it proves that no colour was written, and it is
        // read before the green layer covers the pixel.
        EXPECT_TRUE(test::colorNear(pixelAt(5, 5), Color4B(255, 0, 0, 255)));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Called directly with the transform stored by the visit above, so the depth state set
        // here is the one the quad is drawn under.
        layer->onDraw(layer->getModelViewTransform(), 0);
        glDisable(GL_DEPTH_TEST);
        EXPECT_TRUE(
            test::colorNear(pixelAt(32, 32), brush ? Color4B(0, 255, 0, 255) : Color4B(255, 0, 0, 255)))
            << (brush ? "with" : "without") << " the brush";
    }
    glClearDepthf(1);
    glDepthMask(GL_FALSE);
}

TEST_F(Camera3DTest, SceneDrawsEachNodeThroughTheCamerasItsMaskNames) {
    Scene* scene = Scene::create();
    LayerColor* left = LayerColor::create(Color4B(255, 0, 0, 255));
    left->setContentSize(Size(kSize / 2, kSize));
    LayerColor* right = LayerColor::create(Color4B(0, 0, 255, 255));
    right->setContentSize(Size(kSize / 2, kSize));
    right->setPosition(kSize / 2, 0);
    // The right half leaves the default mask for bit 2, so the default camera skips it and only a
    // camera flagged 2 can draw it.
    right->setCameraMask(2);
    scene->addChild(left);
    scene->addChild(right);

    // A second camera drawing the masked layer; hidden at first.
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    // One deeper than the default camera, which makes its order 0x7F01, so it draws afterwards.
    second->setDepth(1);
    second->setVisible(false);
    scene->addChild(second);
    scene->onEnter();

    scene->render(director->getRenderer());
    EXPECT_TRUE(test::colorNear(pixelAt(16, 32), Color4B(255, 0, 0, 255)));
    // The layer is in the scene and visible, but its one matching camera is hidden, so the pixel
    // stays empty.
    EXPECT_TRUE(test::colorNear(pixelAt(48, 32), Color4B(0, 0, 0, 0)));
    // The visiting camera is set only for the duration of a render; a leftover pointer would
    // mislead later code that asks for it.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    second->setVisible(true);
    scene->render(director->getRenderer());
    EXPECT_TRUE(test::colorNear(pixelAt(48, 32), Color4B(0, 0, 255, 255)));
    savePNG("scene_two_cameras");
    scene->onExit();
}

TEST_F(Camera3DTest, ACameraWithAFrameBufferDrawsIntoItsTexture) {
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(1, 16, 16);
    ASSERT_NE(fbo, nullptr);
    experimental::RenderTarget* target = experimental::RenderTarget::create(16, 16);
    ASSERT_NE(target, nullptr);
    fbo->attachRenderTarget(target);
    fbo->attachDepthStencilTarget(experimental::RenderTargetDepthStencil::create(16, 16));
    fbo->setClearColor(Color4F(0, 0, 1, 1));
    EXPECT_EQ(fbo->bind(), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Every frame buffer is cleared at the start of a frame.
    experimental::FrameBuffer::clearAll();
    // glReadPixels reads from the bound frame buffer, so it is bound again explicitly after the
    // clear.
    fbo->bind();
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_TRUE(test::colorNear(Color4B(pixel[0], pixel[1], pixel[2], pixel[3]), Color4B(0, 0, 255, 255)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255));
    // Half of the 64-unit view, which fills columns 0 to 7 of the 16-pixel texture.
    layer->setContentSize(Size(kSize / 2, kSize));
    layer->setCameraMask(4);
    scene->addChild(layer);
    Camera* camera = Camera::create();
    camera->setCameraFlag(4);
    camera->setFrameBufferObject(fbo);
    scene->addChild(camera);
    scene->onEnter();
    scene->render(director->getRenderer());

    // The left half of the camera's picture is green in the texture; the screen saw nothing of it.
    fbo->bind();
    std::vector<unsigned char> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto at = [&](int x, int y) {
        // Rows are stored bottom first with four bytes a pixel and no padding: (4, 8) starts at
        // byte (8 * 16 + 4) * 4 = 528.
        const unsigned char* p = &pixels[static_cast<size_t>(y * 16 + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(test::colorNear(at(4, 8), Color4B(0, 255, 0, 255)));
    // Still the frame buffer's own clear colour, as the layer does not reach the right half.
    EXPECT_TRUE(test::colorNear(at(12, 8), Color4B(0, 0, 255, 255)));
    // The screen was cleared to opaque black with the others and saw nothing of the layer.
    EXPECT_TRUE(test::colorNear(pixelAt(16, 32), Color4B(0, 0, 0, 255)));
    scene->onExit();
}

TEST_F(Camera3DTest, RenderBufferTargetsAndTheDefaultFrameBuffer) {
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(2, 4, 4);
    ASSERT_NE(fbo, nullptr);
    // Without a colour target the frame buffer is incomplete: clearing it is skipped without a GL error.
    fbo->clear();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    fbo->attachRenderTarget(experimental::RenderTargetRenderBuffer::create(4, 4));
    EXPECT_EQ(fbo->bind(), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The director took the screen's frame buffer with its view: the one bound at that moment.
    experimental::FrameBuffer* screen = experimental::FrameBuffer::getDefault(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, screenFrameBuffer);
    EXPECT_EQ(experimental::FrameBuffer::getDefault(view), screen);
    EXPECT_TRUE(screen->isDefaultFBO());
    // Frame buffer 0 was bound just above, so this is the binding the screen's object must match.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(screen->getFBO(), static_cast<GLuint>(bound));
    fbo->bind();
    experimental::FrameBuffer::bindDefault();
    // Starts at -1, so a query that wrote nothing could not pass for the expected binding.
    GLint now = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &now);
    EXPECT_EQ(now, bound);
}

TEST_F(Camera3DTest, RenderTargetsRefuseAnEmptySize) {
    test::LogCapture logs;
    EXPECT_EQ(experimental::RenderTarget::create(0, 4), nullptr);
    EXPECT_EQ(experimental::RenderTargetRenderBuffer::create(4, 0), nullptr);
    EXPECT_EQ(experimental::RenderTargetDepthStencil::create(0, 0), nullptr);
    // One message for each refused target; a second message from the same call would fail as well.
    EXPECT_EQ(logs.count(), 3u);
}

}  // namespace
