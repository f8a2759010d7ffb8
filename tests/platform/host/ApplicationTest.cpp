/*
 * Runs the host application against a headless display with a manual clock and checks what reaches
 * views, delegate, observers and disk. Display events go in through handleEvents or through script
 * lines tied to a frame number; views and delegate write what they hear into one shared log of
 * strings, which the tests compare in order. Time passes only as refreshes are made, so frame
 * counts stand for seconds at 60 per second. The application, run loop, main display and
 * notification center are shared by the process, so a test has to take back what it registers or
 * sets there.
 */
#include "ember/platform/host/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/ApplicationDelegate.h"
#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/HeadlessDisplay.h"
#include "ember/platform/host/Keyboard.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/KeyboardNotifications.h"
#include "ember/platform/host/MotionManager.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/UserDefaults.h"
#include "ember/platform/host/Window.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace ember::host {
namespace {

using Kind = DisplayEvent::Kind;

// Writes what it hears as "b1@10,20" (phase, id, point in the view) into the log.
class RecordingView : public View {
public:
    // The log is borrowed and must outlive the view.
    RecordingView(const Rect& frame, std::vector<std::string>* log) : View(frame), _log(log) {}

    void touchesBegan(const std::vector<const Touch*>& t) override { record('b', t); }
    void touchesMoved(const std::vector<const Touch*>& t) override { record('m', t); }
    void touchesEnded(const std::vector<const Touch*>& t) override { record('e', t); }
    void touchesCancelled(const std::vector<const Touch*>& t) override { record('c', t); }

    // The keyboard test depends on this and the next answer: the view has to accept first
    // responder status and ask for text.
    bool canBecomeFirstResponder() override { return true; }
    bool takesTextInput() const override { return true; }
    void insertText(const std::string& text) override { _log->push_back("text:" + text); }
    void deleteBackward() override { _log->push_back("backspace"); }
    void setMarkedText(const std::string& text) override { _log->push_back("mark:" + text); }
    void unmarkText() override { _log->push_back("unmark"); }

    // Counts layout passes, so a test can tell that several changes were joined into one.
    int layouts = 0;

protected:
    void layoutSubviews() override { ++layouts; }

private:
    // Writes one log entry per callback, however many touches it carries, so the grouping can be
    // checked too. With the view at (100, 50), touch 1 at screen point (110, 60) gives "b1@10,10
    // ". The cast drops fractions, and each touch leaves a trailing space that the expected
    // strings must include.
    void record(char phase, const std::vector<const Touch*>& touches) {
        std::string call(1, phase);
        for (const Touch* t : touches) {
            float x = 0, y = 0;
            convertFromScreen(t->x, t->y, &x, &y);
            call += std::to_string(t->id) + "@" + std::to_string(static_cast<int>(x)) + "," +
                    std::to_string(static_cast<int>(y)) + " ";
        }
        _log->push_back(call);
    }

    std::vector<std::string>* _log;
};

// A button whose lifted finger changes several keys of a store at once, as the game's gift does.
class GiftButton : public View {
public:
    // The store is borrowed and must outlive the button.
    GiftButton(const Rect& frame, UserDefaults* store) : View(frame), _store(store) {}
    void touchesEnded(const std::vector<const Touch*>&) override {
        // Read once before the writes, so the three values derived from it agree: the first gift
        // gives bolus 5, defense 5 and taken 1.
        const int64_t taken = _store->integerForKey("taken") + 1;
        _store->setIntegerForKey("coins", _store->integerForKey("coins") + 80000);
        _store->setIntegerForKey("bolus", taken * 5);
        _store->setIntegerForKey("defense", taken * 5);
        _store->setIntegerForKey("taken", taken);
    }

private:
    UserDefaults* _store;
};

// Logs each life cycle call under a short name. The two hooks let a test act inside launch and
// termination, and run after their entry is in the log.
class Recorder : public ApplicationDelegate {
public:
    explicit Recorder(std::vector<std::string>* log) : _log(log) {}
    bool didFinishLaunching() override {
        _log->push_back("launch");
        if (onLaunch) onLaunch();
        return launches;
    }
    void willResignActive() override { _log->push_back("resign"); }
    void didBecomeActive() override { _log->push_back("active"); }
    void didEnterBackground() override { _log->push_back("background"); }
    void willEnterForeground() override { _log->push_back("foreground"); }
    void willTerminate() override {
        _log->push_back("terminate");
        if (onTerminate) onTerminate();
    }

