/*
 * Drives EMEAGLView through GLViewImpl, the director and the host's screen, keyboard and run loop,
 * and checks what comes out at the other end. A helper puts a view in a window and hands its
 * wrapper to the director. The tests then feed in touches, text or keyboard notices, either by
 * calling the view or through the host's events. Results are read from a touch log, from recording
 * IME delegates or from the surface's pixels. Layout and keyboard slides finish only once the run
 * loop is drained or the screen refreshed, so the order of those calls matters.
 */
#include "ember/platform/ios/EMEAGLView.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/IMEDelegate.h"
#include "ember/core/IMEDispatcher.h"
#include "ember/core/Touch.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/host/Keyboard.h"
#include "ember/platform/host/KeyboardNotifications.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/PlistObject.h"
#include "ember/platform/host/View.h"
#include "ember/platform/ios/EMESRenderer.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

constexpr unsigned kDepth24Stencil8 = 0x88F0;
constexpr unsigned kDepth16 = 0x81A5;

// Records the touches the director's view hands the dispatcher, in the view's pixels.
struct TouchLog {
    std::vector<std::string> calls;
    // The callbacks keep a pointer to this log, so it has to outlive the dispatching of touches to
    // the listener.
    EventListenerTouchAllAtOnce* listen() {
        auto* listener = EventListenerTouchAllAtOnce::create();
        const auto record = [this](char phase) {
            // One entry is made per call, not per touch: the phase letter, then "id@x,y " for each
            // touch. Two touches beginning together would give "b0@1,2 1@3,4 ", and the trailing
            // space is part of the strings the tests expect.
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                std::string call(1, phase);
                for (Touch* t : touches) {
                    call += std::to_string(t->getId()) + "@" + std::to_string(static_cast<int>(t->getLocationInView().x)) +
                            "," + std::to_string(static_cast<int>(t->getLocationInView().y)) + " ";
                }
                calls.push_back(call);
            };
        };
        listener->onTouchesBegan = record('b');
        listener->onTouchesMoved = record('m');
        listener->onTouchesEnded = record('e');
        listener->onTouchesCancelled = record('c');
        return listener;
    }
};

class EMEAGLViewTest : public PlatformTest {
protected:
    // A view on the main screen in a key window, wrapped and given to the director.
    EMEAGLView* windowed(float width, float height, const std::string& format = host::kColorFormatRGBA8,
                         unsigned depth = 0) {
        window = std::make_unique<EMWindow>(Rect(0, 0, width, height));
        EMEAGLView* view = EMEAGLView::viewWithFrame(Rect(0, 0, width, height), format, depth);
        // On failure glView stays null, which is why the tests assert on the returned view before
        // they use glView.
        if (!view) return nullptr;
        window->addSubview(view);
        window->makeKeyAndVisible();
        glView = GLViewImpl::createWithEAGLView(view);
        Director::getInstance()->setOpenGLView(glView);
        return view;
    }
    // The base class tears down while the window still exists; the window is released only after
    // that.
    void TearDown() override {
        PlatformTest::TearDown();
        window.reset();
    }

    std::unique_ptr<EMWindow> window;
    // Set by windowed() and null until then. It is a plain pointer, so the fixture does not delete
    // it.
    GLViewImpl* glView = nullptr;
};

TEST_F(EMEAGLViewTest, APointViewOnAScaleTwoScreenIsInPixelsAndSendsTouchesInPixels) {
    // The screen has to be set before the view is made, because the view's scale comes from it:
    // 320x568 points at scale 2 are 640x1136 pixels.
    useScreen(320, 568, 2);
    EMEAGLView* view = windowed(320, 568);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentScaleFactor(), 2.0f);
    EXPECT_EQ(view->getWidth(), 640);
    EXPECT_EQ(view->getHeight(), 1136);
    EXPECT_EQ(glView->getFrameSize().width, 640);
    EXPECT_EQ(glView->getFrameSize().height, 1136);
    EXPECT_TRUE(glView->isHighResolutionDisplay());
    EXPECT_EQ(glView->getNativeView(), view);

    glView->setDesignResolutionSize(640, 1136, GLView::ResolutionPolicy::STRETCH);
    TouchLog log;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(log.listen(), 1);
    // Through the screen: a touch in points on the screen arrives in surface pixels.
    launchHost();
    host::DisplayEvent down;
    down.kind = host::DisplayEvent::Kind::TOUCH_DOWN;
    // The host's id 7 does not appear in the log. The engine numbers touches itself, and the first
    // one gets 0.
    down.touchId = 7;
    // The half point shows that scaling comes before the cut to whole numbers: 100.5 * 2 = 201,
    // whereas cutting first would give 200.
    down.x = 100.5f;
    down.y = 200;
    // Copying the first event keeps its touch id and y, so the host sees the same finger lifted;
    // only x changes, and 110 * 2 = 220.
    host::DisplayEvent up = down;
    up.kind = host::DisplayEvent::Kind::TOUCH_UP;
    up.x = 110;
    host::Application::shared().handleEvents({down, up});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"b0@201,400 ", "e0@220,400 "}));
}

