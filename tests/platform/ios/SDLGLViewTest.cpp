/*
 * Runs the director with an SDL window as its view, driven by a main loop on virtual time. Tests
 * queue SDL events or set up a scene, then let the loop run one tick or until it stops, and look
 * at the pixels and touches that came out. The fixture holds its own reference to the view, so the
 * view can still be asked about its window after the director has ended. The last test needs no
 * window and checks the headless choice of the view factory.
 */
#include "ember/platform/ios/SDLGLView.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Director.h"
#include "ember/core/EventDispatcher.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/Touch.h"
#include "ember/platform/host/Screenshot.h"
#include "ember/platform/ios/GLViews.h"
#include "ember/platform/ios/MainLoop.h"
#include "ember/scene/Camera.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"

namespace ember::test {
namespace {

// The window runs on SDL's offscreen video driver, which needs no display.
class SDLGLViewTest : public testing::Test {
protected:
    // The driver variable is set before the view is created, as SDL reads it when video starts,
    // and the loop exists before the director gets its view.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        loop = std::make_unique<MainLoop>(MainLoop::Timing::VIRTUAL);
        view = SDLGLView::create("ember test", 64, 48);
        if (!view) GTEST_SKIP() << "SDL has no offscreen video driver with OpenGL ES here";
        // Keeps the pointer valid after the director lets the view go; TearDown gives this
        // reference back.
        view->retain();
        Director::getInstance()->setOpenGLView(view);
        view->setDesignResolutionSize(64, 48, GLView::ResolutionPolicy::STRETCH);
    }
    void TearDown() override {
        if (view) {
            // Ending the director takes effect in the loop, so the loop runs until it stops before
            // the view is released. A test that closed the window has already stopped it and skips
            // this.
            if (!loop->isStopped()) {
                Director::getInstance()->end();
                loop->run();
            }
            view->release();
        }
        loop.reset();
        // Frees what the test left in the autorelease pool. The default viewport is static state
        // of Camera and would otherwise carry over into the next test.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Camera::setDefaultViewport(Viewport());
        unsetenv("SDL_VIDEODRIVER");
    }

    static void pushMouse(Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        // The union member must match the event type. SDL copies the event when it is pushed, so
        // the local one may go out of scope.
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }

    std::unique_ptr<MainLoop> loop;
    SDLGLView* view = nullptr;
};

TEST_F(SDLGLViewTest, DrawsTheSceneIntoTheWindow) {
    Scene* scene = Scene::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255));
    red->setContentSize(Size(32, 48));
    scene->addChild(red);
    Director::getInstance()->runWithScene(scene);
    // Read after the drawing and before the swap, while the back buffer holds the frame.
    std::vector<uint8_t> pixels;
    auto* listener = EventListenerCustom::create(
        "director_after_draw", [&](EventCustom*) { pixels = host::readFramebufferPixels(64, 48); });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    loop->run(1);
    // 64 * 48 * 4 = 12288 bytes. The vector stays empty if the listener was never called, and the
    // indexing below needs the full size.
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    const auto at = [&](int x, int row) { return &pixels[(static_cast<size_t>(row) * 64 + x) * 4]; };
    // The red layer spans the full height, so the result does not depend on whether the rows start
    // at the top or the bottom. Column 10 lies inside its 32 columns and column 50 outside.
    EXPECT_EQ(at(10, 24)[0], 255);
    EXPECT_EQ(at(10, 24)[2], 0);
    EXPECT_EQ(at(50, 24)[0], 0);
    EXPECT_NE(view->getNativeView(), nullptr);
}

TEST_F(SDLGLViewTest, TheMouseIsOneTouchAndClosingTheWindowEndsTheDirector) {
    std::vector<std::pair<char, Vec2>> heard;
    auto* listener = EventListenerTouchAllAtOnce::create();
    const auto record = [&](char phase) {
        // Phase is copied since it belongs to the outer call; heard is referenced so that the
        // three callbacks fill one list in order.
        return [&heard, phase](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches) heard.push_back({phase, t->getLocationInView()});
        };
    };
    listener->onTouchesBegan = record('b');
    listener->onTouchesMoved = record('m');
    listener->onTouchesEnded = record('e');
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    Director::getInstance()->runWithScene(Scene::create());

    pushMouse(SDL_MOUSEMOTION, 1, 1);  // no button down: no touch
    pushMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    pushMouse(SDL_MOUSEMOTION, 12, 22);
    pushMouse(SDL_MOUSEBUTTONUP, 14, 24);
    loop->run(1);
    // Four events were queued but the first motion gives no touch. The assertion also guards the
    // indexing that follows.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].first, 'b');
    EXPECT_FLOAT_EQ(heard[0].second.x, 10);
    EXPECT_FLOAT_EQ(heard[0].second.y, 20);
    EXPECT_EQ(heard[1].first, 'm');
    EXPECT_EQ(heard[2].first, 'e');
    EXPECT_FLOAT_EQ(heard[2].second.y, 24);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    loop->run();  // the poll sees it, the next tick purges
    EXPECT_TRUE(loop->isStopped());
    EXPECT_EQ(view->getNativeView(), nullptr);  // the window is gone with the end
}

TEST(GLViewsTest, HeadlessWhenAskedOrWithoutADisplay) {
    GLView* view = createGLView("ember test", 16, 16, true);
    ASSERT_NE(view, nullptr);
    // The last argument asks for a headless view, so the result must be a view of another class
    // than the SDL one, with the requested size as its frame.
    EXPECT_EQ(dynamic_cast<SDLGLView*>(view), nullptr);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 16);
    // The test took no reference of its own, so the view must not be used once the pool is
    // cleared.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace ember::test
