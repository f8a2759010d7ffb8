/*
 * Drives the main loop by hand, mostly on its virtual clock, and checks how screen refreshes,
 * director ticks and scheduled updates relate. The fixture records the time step of each update
 * and counts buffer swaps through a fake view, so a test can tell a drawn frame from an updated
 * one. Ending the director takes effect on a later tick, so the loop has to run once more after
 * end() before it counts as stopped.
 */
#include "ember/platform/ios/MainLoop.h"

#include <gtest/gtest.h>

#include <vector>

#include "ember/core/Director.h"
#include "ember/core/Scheduler.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/TimeOfDay.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

// A view whose window can be closed.
class ClosableView : public FakeGLView {
public:
    // The view comes back autoreleased, so a caller that needs it for longer must retain it.
    static ClosableView* create() {
        auto* view = new ClosableView();
        view->setFrameSize(64, 64);
        view->autorelease();
        return view;
    }
    bool shouldClose() override { return closeRequested; }
    bool closeRequested = false;
};

class MainLoopTest : public testing::Test {
protected:
    void SetUp() override {
        loop = std::make_unique<MainLoop>(MainLoop::Timing::VIRTUAL);
        director = Director::getInstance();
        view = FakeGLView::create(64, 64);
        // The test's own reference keeps the view's counters readable after the director has let
        // go of it.
        view->retain();
        director->setOpenGLView(view);
        // Collects the step of each updated frame. The callback writes into this fixture, so the
        // director must be ended before the fixture goes away.
        director->getScheduler()->schedulePerFrame([this](float dt) { steps.push_back(dt); }, this, 0, false);
    }
    void TearDown() override {
        // A test may have stopped the loop itself. Otherwise end() only requests the purge, and
        // the unlimited run() carries it out and returns.
        if (!loop->isStopped()) {
            Director::getInstance()->end();
            loop->run();
        }
        loop.reset();
        view->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    std::unique_ptr<MainLoop> loop;
    Director* director = nullptr;
    FakeGLView* view = nullptr;
    std::vector<float> steps;
};

TEST_F(MainLoopTest, EachRefreshIsASixtiethOfASecondOfTheVirtualClock) {
    host::TimeOfDay before;
    ASSERT_TRUE(host::getTimeOfDay(&before));
    director->runWithScene(Scene::create());
    EXPECT_EQ(loop->run(4), 4u);
    EXPECT_EQ(loop->getRefreshes(), 4u);
    // The virtual clock starts at 1000 seconds, and four refreshes add 4/60, about 0.0667.
    EXPECT_NEAR(loop->getVirtualClock()->now() - 1000.0, 4.0 / 60, 1e-9);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0], 0.0f);  // the first frame after the start
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 1.0f / 60, 1e-6);
    EXPECT_EQ(view->swaps, 4);
}

TEST_F(MainLoopTest, APausedDirectorTicksEveryFifteenRefreshes) {
    director->runWithScene(Scene::create());
    loop->run(2);
    director->pause();
    EXPECT_DOUBLE_EQ(loop->getAnimationInterval(), 0.25);
    // 0.25 s at 60 refreshes a second is one tick in 15 refreshes.
    EXPECT_EQ(loop->getFrameInterval(), 15);
    const uint64_t refreshes = loop->getRefreshes();
    loop->run(2);
    // run() counts ticks, not refreshes: two paused ticks take 2 * 15 = 30 refreshes.
    EXPECT_EQ(loop->getRefreshes() - refreshes, 30u);
    EXPECT_EQ(view->swaps, 4);    // paused frames are still drawn
    EXPECT_EQ(steps.size(), 2u);  // but not updated

    director->resume();
    EXPECT_EQ(loop->getFrameInterval(), 1);
    loop->run(2);
    ASSERT_EQ(steps.size(), 4u);
    // The first step after resuming is zero, so the paused time does not reach the updates as one
    // big jump.
    EXPECT_EQ(steps[2], 0.0f);
    EXPECT_NEAR(steps[3], 1.0f / 60, 1e-6);
}

TEST_F(MainLoopTest, TheRunLoopIsDrainedEveryRefresh) {
    int ran = 0;
    host::RunLoop::main().post([&] { ++ran; });
    // Adding 10 rather than 1 shows which callback ran: 1 is the posted one alone, 11 is both once
    // each.
    host::RunLoop::main().addTimer(0.05, false, [&] { ran += 10; });
    director->runWithScene(Scene::create());
    loop->refresh();
    EXPECT_EQ(ran, 1);
    loop->refresh();
    loop->refresh();
    EXPECT_EQ(ran, 11);  // 3/60 s is past 0.05 s
}

TEST_F(MainLoopTest, TheLoopStopsAfterTheDirectorPurgesItself) {
    director->runWithScene(Scene::create());
    loop->run(3);
    director->end();
    const uint64_t ticks = loop->run(100);
    EXPECT_EQ(ticks, 1u);  // the purging tick, then nothing
    EXPECT_TRUE(loop->isStopped());
    EXPECT_FALSE(loop->refresh());
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->swaps, 3);  // the purging tick draws nothing
}

TEST_F(MainLoopTest, ClosingTheWindowEndsTheDirector) {
    ClosableView* closable = ClosableView::create();
    // Retained because its counters are read after the director has ended.
    closable->retain();
    director->setOpenGLView(closable);
    director->runWithScene(Scene::create());
    loop->run(2);
    closable->closeRequested = true;
    // Without a tick limit this returns only because the close request ends the director.
    loop->run();
    EXPECT_TRUE(loop->isStopped());
    EXPECT_EQ(closable->ends, 1);
    // Both swaps come from the two ticks before the request.
    EXPECT_EQ(closable->swaps, 2);
    closable->release();
}

TEST(MainLoopRealTime, FollowsTheSteadyClock) {
    MainLoop loop(MainLoop::Timing::REAL);
    EXPECT_EQ(loop.getVirtualClock(), nullptr);
    Director* director = Director::getInstance();
    // No scene or view is set here, so the animation is started directly instead of through
    // runWithScene.
    director->startAnimation();
    EXPECT_EQ(loop.run(3), 3u);
    // Holds only for a director that has counted no earlier frames.
    EXPECT_EQ(director->getTotalFrames(), 3u);
    director->end();
    loop.run();
    EXPECT_TRUE(loop.isStopped());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace ember::test