TEST_F(EMEAGLViewTest, AnEleventhTouchInOneCallIsNotPassedOn) {
    EMEAGLView* view = windowed(200, 100);
    ASSERT_NE(view, nullptr);
    glView->setDesignResolutionSize(200, 100, GLView::ResolutionPolicy::STRETCH);
    TouchLog log;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(log.listen(), 1);
    std::vector<EMEAGLView::TouchPoint> touches;
    // The host ids run from 100 to 110 and the x values from 0 to 10, so a touch's engine id
    // equals its x here.
    for (int i = 0; i < 11; ++i) touches.push_back({100 + i, static_cast<float>(i), 1});
    view->touchesBegan(touches);
    ASSERT_EQ(log.calls.size(), 1u);
    // Ids 0 to 9 are used up by the first ten touches, so an eleventh would appear as "10@". An x
    // of 10 could not match by mistake, since a comma follows it.
    EXPECT_EQ(log.calls[0].find("10@"), std::string::npos);
    EXPECT_NE(log.calls[0].find("9@9,1"), std::string::npos);
    // Ending all eleven still makes a single call; the touch that was not passed on adds none of
    // its own.
    view->touchesEnded(touches);
    EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(EMEAGLViewTest, LayoutWaitsForTheNextPassAndThenDrawsAFrameEvenWhenStopped) {
    EMEAGLView* view = windowed(64, 48);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->surfaceSize().width, 0);  // nothing laid out in the constructor
    Scene* scene = Scene::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255));
    scene->addChild(red);
    glView->setDesignResolutionSize(64, 48, GLView::ResolutionPolicy::STRETCH);
    Director::getInstance()->runWithScene(scene);
    // With the animation stopped, the one extra frame counted below can be put down to the layout.
    Director::getInstance()->stopAnimation();
    const unsigned frames = Director::getInstance()->getTotalFrames();
    // Draining the run loop is what runs the layout put off since the view was made; before this
    // the surface is still 0 wide.
    host::RunLoop::main().drain();
    EXPECT_EQ(view->surfaceSize().width, 64);
    EXPECT_EQ(view->surfaceSize().height, 48);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames + 1);
    host::GLContext::setCurrentContext(view->getContext());
    // glReadPixels reads the frame buffer bound in the current context, so both have to be set
    // first.
    glBindFramebuffer(GL_FRAMEBUFFER, view->getRenderer()->defaultFrameBuffer());
    unsigned char pixel[4] = {};
    // (32, 24) is the middle of the 64x48 surface. Red at 255 with green at 0 rules out a white
    // frame as well as a black one.
    glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
}

TEST_F(EMEAGLViewTest, TheContextAttributesBecomeTheSurfaceFormats) {
    const GLContextAttributes saved = GLView::getGLContextAttributes();
    // The starting formats are asserted because the cases below build on them.
    ASSERT_EQ(GLViewImpl::getPixelFormat(), host::kColorFormatRGB565);
    ASSERT_EQ(GLViewImpl::getDepthFormat(), kDepth16);
    // Each row gives the red, green, blue, alpha, depth and stencil bits. The rows run in order
    // and the formats carry over: the third matches nothing and keeps what the second set, and the
    // last likewise ends with the fourth's result. Reordering them would change what is expected.
    const struct {
        GLContextAttributes attributes;
        const char* pixelFormat;
        unsigned depthFormat;
    } cases[] = {
        {{5, 6, 5, 0, 16, 0}, host::kColorFormatRGB565, kDepth16},      // the defaults change nothing
        {{8, 8, 8, 8, 24, 8}, host::kColorFormatRGBA8, kDepth24Stencil8},  // the game's
        {{8, 8, 8, 0, 24, 0}, host::kColorFormatRGBA8, kDepth24Stencil8},  // neither: both stay
        {{5, 6, 5, 0, 0, 0}, host::kColorFormatRGB565, 0},
        {{4, 4, 4, 4, 16, 8}, host::kColorFormatRGB565, 0},
    };
    for (const auto& c : cases) {
        GLView::setGLContextAttributes(c.attributes);
        GLViewImpl::applyGLContextAttributes();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.pixelFormat);
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depthFormat);
    }
    // The attributes and the formats derived from them are separate static state. The defaults are
    // applied first to bring the formats back, then the saved attributes are stored without being
    // applied.
    GLView::setGLContextAttributes({5, 6, 5, 0, 16, 0});
    GLViewImpl::applyGLContextAttributes();
    GLView::setGLContextAttributes(saved);
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormat565"), 0x8D62u);
    EXPECT_EQ(EMEAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), 0x8058u);
    // An unknown name is not an error; it gives the same value as RGBA8.
    EXPECT_EQ(EMEAGLView::convertPixelFormat("anything"), 0x8058u);
}