    // The answer given to the application; false makes the launch fail.
    bool launches = true;
    std::function<void()> onLaunch;
    std::function<void()> onTerminate;

private:
    std::vector<std::string>* _log;
};

// Puts a 200x100 recording view at (100, 50) in a 400x300 window, which leaves room around it for
// touches that hit the window alone. The application is not launched here, so a test can first set
// hooks or register observers.
class HostApplicationTest : public testing::Test {
protected:
    void SetUp() override {
        // The main display is in place before the window is made and shown.
        display = std::make_shared<HeadlessDisplay>(400, 300, 1);
        Display::setMain(display);
        window = std::make_unique<Window>(Rect{0, 0, 400, 300});
        view = std::make_unique<RecordingView>(Rect{100, 50, 200, 100}, &log);
        window->addSubview(view.get());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The application finishes while the view and window still exist; only then are they
        // destroyed and the display taken away. Draining last runs work still queued, so it does
        // not spill into the next test.
        Application::shared().finish();
        view.reset();
        window.reset();
        Display::setMain(nullptr);
        RunLoop::main().drain();
    }

    // Clears the launch's own entries, so a test's log starts with what it does itself. The ASSERT
    // returns from this helper alone; the calling test would carry on.
    void launch(Application::Options options = {}) {
        ASSERT_TRUE(Application::shared().launch(&delegate, options));
        log.clear();
    }
    // The point is in screen coordinates, not in those of the view.
    static DisplayEvent touch(Kind kind, intptr_t id, float x, float y) {
        DisplayEvent e;
        e.kind = kind;
        e.touchId = id;
        e.x = x;
        e.y = y;
        return e;
    }
    static DisplayEvent event(Kind kind) {
        DisplayEvent e;
        e.kind = kind;
        return e;
    }

