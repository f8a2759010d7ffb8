/*
 * Tests the driver that turns display refreshes into calls of the director's main loop. The
 * fixture puts the director on a headless view and schedules an update that records the time step
 * of each frame, so steps counts the updates while the view's swap count tells how many frames
 * were shown. Tests then move time on with refresh(). The driver's interval is a whole number of
 * refreshes between two ticks, and the driver is a shared object that goes away with destroy() or
 * when the director ends its view.
 */
#include "ember/platform/ios/EMDirectorCaller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ember/core/Scheduler.h"
#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// The director on a headless view, its frames counted by a per-frame update.
class EMDirectorCallerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        launchHost();
        director = Director::getInstance();
        view = HeadlessGLView::create(64, 48);
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        // Scheduled before the scene is run, because that starts the frame loop and the first
        // frame must be counted too.
        director->getScheduler()->schedulePerFrame([this](float dt) { steps.push_back(dt); }, this, 0, false);
        director->runWithScene(Scene::create());  // through the application: the frame loop starts
    }

    TestApplication app;
    Director* director = nullptr;
    HeadlessGLView* view = nullptr;
    std::vector<float> steps;
};

TEST_F(EMDirectorCallerTest, EachRefreshIsAFrameOfASixtiethOfASecond) {
    EMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    refresh(4);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0], 0.0f);  // the first frame after the start
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 1.0f / 60, 1e-5);
    EXPECT_EQ(view->getSwapCount(), 4);
}

TEST_F(EMDirectorCallerTest, StartingTwiceLeavesOneTimer) {
    EMDirectorCaller* caller = EMDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();
    caller->startMainLoop();
    // A second timer would run the main loop twice in each refresh, giving 6 steps instead of 3
    // below.
    EXPECT_EQ(host::DisplayLink::activeCount(), 1u);
    refresh(3);
    EXPECT_EQ(steps.size(), 3u);
}

TEST_F(EMDirectorCallerTest, AQuarterSecondIntervalRunsTheMainLoopFourTimesPerSixtyRefreshes) {
    EMDirectorCaller* caller = EMDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(0.25);
    // A quarter of a second is 15 refreshes at 60 a second, so 60 refreshes hold 60 / 15 = 4
    // ticks.
    EXPECT_EQ(caller->getInterval(), 15);
    refresh(60);
    EXPECT_EQ(view->getSwapCount(), 4);
    caller->setAnimationInterval(1.0 / 60);
    EXPECT_EQ(caller->getInterval(), 1);
    refresh(60);
    // The count goes on from the 4 swaps above: one tick in each of 60 refreshes makes 64.
    EXPECT_EQ(view->getSwapCount(), 64);
    // Pausing asks for the quarter second through the director and the application.
    director->pause();
    EXPECT_EQ(caller->getInterval(), 15);
    EXPECT_EQ(host::DisplayLink::activeCount(), 1u);
}

TEST_F(EMDirectorCallerTest, AnIntervalNeverFallsBelowOneRefreshAndNonsenseIsIgnored) {
    EMDirectorCaller* caller = EMDirectorCaller::sharedDirectorCaller();
    // Set to 2 first, so that a bad value which reset the interval to its default of 1 would be
    // noticed.
    caller->setAnimationInterval(1.0 / 30);
    ASSERT_EQ(caller->getInterval(), 2);
    LogCapture log;
    // NaN is neither below nor equal to zero, so a test for values up to zero would not catch it.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        caller->setAnimationInterval(bad);
        EXPECT_EQ(caller->getInterval(), 2) << bad;
    }
    EXPECT_EQ(log.count(), 3u);
    EXPECT_TRUE(caller->isRunning());
    // Half a refresh is a valid request and is raised to 1, unlike the values above, which leave
    // the interval as it was.
    caller->setAnimationInterval(1.0 / 120);
    EXPECT_EQ(caller->getInterval(), 1);
    caller->setInterval(0);
    EXPECT_EQ(caller->getInterval(), 1);
}

TEST_F(EMDirectorCallerTest, TheLoopKeepsFiringWhileTheAnimationIsStopped) {
    refresh(2);
    director->stopAnimation();
    refresh(5);
    // The five refreshes still reach the driver, but nothing is drawn, so the count stays at the 2
    // frames from before the stop.
    EXPECT_EQ(view->getSwapCount(), 2);
    EXPECT_EQ(host::DisplayLink::activeCount(), 1u);
    director->startAnimation();  // rebuilds the timer; the first step is zero
    refresh(2);
    // Two frames came before the stop and two after it, so index 2 is the first after the restart.
    // The stopped time is not handed on as one long step.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2], 0.0f);
}

TEST_F(EMDirectorCallerTest, EachTickMakesTheViewsContextCurrent) {
    // Cleared first, so the context found after the refresh can only have been set during the
    // tick.
    host::GLContext::setCurrentContext(nullptr);
    refresh(1);
    EXPECT_EQ(host::GLContext::currentContext(), view->getEAGLView()->getContext());
}

TEST_F(EMDirectorCallerTest, EndingTheDirectorDestroysTheDriverInsideItsOwnTick) {
    refresh(2);
    // The end takes effect in the next main loop call, so the refresh below runs the purge instead
    // of a frame and steps stays at 2.
    director->end();
    refresh(1);  // the purge ends the view, which destroys the driver from inside its display link
    EXPECT_EQ(host::DisplayLink::activeCount(), 0u);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_FALSE(host::Application::shared().isRunning());  // the frame loop is gone: so is the run
    // Asking again makes a new driver with the default interval, and it stays idle until it is
    // started.
    EMDirectorCaller* fresh = EMDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(fresh->getInterval(), 1);
    EXPECT_FALSE(fresh->isRunning());
}

TEST_F(EMDirectorCallerTest, AfterDestroyNoMainLoopCallHappens) {
    refresh(1);
    // The display link has to go along with the driver, or the next refresh would call an object
    // that no longer exists. The five refreshes add nothing to the one step already taken.
    EMDirectorCaller::destroy();
    refresh(5);
    EXPECT_EQ(steps.size(), 1u);
}

}  // namespace
}  // namespace ember::test
