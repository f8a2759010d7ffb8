/*
 * Runs the engine in an SDL window and checks what reaches the screen, the touch listeners and the
 * application delegate. Tests push made-up events into SDL's queue and then call refresh, which
 * handles them; touches end up in heard and life-cycle calls in life. The fixture builds display,
 * window, view, director and scene in that order and takes them down with the display last. Window
 * and design resolution are both 64 by 48, so positions in events, touches and pixels can be
 * compared directly.
 */
#include "ember/platform/host/SDLDisplay.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/Touch.h"
#include "ember/platform/host/ApplicationDelegate.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

// Records the life-cycle calls in order. Ending the director on termination is part of the setup:
// the quit test relies on it to empty the window.
class LifeLog : public host::ApplicationDelegate {
public:
    void willResignActive() override { calls.push_back("resign"); }
    void didBecomeActive() override { calls.push_back("active"); }
    void didEnterBackground() override { calls.push_back("background"); }
    void willEnterForeground() override { calls.push_back("foreground"); }
    void willTerminate() override {
        calls.push_back("terminate");
        Director::getInstance()->end();
    }
    std::vector<std::string> calls;
};

// The window runs on SDL's offscreen video driver, which needs no display.
class SDLDisplayTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The driver must be chosen before the display is created, since SDL reads this variable
        // when its video part starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        sdl = host::SDLDisplay::create("ember test", 64, 48, 1);
        // Skipping here leaves window and view null. The test body does not run but TearDown does,
        // so it has to cope with that state.
        if (!sdl) GTEST_SKIP() << "SDL has no offscreen video driver with OpenGL ES 3 here";
        host::Display::setMain(sdl);
        window = std::make_unique<EMWindow>(EMWindow::getMainScreenBounds());
        view = EMEAGLView::viewWithFrame(EMWindow::getMainScreenBounds(), "EAGLColorFormatRGBA8", 0);
        ASSERT_NE(view, nullptr);
        window->addSubview(view);
        window->makeKeyAndVisible();
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(view);
        Director::getInstance()->setOpenGLView(glView);
        glView->setDesignResolutionSize(64, 48, GLView::ResolutionPolicy::STRETCH);
        Scene* scene = Scene::create();
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255));
        // The layer covers the left half, x from 0 to 31, over the full height; the frame test
        // probes one column on either side of that edge.
        red->setContentSize(Size(32, 48));
        scene->addChild(red);
        Director::getInstance()->runWithScene(scene);
        EMDirectorCaller::sharedDirectorCaller()->startMainLoop();
        ASSERT_TRUE(host::Application::shared().launch(&life, {}));
        // Launching may call the delegate too, so the log is emptied and a test sees just the
        // calls it caused.
        life.calls.clear();
    }
    // The base class cleans up while window and display still exist; then the window goes before
    // the display it was made for.
    void TearDown() override {
        PlatformTest::TearDown();
        window.reset();
        sdl.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    // SDL_PushEvent takes a pointer to a non-const event and copies what it points at into the
    // queue, so a local copy is enough.
    static void push(const SDL_Event& event) {
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    }
    // Motion and button events use different members of SDL's event union, so the fields must be
    // filled in the one that matches the type. A which of SDL_TOUCH_MOUSEID marks a mouse event
    // that SDL made from a finger.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.which = which;
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.which = which;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        return event;
    }
    // Finger positions are fractions of the window, not pixels: x = 0.25 in a window 64 wide is
    // 16. The touch device 1 differs from SDL_MOUSE_TOUCHID, which marks fingers made from the
    // mouse.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }
    static SDL_Event windowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        return event;
    }
    // Registers a listener that adds one entry to heard for each touch: the phase letter and the x
    // position cut to a whole number, so a touch beginning at x = 10 gives "b10". The y position
    // is not recorded.
    std::vector<std::string> listen() {
        auto* listener = EventListenerTouchAllAtOnce::create();
        const auto record = [this](char phase) {
            // The phase is captured by value because the parameter of the outer lambda is gone
            // once it returns.
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* t : touches)
                    heard.push_back(std::string(1, phase) + std::to_string(static_cast<int>(t->getLocationInView().x)));
            };
        };
        listener->onTouchesBegan = record('b');
        listener->onTouchesMoved = record('m');
        listener->onTouchesEnded = record('e');
        listener->onTouchesCancelled = record('c');
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return {};
    }

    std::shared_ptr<host::SDLDisplay> sdl;
    std::unique_ptr<EMWindow> window;
    EMEAGLView* view = nullptr;
    LifeLog life;
    std::vector<std::string> heard;
};