TEST_F(EMEAGLViewTest, AFullScreenGLViewHasMultipleTouchAndTheScreensSize) {
    useScreen(480, 320, 2);
    // No size is passed in: the view fills the screen, so 480x320 points at scale 2 make a 960x640
    // frame, and the design size starts out equal to it.
    GLViewImpl* full = GLViewImpl::create("My Game");
    ASSERT_NE(full, nullptr);
    auto* native = static_cast<EMEAGLView*>(full->getNativeView());
    EXPECT_TRUE(native->isMultipleTouchEnabled());
    EXPECT_EQ(full->getFrameSize().width, 960);
    EXPECT_EQ(full->getDesignResolutionSize().height, 640);
    // The new factor becomes the drawing scale, while the getter goes on answering with the view's
    // own 2, so the setter and getter are not a pair.
    EXPECT_TRUE(full->setContentScaleFactor(3));
    EXPECT_EQ(full->getScaleX(), 3.0f);
    EXPECT_EQ(full->getContentScaleFactor(), 2.0f);  // the view's own is unchanged
}

TEST_F(EMEAGLViewTest, EndingTheGLViewTakesTheViewOutOfItsWindow) {
    EMEAGLView* view = windowed(64, 48);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(window->getSubviews().size(), 1u);
    Director::getInstance()->end();
    // The view is expected to be gone after one pass of the main loop, not straight after end().
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(window->getSubviews().empty());
}

// ---- Text input and the keyboard ----

class RecordingIME : public IMEDelegate {
public:
    // The string is built from the pointer and the length, so a wrong byte count would show up in
    // texts.
    void insertText(const char* text, size_t length) override { texts.emplace_back(text, length); }
    void deleteBackward() override { ++backspaces; }
    // Will and did notices share one list, so a complete slide up adds two entries, the will
    // first. The info is copied because the reference is only lent for the call.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { shows.push_back(info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { shows.push_back(info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { hides.push_back(info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { hides.push_back(info); }

    std::vector<std::string> texts;
    int backspaces = 0;
    std::vector<IMEKeyboardNotificationInfo> shows;
    std::vector<IMEKeyboardNotificationInfo> hides;
};

class EMEAGLViewTextTest : public EMEAGLViewTest {
protected:
    void SetUp() override {
        EMEAGLViewTest::SetUp();
        // At scale 1 points and pixels are the same, which leaves the design resolution as the
        // only conversion in the keyboard tests.
        useScreen(400, 300, 1);
        view = windowed(400, 300);
        ASSERT_NE(view, nullptr);
        // Being added is enough to hear keyboard notices, as MovingIME shows further down; this
        // delegate is attached as well so that typed text goes to it.
        IMEDispatcher::getInstance()->addDelegate(&ime);
        IMEDispatcher::getInstance()->attachDelegateWithIME(&ime);
    }
    void TearDown() override {
        // Removed before the keyboard is given up, so that no notice from that reaches it. The
        // null check on the view matters because GoogleTest runs TearDown even when an assertion
        // in SetUp has failed.
        IMEDispatcher::getInstance()->removeDelegate(&ime);
        if (view) view->resignFirstResponder();
        EMEAGLViewTest::TearDown();
    }

    EMEAGLView* view = nullptr;
    RecordingIME ime;
};