    // Declared before the delegate and the view, which keep its address, so it is destroyed after
    // them.
    std::vector<std::string> log;
    Recorder delegate{&log};
    std::shared_ptr<HeadlessDisplay> display;
    std::unique_ptr<Window> window;
    std::unique_ptr<RecordingView> view;
};

// Consecutive downs in one batch arrive as a single touchesBegan call. A touch stays with the view
// it began on even when it leaves it: the cancel at (1, 2) is reported as (1 - 100, 2 - 50) =
// (-99, -48). Touch 3 began outside the view, so none of its events appear.
TEST_F(HostApplicationTest, TouchesGoToTheViewUnderThemInItsOwnPoints) {
    launch();
    // Off by default, and without it the second finger would be refused.
    view->setMultipleTouchEnabled(true);
    Application::shared().handleEvents({touch(Kind::TOUCH_DOWN, 1, 110, 60), touch(Kind::TOUCH_DOWN, 2, 120, 70),
                                        touch(Kind::TOUCH_DOWN, 3, 10, 10),  // on the window only
                                        touch(Kind::TOUCH_MOVE, 1, 150, 80), touch(Kind::TOUCH_UP, 3, 0, 0),
                                        touch(Kind::TOUCH_UP, 1, 160, 90), touch(Kind::TOUCH_CANCEL, 2, 1, 2)});
    EXPECT_EQ(log, (std::vector<std::string>{"b1@10,10 2@20,20 ", "m1@50,30 ", "e1@60,40 ", "c2@-99,-48 "}));
    EXPECT_EQ(Application::shared().getActiveTouchCount(), 0u);
}

// Finger 2 goes down while finger 1 holds the view and is refused for good: its move after finger
// 1 has lifted is not heard either. Finger 3, a fresh down, is accepted although finger 2 is still
// on the screen.
TEST_F(HostApplicationTest, WithoutMultipleTouchTheFirstFingerOwnsTheViewUntilItEnds) {
    launch();
    ASSERT_FALSE(view->isMultipleTouchEnabled());
    Application::shared().handleEvents({touch(Kind::TOUCH_DOWN, 1, 110, 60), touch(Kind::TOUCH_DOWN, 2, 120, 70),
                                        touch(Kind::TOUCH_MOVE, 2, 130, 70), touch(Kind::TOUCH_UP, 1, 110, 60),
                                        touch(Kind::TOUCH_MOVE, 2, 140, 70), touch(Kind::TOUCH_DOWN, 3, 150, 70)});
    EXPECT_EQ(log, (std::vector<std::string>{"b1@10,10 ", "e1@10,10 ", "b3@50,20 "}));
}

TEST_F(HostApplicationTest, ResigningOrGoingToTheBackgroundCancelsEveryTouch) {
    launch();
    view->setMultipleTouchEnabled(true);
    Application& app = Application::shared();
    app.handleEvents({touch(Kind::TOUCH_DOWN, 1, 110, 60), touch(Kind::TOUCH_DOWN, 2, 120, 60),
                      event(Kind::RESIGN_ACTIVE)});
    // Both touches are cancelled in one call at their last points, and before the delegate hears
    // of the resignation.
    EXPECT_EQ(log, (std::vector<std::string>{"b1@10,10 2@20,10 ", "c1@10,10 2@20,10 ", "resign"}));
    EXPECT_EQ(app.getActiveTouchCount(), 0u);
    log.clear();
    // Inactive: no new touch; the end of a cancelled one goes nowhere.
    app.handleEvents({touch(Kind::TOUCH_DOWN, 3, 110, 60), touch(Kind::TOUCH_UP, 1, 110, 60)});
    EXPECT_TRUE(log.empty());
}

// Going to the background from the active state passes through resigning first. The BECOME_ACTIVE
// sent while in the background has no effect; activation works only after ENTER_FOREGROUND.
TEST_F(HostApplicationTest, TheLifeCycleGoesThroughItsStatesInOrderAndIsPosted) {
    std::vector<std::string> posted;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Observers are registered before the launch, since its activation is posted as well.
    for (const char* name : {kApplicationWillResignActiveNotification, kApplicationDidBecomeActiveNotification,
                             kApplicationDidEnterBackgroundNotification,
                             kApplicationWillEnterForegroundNotification, kApplicationWillTerminateNotification})
        center.addObserver(name, [&posted](const Notification& n) { posted.push_back(n.name); }, this);
    ASSERT_TRUE(Application::shared().launch(&delegate, {}));
    EXPECT_EQ(log, (std::vector<std::string>{"launch", "active"}));
    log.clear();
    Application& app = Application::shared();
    app.handleEvents({event(Kind::ENTER_BACKGROUND)});
    EXPECT_EQ(app.getState(), Application::State::BACKGROUND);
    app.handleEvents({event(Kind::BECOME_ACTIVE), event(Kind::ENTER_FOREGROUND), event(Kind::BECOME_ACTIVE),
                      event(Kind::RESIGN_ACTIVE), event(Kind::BECOME_ACTIVE)});
    EXPECT_EQ(log, (std::vector<std::string>{"resign", "background", "foreground", "active", "resign", "active"}));
    EXPECT_EQ(app.getState(), Application::State::ACTIVE);
    // One activation from the launch plus the six changes logged after it.
    ASSERT_EQ(posted.size(), 7u);
    EXPECT_EQ(posted[0], kApplicationDidBecomeActiveNotification);  // the launch
    EXPECT_EQ(posted[2], kApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(posted[3], kApplicationWillEnterForegroundNotification);
    // The observers hold a reference to the local list, so they must go before it does.
    center.removeObserver(this);
}

TEST_F(HostApplicationTest, TheRunEndsWhenQuitOnceTheDisplayLinksAreGone) {
    std::unique_ptr<DisplayLink> link;
    int ticks = 0;
    delegate.onLaunch = [&] {
        // Made inside the launch so that the run finds a live link when it begins to refresh.
        link = std::make_unique<DisplayLink>([&] { ++ticks; });
        link->addToRunLoop();
    };
    // Quitting alone does not end the run while a link is alive, so the delegate gives up its link
    // on termination.
    delegate.onTerminate = [&] { link->invalidate(); };
    Application::Options options;
    options.scriptLines = {"frame 5 quit"};
    const double start = display->getClock().now();
    EXPECT_EQ(Application::shared().run(&delegate, options), 0);
    EXPECT_EQ(ticks, 4);  // the quit comes before the fifth refresh's frame
    EXPECT_EQ(Application::shared().getRefreshCount(), 5u);
    // Five refreshes move the manual clock by five sixtieths of a second, with no real waiting.
    EXPECT_NEAR(display->getClock().now() - start, 5.0 / 60, 1e-9);
    EXPECT_EQ(log.back(), "terminate");
}

// Whatever a turn changes, in its launch, touches, frame, posted functions or timers, reaches the
// disk in one write at the turn's end; a turn that changes nothing writes nothing.
TEST_F(HostApplicationTest, EachTurnWritesTheUserDefaultsAtMostOnce) {
    test::TempDir dir;
    const std::string path = dir.file("prefs.plist");
    RunLoop::main().endTurn();  // what earlier tests left
    // Declared after the temporary directory and before the button and link that use it, so it
    // goes after its users and before its directory.
    UserDefaults store(path);
    GiftButton gift(Rect{0, 0, 50, 50}, &store);
    window->addSubview(&gift);
    std::unique_ptr<DisplayLink> link;
    delegate.onLaunch = [&] {
        // Five keys change during the launch, yet they must cost one write.
        for (const char* key : {"bolus", "defense", "coins", "pet"}) store.setIntegerForKey(key, 1);
        store.setBoolForKey("firstPlay", false);
        link = std::make_unique<DisplayLink>([&] {
            const uint64_t refresh = Application::shared().getRefreshCount();
            if (refresh == 5 || refresh == 6) {  // a reward and its task marked done
                store.setIntegerForKey("coins", store.integerForKey("coins") + 2811);
                store.setBoolForKey("task" + std::to_string(refresh), true);
            }
            if (refresh == 6) {
                // Leaves one change to a posted function and one to a timer with no delay, to show
                // that work outside the frame callback is gathered into a turn's write too.
                RunLoop::main().post([&] { store.setIntegerForKey("relive", 1); });
                RunLoop::main().addTimer(0.0, false, [&] { store.setIntegerForKey("timer", 1); });
            }
            if (refresh == 8) store.setIntegerForKey("coins", store.integerForKey("coins"));  // no change
        });
        link->addToRunLoop();
    };
    Application::Options options;
    // Down and up fall in the same frame, so the whole tap, with its four changed keys, belongs to
    // one turn.
    options.scriptLines = {"frame 3 down id=1 x=10 y=10", "frame 3 up id=1 x=10 y=10",
                           "frame 6 down id=1 x=10 y=10", "frame 6 up id=1 x=10 y=10"};
    ASSERT_TRUE(Application::shared().launch(&delegate, options));
    EXPECT_EQ(store.writeCount(), 1u);  // the launch's turn
    std::vector<uint64_t> writes;
    for (int i = 0; i < 10; ++i) {
        const uint64_t before = store.writeCount();
        ASSERT_TRUE(Application::shared().refresh());
        writes.push_back(store.writeCount() - before);
        // The disk holds what the turn left.
        const auto onDisk = propertyListFromFile(path);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->find("coins")->integerValue(), store.integerForKey("coins")) << i + 1;
        // The key is missing until the first gift in refresh 3, so this also catches a file that
        // is ahead of the store or behind it.
        EXPECT_EQ(onDisk->find("taken") != nullptr, store.objectForKey("taken").has_value()) << i + 1;
    }
    // By refresh: 3 is the first gift, 5 a reward, 6 a gift and a reward joined in one write, 7
    // the work that refresh 6 left to the run loop. Refresh 8 sets coins to the value they already
    // have, which writes nothing.
    EXPECT_EQ(writes, (std::vector<uint64_t>{0, 0, 1, 0, 1, 1, 1, 0, 0, 0}));
    // 1 from the launch, two gifts of 80000 and two rewards of 2811 make 165623.
    EXPECT_EQ(store.integerForKey("coins"), 1 + 2 * 80000 + 2 * 2811);
    EXPECT_EQ(store.integerForKey("timer"), 1);
}

// The link invalidates itself inside its own callback at refresh 3, and the run finishes that
// refresh before it ends. The second run counts from zero again, giving 7 and not 10.
TEST_F(HostApplicationTest, TheRunEndsWithTheLastDisplayLinkAndAfterItsFrames) {
    std::unique_ptr<DisplayLink> link;
    delegate.onLaunch = [&] {
        link = std::make_unique<DisplayLink>([&] {
            if (Application::shared().getRefreshCount() == 3) link->invalidate();
        });
        link->addToRunLoop();
    };
    EXPECT_EQ(Application::shared().run(&delegate, {}), 0);
    EXPECT_EQ(Application::shared().getRefreshCount(), 3u);

    delegate.onLaunch = nullptr;  // no link at all: the frames end it
    Application::Options options;
    options.frames = 7;
    EXPECT_EQ(Application::shared().run(&delegate, options), 0);
    EXPECT_EQ(Application::shared().getRefreshCount(), 7u);
}

// Three ways to fail: the delegate refuses the launch, something calls fail during a launch that
// otherwise succeeds, and the script cannot be read.
TEST_F(HostApplicationTest, AFailedLaunchOrAFailureEndsTheRunWithStatusOne) {
    delegate.launches = false;
    test::LogCapture capture;
    EXPECT_EQ(Application::shared().run(&delegate, {}), 1);
    delegate.launches = true;
    delegate.onLaunch = [] { Application::shared().fail("no surface"); };
    EXPECT_EQ(Application::shared().run(&delegate, {}), 1);
    EXPECT_EQ(capture.all().back(), "no surface");
    Application::Options options;
    options.scriptPath = "/nonexistent/script.txt";
    // Without this the hook would call fail again and the status would say nothing about the
    // script.
    delegate.onLaunch = nullptr;
    EXPECT_EQ(Application::shared().run(&delegate, options), 1);
}

TEST_F(HostApplicationTest, LayoutWaitsForTheRunLoopsNextPass) {
    // Runs the layout still pending from SetUp, so that it is not counted among those below.
    RunLoop::main().drain();
    const int before = view->layouts;
    view->setFrame(Rect{100, 50, 201, 100});
    view->setContentScaleFactor(2);
    EXPECT_EQ(view->layouts, before);
    EXPECT_TRUE(view->needsLayout());
    RunLoop::main().drain();
    EXPECT_EQ(view->layouts, before + 1);  // both changes, one layout
    // 201 points at a scale of 2.
    EXPECT_EQ(view->getDrawableWidth(), 402);
    auto gone = std::make_unique<RecordingView>(Rect{0, 0, 1, 1}, &log);
    gone.reset();
    RunLoop::main().drain();  // the pending layout of a view that went does nothing
}

// Becoming first responder posts the "will show" notification at once, while the "did show" one
// waits until the keyboard has finished moving; hiding works the same way. Text events go to the
// first responder and are dropped when there is none.
TEST_F(HostApplicationTest, TheKeyboardShowsForTheFirstResponderAndTextReachesIt) {
    launch();
    std::vector<std::string> heard;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                             kKeyboardWillHideNotification, kKeyboardDidHideNotification})
        center.addObserver(
            name,
            [&heard](const Notification& n) {
                // The frame where the keyboard will come to rest, so its top edge tells shown
                // (180) from hidden (300, the bottom of the screen).
                const Rect end = Keyboard::frameOf(n.userInfo, kKeyboardFrameEndUserInfoKey);
                heard.push_back(n.name + " " + std::to_string(static_cast<int>(end.y)));
            },
            this);
    Application& app = Application::shared();
    app.handleEvents({event(Kind::TEXT)});
    EXPECT_TRUE(log.empty());  // no first responder yet
    ASSERT_TRUE(view->becomeFirstResponder());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::string(kKeyboardWillShowNotification) + " 180");  // 300 - 40 %
    EXPECT_FALSE(Keyboard::isShown());
    // 16 / 60 = 0.267 s, just over the 0.25 s needed.
    for (int i = 0; i < 16; ++i) app.refresh();  // past the quarter second of the move
    EXPECT_TRUE(Keyboard::isShown());
    ASSERT_EQ(heard.size(), 2u);
    DisplayEvent text = event(Kind::TEXT);
    // One accented letter in two UTF-8 bytes, which must arrive together in a single insertText.
    text.text = "\xC3\xA9";
    DisplayEvent mark = event(Kind::MARKED_TEXT);
    mark.text = "ni";
    app.handleEvents({text, mark, event(Kind::UNMARK_TEXT), event(Kind::BACKSPACE)});
    EXPECT_EQ(log, (std::vector<std::string>{"text:\xC3\xA9", "mark:ni", "unmark", "backspace"}));
    view->resignFirstResponder();
    for (int i = 0; i < 16; ++i) app.refresh();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3], std::string(kKeyboardDidHideNotification) + " 300");
    EXPECT_FALSE(Keyboard::isShown());
    center.removeObserver(this);
}