TEST_F(SDLDisplayTest, PresentingCopiesTheFrameIntoTheWindow) {
    TempDir folder;
    host::Application::shared().refresh();  // layout, then the first frame
    // The capture is requested before the refresh whose present it is to save.
    sdl->captureNextPresent(folder.file("window.png"));
    host::Application::shared().refresh();
    PngImage image;
    ASSERT_TRUE(readPng(folder.file("window.png"), &image));
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    // Four bytes per pixel in rows of 64: (10, 24) starts at byte (24 * 64 + 10) * 4 = 6184.
    const auto at = [&](int x, int y) { return &image.rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_EQ(at(10, 24)[0], 255);
    EXPECT_EQ(at(10, 24)[2], 0);
    EXPECT_EQ(at(50, 24)[0], 0);
    EXPECT_NE(sdl->getNativeWindow(), nullptr);
}

TEST_F(SDLDisplayTest, TheMouseIsOneTouchAndTouchesMadeUpFromTheOtherAreDropped) {
    listen();
    push(mouse(SDL_MOUSEMOTION, 1, 1));  // no button down: no touch
    push(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    push(mouse(SDL_MOUSEBUTTONDOWN, 11, 20, SDL_TOUCH_MOUSEID));  // a finger's echo as the mouse
    push(mouse(SDL_MOUSEMOTION, 12, 22));
    push(mouse(SDL_MOUSEBUTTONUP, 14, 24));
    SDL_Event echo = finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    echo.tfinger.touchId = SDL_MOUSE_TOUCHID;  // the mouse's echo as a finger
    push(echo);
    host::Application::shared().refresh();
    // The echoes would show up as "b11" and, for half of 64, "b32"; neither may appear.
    EXPECT_EQ(heard, (std::vector<std::string>{"b10", "m12", "e14"}));
}

TEST_F(SDLDisplayTest, FingersAreTouchesAndLosingTheFocusCancelsThem) {
    // Two fingers are down at once, so the view has to accept more than one touch.
    view->setMultipleTouchEnabled(true);
    listen();
    push(finger(SDL_FINGERDOWN, 1, 0.25f, 0.5f));
    push(finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    host::Application::shared().refresh();
    // The positions are 0.25 * 64 = 16 and 0.5 * 64 = 32. Both touches are cancelled, none ended,
    // and the active count below returns to zero.
    EXPECT_EQ(heard, (std::vector<std::string>{"b16", "b32", "c16", "c32"}));
    EXPECT_EQ(life.calls, (std::vector<std::string>{"resign"}));
    EXPECT_EQ(host::Application::shared().getActiveTouchCount(), 0u);
}

TEST_F(SDLDisplayTest, MinimisingIsTheBackgroundAndQuittingEndsTheRun) {
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // A refresh of its own, so the minimised state is handled before the restoring events are
    // queued.
    host::Application::shared().refresh();
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    host::Application::shared().refresh();
    EXPECT_EQ(life.calls, (std::vector<std::string>{"resign", "background", "foreground", "active"}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // Counts the refreshes that still report a running application after the quit event; the run
    // must be over by the third call.
    int refreshes = 0;
    while (host::Application::shared().refresh()) ++refreshes;
    EXPECT_LE(refreshes, 2);
    EXPECT_EQ(life.calls.back(), "terminate");
    EXPECT_TRUE(window->getSubviews().empty());  // the director ended its view
}

}  // namespace
}  // namespace ember::test
