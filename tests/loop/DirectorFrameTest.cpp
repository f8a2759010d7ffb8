/*
 * Drives the director's main loop with a clock set by hand and checks what one tick does and in
 * which order. The view, the recording scenes, the frame events and a scheduled update write to
 * one shared call log, so a single comparison fixes their order across all of them. Other tests
 * follow the time step, pause and resume, stopping, and the ways to end, reset or restart a
 * director. A tick draws only while the animation runs, so each test starts it directly or through
 * runWithScene before counting frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/DisplayLinkDirector.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/EventDispatcher.h"
#include "tests/core/RefProbe.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReleaseHandle.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

constexpr float kFrame = 1.0f / 60;

// A clock whose reading is not a time.
class BrokenClock : public host::Clock {
public:
    // NaN fails every ordered comparison, so a plain check for a negative step would let it
    // through into the time step.
    double now() const override { return std::numeric_limits<double>::quiet_NaN(); }
};

class DirectorFrameTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // Records each interval the director announces. Tests clear the list after startAnimation,
        // which announces one too, when only later changes matter.
        Director::setAnimationIntervalHandler([this](float seconds) { announced.push_back(seconds); });
        // The view logs to the same list as the scenes and listeners, which places poll and swap
        // among their entries.
        view = attachView(800, 480, 800, 480, GLView::ResolutionPolicy::STRETCH, &calls);
    }

    // Logs the director's four frame events and a per-frame update by name.
    void listenToTheFrame() {
        // Call this again after a reset, which removes both these listeners and the scheduled
        // update.
        for (const char* name : {"director_before_update", "director_after_update", "director_after_visit",
                                 "director_after_draw"}) {
            const std::string event = name;
            auto* listener = EventListenerCustom::create(event, [this, event](EventCustom* e) {
                EXPECT_EQ(e->getUserData(), director);
                // sizeof counts the terminating null, so the prefix length is 10 - 1 = 9 and
                // "director_before_update" is logged as "before_update".
                calls.push_back(event.substr(sizeof("director_") - 1));
            });
            director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
        director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                calls.push_back("update");
                steps.push_back(dt);
            },
            this, 0, false);
    }

    // One host tick after the clock moved by `seconds`.
    void tick(double seconds = kFrame) {
        clock->advance(seconds);
        director->mainLoop();
    }

    FakeGLView* view = nullptr;
    CallLog calls;
    std::vector<float> steps;
    std::vector<float> announced;
};

TEST_F(DirectorFrameTest, AFrameRunsItsStepsInOrder) {
    listenToTheFrame();
    director->runWithScene(RecordingScene::create("a", &calls));
    calls.clear();
    tick();
    // The scene switch comes after the updates and before the visit, so a new scene enters and is
    // drawn in the same frame but gets its first update in the next one.
    EXPECT_EQ(calls, (CallLog{"poll", "before_update", "update", "after_update", "a:enter", "a:finished",
                              "after_visit", "after_draw", "swap"}));
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(director->getRunningScene()->getName(), "a");

    // Without a running scene there is no visit event.
    director->reset();
    // A reset stops the animation; without this call the tick would run no frame. The view
    // survives the reset, as poll and swap below show, and so does the frame count, which goes on
    // to 2.
    director->startAnimation();
    listenToTheFrame();
    calls.clear();
    tick();
    EXPECT_EQ(calls, (CallLog{"poll", "before_update", "update", "after_update", "after_draw", "swap"}));
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorFrameTest, TheFrameCountIsUpBeforeTheSwapAndTheModelViewIsRestored) {
    // This event comes while the frame's own entry is on top of the model-view stack, so the
    // translation overwrites that entry and not the one beneath.
    auto* listener = EventListenerCustom::create("director_after_visit", [this](EventCustom*) {
        Mat4 moved;
        Mat4::createTranslation(5, 6, 7, &moved);
        director->loadMatrix(Director::MatrixStackType::MODELVIEW, moved);
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    director->runWithScene(Scene::create());
    tick();
    // The frame pushed the model-view stack and popped it: what the frame loaded is gone.
    const Mat4& top = director->getMatrix(Director::MatrixStackType::MODELVIEW);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(top.m[i], Mat4::IDENTITY.m[i]);
    EXPECT_EQ(view->swaps, 1);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorFrameTest, TheTimeStepIsZeroAfterAStartAndFollowsTheClock) {
    listenToTheFrame();
    director->startAnimation();
    // Half a second passes before the first frame, but the step must be 0, or everything animated
    // would jump at the start.
    tick(0.5);  // the start-up time is not counted
    tick();
    tick(0.25);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0.0f);
    EXPECT_NEAR(steps[1], kFrame, 1e-6);
    EXPECT_NEAR(steps[2], 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), steps[2]);

    // A clock that goes backwards gives 0, never a negative step; time goes on from there.
    clock->set(clock->now() - 3.0);
    director->mainLoop();
    // The earlier reading has become the new reference. Measured from the time before the jump,
    // this step would be about -3 s and be cut to 0 again.
    tick();
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[3], 0.0f);
    EXPECT_NEAR(steps[4], kFrame, 1e-6);
}

TEST_F(DirectorFrameTest, AFailedClockReadGivesAZeroStepAndKeepsTheLastTime) {
    listenToTheFrame();
    director->startAnimation();
    tick();
    tick();
    ASSERT_EQ(steps.size(), 2u);

    LogCapture logs;
    auto broken = std::make_shared<BrokenClock>();
    // The broken clock serves exactly one loop, then the good one returns with its reading
    // unchanged.
    host::RunLoop::main().setClock(broken);
    director->mainLoop();
    host::RunLoop::main().setClock(clock);
    EXPECT_EQ(logs.count(), 1u);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2], 0.0f);

    // The next good reading measures from the last good one.
    clock->advance(0.1);
    director->mainLoop();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_NEAR(steps[3], 0.1f, 1e-6);
}

TEST_F(DirectorFrameTest, APausedFrameSkipsTheUpdatesButSwitchesScenesAndDraws) {
    listenToTheFrame();
    int timerFires = 0;
    Probe* target = Probe::create(nullptr, 0);
    // A second entry with its own target and priority shows that the pause holds back the
    // scheduler as a whole and not just the update logged by the fixture.
    director->getScheduler()->schedulePerFrame([&](float) { ++timerFires; }, target, 5, false);

    director->runWithScene(RecordingScene::create("a", &calls));
    tick();
    director->pause();
    EXPECT_TRUE(director->isPaused());
    director->replaceScene(RecordingScene::create("b", &calls));
    calls.clear();
    const int firesBefore = timerFires;
    tick(0.25);
    // The two update events are missing along with the updates, while polling, the scene switch,
    // drawing and the swap go on. The frame still counts.
    EXPECT_EQ(calls, (CallLog{"poll", "a:exitStart", "a:exit", "a:cleanup", "b:enter", "b:finished",
                              "after_visit", "after_draw", "swap"}));
    EXPECT_EQ(timerFires, firesBefore);
    EXPECT_EQ(director->getTotalFrames(), 2u);

    // The first frame after resume has a zero step, and the updates run again.
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    steps.clear();
    tick();
    ASSERT_EQ(steps.size(), 1u);
    // The quarter of a second spent paused is not handed to the updates as one large step.
    EXPECT_EQ(steps[0], 0.0f);
    EXPECT_EQ(timerFires, firesBefore + 1);
    // The entry refers to a counter local to this test, so it has to go before the test returns.
    director->getScheduler()->unscheduleAllForTarget(target);
}

TEST_F(DirectorFrameTest, PauseDrawsAtFourFramesASecondAndADoublePauseKeepsTheFirstInterval) {
    director->startAnimation();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), kFrame);
    announced.clear();
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    // The second call must not save the current 0.25 s as the interval to return to, or resume
    // would leave the director at four frames a second. It announces nothing either.
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    EXPECT_EQ(announced, (std::vector<float>{0.25f}));
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), kFrame);
    director->resume();  // not paused: nothing
    EXPECT_EQ(announced, (std::vector<float>{0.25f, kFrame}));
}

TEST_F(DirectorFrameTest, AStoppedAnimationDrawsNothingAndKeepsThePool) {
    listenToTheFrame();
    director->runWithScene(Scene::create());
    tick();
    director->stopAnimation();
    std::vector<int> destroyed;
    // The probe is left to the autorelease pool and adds 7 to the list when it is destroyed, so
    // the list shows when the pool is drained.
    Probe::create(&destroyed, 7);
    calls.clear();
    tick();
    tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(destroyed.empty());  // the pool is drained only after a drawn frame
    EXPECT_EQ(director->getTotalFrames(), 1u);

    director->startAnimation();
    // The first drawn frame after the restart drains the pool, and with it the probe made while
    // nothing was drawn.
    tick();
    EXPECT_EQ(destroyed, std::vector<int>{7});
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_EQ(steps.back(), 0.0f);  // back from the background: a zero step
}

TEST_F(DirectorFrameTest, SettingTheIntervalWhileStoppedOnlyStoresIt) {
    director->startAnimation();
    director->stopAnimation();
    announced.clear();
    // While stopped, the new value must not reach the handler, since that would set the frames
    // going again behind the caller's back.
    director->setAnimationInterval(1.0f / 30);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(static_cast<DisplayLinkDirector*>(director)->isAnimationStopped());

    director->startAnimation();
    director->setAnimationInterval(1.0f / 60);
    // startAnimation announces the stored 1/30; the change to 1/60 is announced at once because
    // the animation is now running.
    EXPECT_EQ(announced, (std::vector<float>{1.0f / 30, 1.0f / 60}));
}

TEST_F(DirectorFrameTest, EndPurgesAtTheNextTickAndDrawsNothing) {
    listenToTheFrame();
    auto* scene = RecordingScene::create("a", &calls);
    director->runWithScene(scene);
    tick();
    view->retain();  // to look at it after the purge

    // end() only marks the director. The purge waits for the next loop, so a caller in the middle
    // of a frame still finds its scene in place.
    director->end();
    EXPECT_EQ(director->getRunningScene(), scene);  // nothing visible yet
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
    calls.clear();
    Director* purged = director;
    director->mainLoop();
    // The scene is ended before the view, and no frame steps appear. The swap count stays at 1,
    // from the tick before.
    EXPECT_EQ(calls, (CallLog{"a:exit", "a:cleanup", "view:end"}));
    EXPECT_EQ(view->swaps, 1);
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u);  // the director's reference went with the end
    view->release();

    // A fresh director comes with the next use.
    director = Director::getInstance();
    EXPECT_NE(director, nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    (void)purged;
}

TEST_F(DirectorFrameTest, ResetEndsTheSceneAndKeepsOnlyTheInternalListeners) {
    director->runWithScene(RecordingScene::create("a", &calls));
    director->pushScene(RecordingScene::create("b", &calls));
    tick();
    int heard = 0;
    auto* own = EventListenerCustom::create("mine", [&](EventCustom*) { ++heard; });
    auto* internal = EventListenerCustom::create("event_come_to_foreground", [&](EventCustom*) { ++heard; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(own, 1);
    director->getEventDispatcher()->addEventListenerWithFixedPriority(internal, 1);
    int fires = 0;
    // Even an entry at system priority must be gone after the reset.
    director->getScheduler()->schedulePerFrame([&](float) { ++fires; }, this, Scheduler::PRIORITY_SYSTEM,
                                               false);

    calls.clear();
    director->reset();
    // The covered scene is cleaned up too, so that its actions let its nodes go.
    EXPECT_EQ(calls, (CallLog{"b:exit", "b:cleanup", "a:cleanup"}));
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->getScenesStack().empty());
    EXPECT_TRUE(static_cast<DisplayLinkDirector*>(director)->isAnimationStopped());

    // Events still reach listeners because the reset keeps the view. Of the two, only the
    // foreground listener may answer, so the count is 1.
    EventCustom mine("mine"), foreground("event_come_to_foreground");
    director->getEventDispatcher()->dispatchEvent(&mine);
    director->getEventDispatcher()->dispatchEvent(&foreground);
    EXPECT_EQ(heard, 1);
    director->getScheduler()->update(kFrame);
    EXPECT_EQ(fires, 0);
}

TEST_F(DirectorFrameTest, EndResetAndRestartSurviveACaptureThatUnschedulesAnotherEntryWhenReleased) {
    // All three ways must empty the scheduler. end() needs a loop to take effect, and the director
    // has to be fetched again afterwards.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"reset", [this] { director->reset(); }},
        {"restart", [this] { director->restartDirector(); }},
        {"end", [this] {
             director->end();
             director->mainLoop();
             director = Director::getInstance();
         }},
    };
    for (const auto& [way, run] : ways) {
        SCOPED_TRACE(way);
        int first = 0;
        int second = 0;
        std::vector<std::string> released;
        Scheduler* scheduler = director->getScheduler();
        // Releasing the first closure unschedules the second entry while the scheduler is still
        // clearing its entries. A clearing loop that held on to the next entry would then touch
        // one already removed.
        auto firstHandle = std::make_shared<ReleaseHandle>([&released, &second, scheduler] {
            released.push_back("first");
            scheduler->unscheduleUpdate(&second);
        });
        auto secondHandle = std::make_shared<ReleaseHandle>([&released] { released.push_back("second"); });
        int fires = 0;
        scheduler->schedulePerFrame([firstHandle, &fires](float) { ++fires; }, &first, 0, false);
        scheduler->schedulePerFrame([secondHandle, &fires](float) { ++fires; }, &second, 0, false);
        // With the test's own references dropped, the scheduled closures hold the last ones, so
        // the handles are released when the entries go and not at the end of the round.
        firstHandle.reset();
        secondHandle.reset();

        run();
        // Each handle is released once and in this order, although the first release also asks for
        // the second entry to be removed.
        EXPECT_EQ(released, (std::vector<std::string>{"first", "second"}));
        director->getScheduler()->update(kFrame);
        EXPECT_EQ(fires, 0);
        // Ending the director took its view away; the next round and the teardown get a new one.
        if (!director->getOpenGLView()) view = attachView(800, 480, 800, 480);
    }
}

TEST_F(DirectorFrameTest, RestartResetsAndLeavesTheDirectorReadyToRunAgain) {
    director->runWithScene(RecordingScene::create("a", &calls));
    tick();
    calls.clear();
    director->restartDirector();
    EXPECT_EQ(calls, (CallLog{"a:exit", "a:cleanup"}));
    // runWithScene is enough to get frames going again after the restart.
    director->runWithScene(RecordingScene::create("b", &calls));
    tick();
    EXPECT_EQ(director->getRunningScene()->getName(), "b");
}

TEST_F(DirectorFrameTest, TheDefaultsComeFromTheConfiguration) {
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), kFrame);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);

    // Pictures upload as RGBA8888 unless the configuration names another format.
    Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
    // Gives up the current director, so that the next getInstance has to build one from the
    // configuration.
    director->release();
    director = Director::getInstance();
    EXPECT_EQ(Texture2D::getDefaultPixelFormat(), PixelFormat::RGBA8888);
}

TEST_F(DirectorFrameTest, TheDirectorOwnsTheTextureCacheAndResetEndsItsLoader) {
    TextureCache* cache = director->getTextureCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getReferenceCount(), 1u);
    // A file that exists starts the loader; it is not a picture, so the load would call back null.
    TempDir folder;
    // This counter hides the fixture's call log of the same name for the rest of the test.
    int calls = 0;
    cache->addImageAsync(folder.write("junk.png", "not a picture"), [&](Texture2D*) { ++calls; });
    EXPECT_TRUE(cache->isLoaderRunning());
    // Keeps the cache alive past the reset, so that its loader and its reference count can still
    // be examined.
    cache->retain();
    director->reset();
    EXPECT_FALSE(cache->isLoaderRunning());
    // Only the test's reference is left: the director has let its own go.
    EXPECT_EQ(cache->getReferenceCount(), 1u);
    cache->release();
    // The load under way is dropped with the loader, and its callback does not run.
    EXPECT_EQ(calls, 0);
    // A director used again after its reset gets a cache of its own again.
    EXPECT_NE(director->getTextureCache(), nullptr);
}

TEST_F(DirectorFrameTest, RenderingReadsTheDirectorsRendererAndScale) {
    EXPECT_EQ(RenderEnvironment::get()->getRenderer(), director->getRenderer());
    EXPECT_EQ(RenderEnvironment::get()->getContentScaleFactor(), director->getContentScaleFactor());
}

TEST_F(DirectorFrameTest, TheStatisticsFiltersRunOnlyWhenShown) {
    director->startAnimation();
    tick();
    // With the statistics hidden the filters stay at their starting values, 0 and 1, even though a
    // frame has run.
    EXPECT_EQ(director->getFrameRate(), 0.0f);
    EXPECT_EQ(director->getSecondsPerFrame(), 1.0f);
    director->setDisplayStats(true);
    // 120 ticks of 1/60 s make two seconds, enough for the filtered rate to climb from 0 to within
    // 1 of 60.
    for (int i = 0; i < 120; ++i) tick();
    EXPECT_NEAR(director->getFrameRate(), 60.0f, 1.0f);
    EXPECT_GE(director->getSecondsPerFrame(), 0.0f);
    // Each sample is therefore 0, and the filtered value sinks from 1 towards it.
    EXPECT_LT(director->getSecondsPerFrame(), 0.01f);  // the clock does not move within a frame
}

TEST_F(DirectorFrameTest, VisibleAreaComesFromTheView) {
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 800);
    EXPECT_FLOAT_EQ(director->getVisibleSize().height, 480);
    // Without a view the visible area is empty, and asking for it must still work.
    director->setOpenGLView(nullptr);
    EXPECT_FLOAT_EQ(director->getVisibleSize().width, 0);
    EXPECT_FLOAT_EQ(director->getVisibleOrigin().x, 0);
}

// A director that has no view delivers no event.
TEST(DirectorWithoutAView, EventsReachNoListenerUntilAViewIsAttached) {
    // There is no fixture here, so nothing attaches a view, and the test has to clean up after
    // itself.
    Director* director = Director::getInstance();
    int heard = 0;
    auto* listener = EventListenerCustom::create("director_after_draw", [&](EventCustom*) { ++heard; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    director->startAnimation();
    director->mainLoop();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(director->getTotalFrames(), 1u);  // the frame ran all the same, without poll or swap
    // The listener refers to a local counter, so the reset removes it before the test returns. The
    // pool is cleared by hand because no further frame will drain it.
    director->reset();
    director->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace ember::test