TEST_F(EMEAGLViewTextTest, TheViewTakesTheKeyboardOnlyWhenTheGLViewAsks) {
    EXPECT_TRUE(view->isUseUITextField());
    EXPECT_FALSE(view->canBecomeFirstResponder());
    glView->setKeyboardVisible(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(view->isUseUITextField());
    glView->setKeyboardVisible(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(view->isUseUITextField());
}

TEST_F(EMEAGLViewTextTest, TypedTextArrivesAsUTF8WithItsLength) {
    view->insertText("\xC3\xA9");
    ASSERT_EQ(ime.texts.size(), 1u);
    // The length counts bytes, not characters: this one accented letter takes two.
    EXPECT_EQ(ime.texts[0].size(), 2u);
    EXPECT_EQ(ime.texts[0], "\xC3\xA9");
    view->insertText("");  // reaches the dispatcher with length 0, which drops it
    EXPECT_EQ(ime.texts.size(), 1u);
    view->deleteBackward();
    EXPECT_EQ(ime.backspaces, 1);
    // False even after an insertion, since the text is passed on and not kept in the view.
    EXPECT_FALSE(view->hasText());
}

TEST_F(EMEAGLViewTextTest, ACompositionCommittedArrivesOnceAndOneInterruptedIsDropped) {
    view->setMarkedText("ni");
    // Each call replaces the composition instead of adding to it, so the commit gives "nih" and
    // not "ninih".
    view->setMarkedText("nih");
    EXPECT_TRUE(ime.texts.empty());
    view->unmarkText();
    view->unmarkText();  // nothing left to commit
    EXPECT_EQ(ime.texts, (std::vector<std::string>{"nih"}));
    view->setMarkedText("ha");
    // Plain text arriving during a composition discards it: "ha" is lost, "x" goes through and the
    // unmark that follows has nothing to commit.
    view->insertText("x");
    view->unmarkText();
    EXPECT_EQ(ime.texts, (std::vector<std::string>{"nih", "x"}));
    EXPECT_FALSE(view->hasMarkedText());
}

TEST_F(EMEAGLViewTextTest, TypingOnTheScreenReachesTheDispatcherThroughTheFirstResponder) {
    glView->setKeyboardVisible(true);
    launchHost();
    host::DisplayEvent mark;
    mark.kind = host::DisplayEvent::Kind::MARKED_TEXT;
    mark.text = "ni";
    host::DisplayEvent unmark;
    unmark.kind = host::DisplayEvent::Kind::UNMARK_TEXT;
    host::DisplayEvent text;
    text.kind = host::DisplayEvent::Kind::TEXT;
    text.text = "\xC3\xA9";
    host::Application::shared().handleEvents({mark, unmark, text});
    EXPECT_EQ(ime.texts, (std::vector<std::string>{"ni", "\xC3\xA9"}));
}

TEST_F(EMEAGLViewTextTest, KeyboardFramesReachTheDelegatesInDesignUnits) {
    glView->setDesignResolutionSize(800, 600, GLView::ResolutionPolicy::STRETCH);  // 2 design units a point
    launchHost();
    // The slide covers 120 of the 300 points. It begins at y 300 from the top, so flipped it is
    // 300 - 300 - 120 = -120 points, or -240 design units; it ends at 300 - 180 - 120 = 0.
    glView->setKeyboardVisible(true);  // the keyboard slides up over the lower 40 % of the screen
    ASSERT_EQ(ime.shows.size(), 1u);
    // This reference points into the vector and is good only until another notice is appended, so
    // it is read before the refresh.
    const IMEKeyboardNotificationInfo& will = ime.shows[0];
    // From below the screen to its lower 120 points, origin at the bottom left, in design units.
    EXPECT_FLOAT_EQ(will.begin.origin.y, -240);
    EXPECT_FLOAT_EQ(will.end.origin.y, 0);
    EXPECT_FLOAT_EQ(will.end.size.width, 800);
    EXPECT_FLOAT_EQ(will.end.size.height, 240);
    EXPECT_FLOAT_EQ(will.duration, 0.25f);
    ASSERT_NE(view->keyboardShowNotification(), nullptr);
    refresh(16);
    ASSERT_EQ(ime.shows.size(), 2u);
    EXPECT_TRUE(view->isKeyboardShown());
    // The caret: the end frame's y flipped within the view's height, less the small system font.
    EXPECT_FLOAT_EQ(view->caretRectForPosition().origin.y, 300 - (0 + 240 + 12));
    EXPECT_FLOAT_EQ(view->caretRectForPosition().size.height, 0);
    // The view tells the delegates about the shown keyboard again without the keyboard having
    // moved, hence a third entry.
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(ime.shows.size(), 3u);
    glView->setKeyboardVisible(false);
    refresh(16);
    ASSERT_EQ(ime.hides.size(), 2u);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->caretRectForPosition().size.width, 0);
}

// Records the keyboard's notices in order and, once, moves the keyboard from inside one of them.
class MovingIME : public IMEDelegate {
public:
    void insertText(const char*, size_t) override {}
    void deleteBackward() override {}
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { heard("willShow"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { heard("didShow"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { heard("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { heard("didHide"); }

    std::string notices;
    std::string moveIn;  // the notice inside which `move` runs
    std::function<void()> move;

private:
    void heard(const std::string& notice) {
        notices += (notices.empty() ? "" : " ") + notice;
        if (notice == moveIn && move) {
            // Running the move sends more notices back into this method. It is taken out and
            // cleared first so that it cannot run twice; the explicit null is needed because a
            // moved-from std::function is left in an unspecified state.
            const std::function<void()> once = std::move(move);
            move = nullptr;
            once();
        }
    }
};

TEST_F(EMEAGLViewTextTest, AKeyboardMovedInsideAWillNoticeEndsWithTheLastMove) {
    launchHost();
    struct Case {
        bool shownBefore;
        const char* moveIn;
        bool shownAfter;
        const char* notices;
    };
    // In the first row the keyboard is up and told to hide; inside "willHide" it is told to show
    // again. The abandoned hide never gets its "didHide", and only the last move is completed.
    const Case cases[] = {
        {true, "willHide", true, "willHide willShow didShow"},
        {false, "willShow", false, "willShow willHide didHide"},
    };
    for (const Case& c : cases) {
        glView->setKeyboardVisible(c.shownBefore);
        refresh(16);
        ASSERT_EQ(view->isKeyboardShown(), c.shownBefore);
        // Added only after the starting state has settled, so that the notices of getting there
        // are not recorded.
        MovingIME moving;
        IMEDispatcher::getInstance()->addDelegate(&moving);
        moving.moveIn = c.moveIn;
        moving.move = [&] { glView->setKeyboardVisible(c.shownAfter); };
        glView->setKeyboardVisible(!c.shownBefore);
        refresh(32);
        EXPECT_EQ(moving.notices, c.notices) << c.moveIn;
        EXPECT_EQ(view->isKeyboardShown(), c.shownAfter) << c.moveIn;
        EXPECT_EQ(host::Keyboard::isShown(), c.shownAfter) << c.moveIn;
        // The delegate is local to this pass of the loop, so the dispatcher must let go of it
        // before the pass ends.
        IMEDispatcher::getInstance()->removeDelegate(&moving);
    }
    glView->setKeyboardVisible(false);
    refresh(16);
}

TEST_F(EMEAGLViewTextTest, ADesignAreaTallerThanTheScreenExtendsTheBeginFrameDownwards) {
    glView->setDesignResolutionSize(400, 400, GLView::ResolutionPolicy::FILL);  // viewport y = -50
    ASSERT_FLOAT_EQ(glView->getViewportRect().origin.y, -50);
    host::PlistObject info = host::PlistObject::dictionary();
    // Both rectangles rest on the bottom of the 300-point screen: 300 - 200 - 100 = 0 and 300 -
    // 180 - 120 = 0. What differs in the results therefore comes from the viewport offset.
    info.set(host::kKeyboardFrameBeginUserInfoKey, host::Keyboard::rectObject({0, 200, 400, 100}));
    info.set(host::kKeyboardFrameEndUserInfoKey, host::Keyboard::rectObject({0, 180, 400, 120}));
    info.set(host::kKeyboardAnimationDurationUserInfoKey, host::PlistObject::real64(0.5));
    host::Notification notification{host::kKeyboardWillShowNotification, nullptr, info};
    view->onUIKeyboardNotification(notification);
    ASSERT_EQ(ime.shows.size(), 1u);
    // Flipped: begin y 0, end y 0; the offset of -50 moves the begin frame and extends both.
    EXPECT_FLOAT_EQ(ime.shows[0].begin.origin.y, -50);
    EXPECT_FLOAT_EQ(ime.shows[0].begin.size.height, 150);
    EXPECT_FLOAT_EQ(ime.shows[0].end.origin.y, 0);
    EXPECT_FLOAT_EQ(ime.shows[0].end.size.height, 170);
    EXPECT_FLOAT_EQ(ime.shows[0].duration, 0.5f);
}

TEST_F(EMEAGLViewTextTest, SlidingTheViewMovesItUpFromWhereItWasMade) {
    glView->setDesignResolutionSize(200, 150, GLView::ResolutionPolicy::STRETCH);  // scale 2
    // The distance is in design units: 30 * 2 = 60 points upwards.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 30);
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, -60);
    // A negative distance counts as none, and the slide is measured from the original place, not
    // from -60, so the view returns to 0.
    view->doAnimationWhenKeyboardMoveWithDuration(0.25f, -5);
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, 0);
    EXPECT_FLOAT_EQ(view->getFrame().size.height, 300);
}

}  // namespace
}  // namespace ember::test
