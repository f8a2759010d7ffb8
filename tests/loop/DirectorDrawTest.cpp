/*
 * Draws real frames through a headless 160 x 120 view and compares single pixels with the expected
 * colours. Most tests follow one path: set the design resolution, build a scene of coloured
 * layers, hand it to the director, run a frame and read pixels back. They cover projections,
 * resolution policies, pausing, the notification node, scissoring, touch conversion and the PNG
 * screenshot. The design resolution has to be set before a scene is built from the window size,
 * because the layers take their sizes from it at that moment.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/Touch.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/scene/HeadlessDirectorTest.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

using Policy = GLView::ResolutionPolicy;


LayerColor* layer(const Color4B& color, float x, float y, float width, float height) {
    LayerColor* l = LayerColor::create(color);
    l->setContentSize(Size(width, height));
    l->setPosition(x, y);
    return l;
}

// A white square moved right by one point per update.
class Stepper : public LayerColor {
public:
    static Stepper* create() {
        auto* stepper = new (std::nothrow) Stepper();
        stepper->initWithColor(Color4B(255, 255, 255, 255), 10, 10);
        stepper->autorelease();
        return stepper;
    }
    // The time step is ignored, so the position counts updates: one point for each, however long
    // the frame took.
    void update(float) override { setPositionX(getPositionX() + 1); }
};

class DirectorDrawTest : public HeadlessDirectorTest {
protected:
    // A blue window with a red 40 x 30 layer at (20, 20).
    Scene* blueAndRedScene() {
        // The blue layer takes the window size as it is now, so the design resolution must already
        // be set. Its order of -1 keeps it behind the red one.
        Scene* scene = Scene::create();
        const Size window = director->getWinSize();
        scene->addChild(layer(Color4B(0, 0, 255, 255), 0, 0, window.width, window.height), -1);
        scene->addChild(layer(Color4B(255, 0, 0, 255), 20, 20, 40, 30));
        return scene;
    }

    void expectBlueAndRed() {
        // Red covers x 20 to 60 and y 20 to 50, with y counted from the bottom. The samples sit
        // one or two pixels either side of its edges, so a small shift or a wrong scale shows up:
        // (58, 48) is still red, while (61, 48) and (58, 51) are blue.
        EXPECT_EQ(pixel(21, 21), kRed);
        EXPECT_EQ(pixel(58, 48), kRed);
        EXPECT_EQ(pixel(18, 21), kBlue);
        EXPECT_EQ(pixel(61, 48), kBlue);
        EXPECT_EQ(pixel(58, 51), kBlue);
        EXPECT_EQ(pixel(1, 1), kBlue);
        EXPECT_EQ(pixel(158, 118), kBlue);
    }
};

TEST_F(DirectorDrawTest, BothProjectionsShowTheDesignAreaAlike) {
    view->setDesignResolutionSize(160, 120, Policy::STRETCH);
    for (Director::Projection projection : {Director::Projection::THREE_D, Director::Projection::TWO_D}) {
        SCOPED_TRACE(testing::Message() << "projection " << static_cast<int>(projection));
        director->setProjection(projection);
        // Each round builds its own scene, so the second projection is judged on newly made
        // layers.
        director->replaceScene(blueAndRedScene());
        frame();
        expectBlueAndRed();
    }
}

TEST_F(DirectorDrawTest, ChangingTheProjectionReinitialisesTheDefaultCamera) {
    view->setDesignResolutionSize(160, 120, Policy::STRETCH);
    ASSERT_EQ(director->getProjection(), Director::Projection::THREE_D);
    director->runWithScene(blueAndRedScene());
    frame();
    expectBlueAndRed();
    Camera* camera = director->getRunningScene()->getDefaultCamera();
    // Element 11 is -1 in a perspective matrix and 0 in an orthographic one, which tells the two
    // apart.
    EXPECT_EQ(camera->getProjectionMatrix().m[11], -1.0f);  // perspective

    director->setProjection(Director::Projection::TWO_D);
    // The matrix is compared before another frame runs, and through the camera pointer taken
    // earlier. So setProjection itself has to update the existing camera; a new matrix at the next
    // draw would be too late.
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 160, 0, 120, -1024, 1024, &orthographic);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(camera->getProjectionMatrix().m[i], orthographic.m[i]);
    frame();
    expectBlueAndRed();
}

TEST_F(DirectorDrawTest, TheNotificationNodeIsDrawnAfterTheSceneAndCounted) {
    view->setDesignResolutionSize(160, 120, Policy::STRETCH);
    Scene* scene = blueAndRedScene();
    scene->addChild(layer(Color4B(0, 255, 0, 255), 100, 60, 20, 20));
    director->runWithScene(scene);
    // The node covers 25 to 35 both ways, inside the red layer, so white at (30, 30) proves that
    // it was drawn later. (22, 22) lies outside it and stays red.
    director->setNotificationNode(layer(Color4B(255, 255, 255, 255), 25, 25, 10, 10));
    frame();
    EXPECT_EQ(pixel(110, 70), kGreen);
    EXPECT_EQ(pixel(30, 30), kWhite);  // over the red layer
    EXPECT_EQ(pixel(22, 22), kRed);
    // The counters are zeroed before the scene renders: three layers and the notification node.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 4);
    // Four quads of four vertices each. The second frame must give the same batch count again, not
    // 8.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 16);
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 4);
    EXPECT_EQ(view->getSwapCount(), 2);
}

TEST_F(DirectorDrawTest, APausedFrameDrawsTheNewSceneButMovesNothing) {
    view->setDesignResolutionSize(160, 120, Policy::STRETCH);
    Scene* scene = blueAndRedScene();
    Stepper* stepper = Stepper::create();
    stepper->setPosition(100, 100);
    scene->addChild(stepper);
    // Scheduling is needed as well as the override: update runs only for a node that has asked for
    // it.
    stepper->scheduleUpdate();
    director->runWithScene(scene);
    frame();  // the update ran before the switch: not yet moved
    // The square is 10 wide, so at x 100 it covers pixels 100 to 109. After one step it covers 101
    // to 110, which turns pixel 100 blue and pixel 110 white.
    EXPECT_EQ(pixel(100, 101), kWhite);
    EXPECT_EQ(pixel(110, 101), kBlue);
    frame();
    EXPECT_EQ(pixel(100, 101), kBlue);  // moved one point
    EXPECT_EQ(pixel(110, 101), kWhite);

    director->pause();
    // Two paused frames are run; a single update in either would carry the square on to pixel 111.
    frame();
    frame();
    EXPECT_EQ(pixel(100, 101), kBlue);
    EXPECT_EQ(pixel(110, 101), kWhite);
    EXPECT_EQ(pixel(111, 101), kBlue);

    Scene* green = Scene::create();
    green->addChild(layer(Color4B(0, 255, 0, 255), 0, 0, 160, 120));
    director->replaceScene(green);
    // Still paused, yet the pending scene must take over and be drawn.
    frame();
    EXPECT_EQ(pixel(101, 101), kGreen);
}

TEST_F(DirectorDrawTest, FitLetterboxesTheDesignAreaAndFillCropsIt) {
    // FIT: a 100 x 100 design in 160 x 120 pixels is scaled by 1.2 and centred at x 20.
    view->setDesignResolutionSize(100, 100, Policy::FIT);
    const Viewport& fit = Camera::getDefaultViewport();
    EXPECT_NEAR(fit.left, 20, 1e-4);
    EXPECT_NEAR(fit.bottom, 0, 1e-4);
    EXPECT_NEAR(fit.width, 120, 1e-4);
    EXPECT_NEAR(fit.height, 120, 1e-4);
    Scene* scene = Scene::create();
    scene->addChild(layer(Color4B(255, 0, 0, 255), 0, 0, 100, 100));
    director->runWithScene(scene);
    frame();
    EXPECT_EQ(pixel(10, 60), kBlack);  // the band is the cleared frame
    EXPECT_EQ(pixel(22, 60), kRed);
    // The design area ends at x 20 + 120 = 140, so 138 is just inside it and 150 lies in the
    // right-hand band.
    EXPECT_EQ(pixel(138, 60), kRed);
    EXPECT_EQ(pixel(150, 60), kBlack);

    // FILL: a 100 x 60 design is scaled by 2 both ways and cropped at the sides: the visible part
    // starts at x 10 of the design.
    view->setDesignResolutionSize(100, 60, Policy::FILL);
    // The scale is the larger of 160 / 100 and 120 / 60, so 2. The 160 pixels then show 80 of the
    // 100 points, and the 20 hidden ones are split evenly, 10 at each side.
    EXPECT_FLOAT_EQ(view->getVisibleOrigin().x, 10);
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 80);
    Scene* cropped = Scene::create();
    cropped->addChild(layer(Color4B(0, 0, 255, 255), 0, 0, 100, 60), -1);
    // Design x 10 to 20 lands on pixels 0 to 20: the strip begins exactly at the visible edge, so
    // pixel 18 is red and 22 is blue.
    cropped->addChild(layer(Color4B(255, 0, 0, 255), 10, 0, 10, 60));
    director->replaceScene(cropped);
    frame();
    EXPECT_EQ(pixel(2, 60), kRed);
    EXPECT_EQ(pixel(18, 60), kRed);
    EXPECT_EQ(pixel(22, 60), kBlue);
    EXPECT_EQ(pixel(158, 60), kBlue);
}

TEST_F(DirectorDrawTest, ScissorInPointsRoundTripsThroughGL) {
    // Scale 1.5, the design area centred at x 20.
    view->setDesignResolutionSize(80, 80, Policy::FIT);
    // The GL queries below read the state of the current context, so the view's own must be
    // current first.
    view->makeCurrent();
    view->setScissorInPoints(10, 10, 50, 40);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // Points to pixels: x = 20 + 10 x 1.5 = 35, y = 10 x 1.5 = 15, width 50 x 1.5 = 75, height 40
    // x 1.5 = 60. The offset applies to the origin and not to the size.
    EXPECT_EQ(box[0], 35);
    EXPECT_EQ(box[1], 15);
    EXPECT_EQ(box[2], 75);
    EXPECT_EQ(box[3], 60);
    const Rect back = view->getScissorRect();
    EXPECT_FLOAT_EQ(back.origin.x, 10);
    EXPECT_FLOAT_EQ(back.origin.y, 10);
    EXPECT_FLOAT_EQ(back.size.width, 50);
    EXPECT_FLOAT_EQ(back.size.height, 40);
    // Setting the box does not switch the test on. The view must also notice when the test is
    // enabled directly through GL.
    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(DirectorDrawTest, InjectedPixelTouchesArriveInWorldCoordinates) {
    view->setDesignResolutionSize(100, 100, Policy::FIT);
    std::vector<Vec2> inView, inWorld;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        inView.push_back(touches[0]->getLocationInView());
        inWorld.push_back(touches[0]->getLocation());
    };
    // Both phases share one handler, so index 0 holds the touch's beginning and index 1 its end.
    // The copy has to follow the assignment above, or it would copy an empty function.
    listener->onTouchesEnded = listener->onTouchesBegan;
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    for (Director::Projection projection : {Director::Projection::TWO_D, Director::Projection::THREE_D}) {
        SCOPED_TRACE(testing::Message() << "projection " << static_cast<int>(projection));
        director->setProjection(projection);
        inView.clear();
        inWorld.clear();
        // Pixels (y down) to design points: x = (32 - 20) / 1.2, y = 12 / 1.2.
        view->touchBegan(42, 32, 12);
        view->touchEnded(42, 80, 60);
        ASSERT_EQ(inWorld.size(), 2u);
        EXPECT_NEAR(inView[0].x, 10, 1e-4);
        EXPECT_NEAR(inView[0].y, 10, 1e-4);
        // World y is up; the 3-D eye distance is a hair short, so off-centre points move a little.
        const float tolerance = projection == Director::Projection::TWO_D ? 1e-3f : 0.1f;
        EXPECT_NEAR(inWorld[0].x, 10, tolerance);
        EXPECT_NEAR(inWorld[0].y, 90, tolerance);
        // The end is at pixel (80, 60), the middle of the view: (80 - 20) / 1.2 = 50 and 60 / 1.2
        // = 50. The perspective does not shift the centre, so the tight tolerance holds for both
        // projections.
        EXPECT_NEAR(inWorld[1].x, 50, 1e-3);
        EXPECT_NEAR(inWorld[1].y, 50, 1e-3);
    }
}

TEST_F(DirectorDrawTest, TheScreenshotHasTheTopRowFirst) {
    view->setDesignResolutionSize(160, 120, Policy::STRETCH);
    Scene* scene = Scene::create();
    scene->addChild(layer(Color4B(0, 0, 255, 255), 0, 0, 160, 120), -1);
    // The red strip fills the top 20 points. In a file stored top row first it must be in rows 0
    // to 19, so row 2 is red and row 117 blue; an upside-down image would swap them.
    scene->addChild(layer(Color4B(255, 0, 0, 255), 0, 100, 160, 20));
    director->runWithScene(scene);
    frame();

    TempDir folder;
    ASSERT_TRUE(view->writePNG(folder.file("frame.png")));
    PngImage image;
    ASSERT_TRUE(readPng(folder.file("frame.png"), &image));
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 120);
    const auto at = [&](int x, int row) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(row) * 160 + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(80, 2), kRed);
    EXPECT_EQ(at(80, 117), kBlue);
    // The folder "missing" does not exist, and the failed write must be reported by the return
    // value.
    EXPECT_FALSE(view->writePNG(folder.file("missing/frame.png")));
}

TEST(HeadlessGLViewTest, HasTheFrameSizeItWasMadeWith) {
    HeadlessGLView* view = HeadlessGLView::create(33, 17);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isGLReady());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 33);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 17);
    EXPECT_EQ(view->readPixels().size(), 33u * 17u * 4u);
    EXPECT_EQ(HeadlessGLView::create(0, 10), nullptr);
    // No frame runs here to drain the autorelease pool, so the test does it itself.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace ember::test