// The event sets the reading, and the refreshes move the clock that the updates run on. The range
// allowed for the count absorbs rounding in the sums of sixtieths.
TEST_F(HostApplicationTest, TheMotionManagerReadsTheSensorEveryInterval) {
    launch();
    std::vector<AccelerometerData> readings;
    MotionManager motion;
    motion.setAccelerometerUpdateInterval(0.05);
    motion.startAccelerometerUpdates([&](const AccelerometerData& d) { readings.push_back(d); });
    DisplayEvent accel = event(Kind::ACCELERATION);
    accel.ax = 0.5;
    accel.az = -0.87;
    Application::shared().handleEvents({accel});
    for (int i = 0; i < 12; ++i) Application::shared().refresh();  // 0.2 s
    // Every 0.05 s: four in 0.2 s, or three when the last falls just after the last refresh.
    ASSERT_GE(readings.size(), 3u);
    ASSERT_LE(readings.size(), 4u);
    const size_t taken = readings.size();
    EXPECT_DOUBLE_EQ(readings[0].x, 0.5);
    EXPECT_DOUBLE_EQ(readings[0].z, -0.87);
    EXPECT_GT(readings[1].timestamp, readings[0].timestamp);
    motion.stopAccelerometerUpdates();
    for (int i = 0; i < 12; ++i) Application::shared().refresh();
    // Twelve more refreshes after the stop must add no reading.
    EXPECT_EQ(readings.size(), taken);
    // The device's acceleration is static and would otherwise keep this test's values for later
    // ones.
    MotionManager::setDeviceAcceleration(0, 0, -1);
}

// A screen wider than tall reads as landscape right, a taller one as portrait. Both answers are
// taken from the main display when asked, so swapping it changes them with no new launch.
TEST_F(HostApplicationTest, TheOrientationAndTheDeviceKindFollowTheScreen) {
    Application& app = Application::shared();
    EXPECT_EQ(app.getStatusBarOrientation(), Application::LANDSCAPE_RIGHT);
    EXPECT_FALSE(app.isPad());
    Display::setMain(std::make_shared<HeadlessDisplay>(768, 1024, 2));
    EXPECT_EQ(app.getStatusBarOrientation(), Application::PORTRAIT);
    EXPECT_TRUE(app.isPad());
    // An orientation set by hand wins over the portrait shape of the screen.
    app.setStatusBarOrientation(Application::LANDSCAPE_LEFT);
    EXPECT_EQ(app.getStatusBarOrientation(), Application::LANDSCAPE_LEFT);
    // The application object outlives the test, so LANDSCAPE_LEFT must not stay set on it.
    app.setStatusBarOrientation(0);
    test::LogCapture capture;
    EXPECT_FALSE(app.openURL("https://example.org/"));  // a headless screen opens nothing
}

}  // namespace
}  // namespace ember::host
