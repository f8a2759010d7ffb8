/*
 * Drives a Timer subclass through lists of time steps and compares what it fires, how often it
 * cancels and how much time it keeps. Control goes from update() in the base class to the
 * overridden trigger() and cancel(), which record the calls. The first update of a timer only
 * starts its count, so the tests spend one step on that before time begins to accumulate. Timers
 * are created on the heap and given up with release(), not delete.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ember/core/Timer.h"

using ember::REPEAT_FOREVER;
using ember::Timer;

namespace {

// Records what the timer fires; cancelling only counts, as the owner would then stop stepping it.
class RecordingTimer : public Timer {
public:
    RecordingTimer(float interval, uint32_t repeat, float delay) {
        setupTimerWithInterval(interval, repeat, delay);
    }
    // The time is recorded before the callback runs, so a trigger whose callback aborts the timer
    // still counts as fired.
    void trigger(float dt) override {
        fired.push_back(dt);
        if (onTrigger) onTrigger();
    }
    void cancel() override { ++cancels; }

    float elapsed() const { return _elapsed; }
    bool runsForever() const { return _runForever; }
    uint32_t timesExecuted() const { return _timesExecuted; }

    std::vector<float> fired;
    int cancels = 0;
    std::function<void()> onTrigger;
};

// Steps the timer through the time steps until it cancels; gives what each step fired.
std::vector<std::vector<float>> run(RecordingTimer* timer, const std::vector<float>& steps) {
    std::vector<std::vector<float>> perStep;
    for (float dt : steps) {
        // Cancelling ends the run early, so the result can be shorter than the list of steps: the
        // "repeat 2" case passes five steps and expects four entries.
        if (timer->cancels > 0) break;
        timer->fired.clear();
        timer->update(dt);
        perStep.push_back(timer->fired);
    }
    return perStep;
}

}  // namespace

TEST(TimerTest, RepeatForeverIsTwoToTheThirtyTwoMinusTwo) {
    EXPECT_EQ(REPEAT_FOREVER, 4294967294u);
    auto* forever = new RecordingTimer(1.0f, REPEAT_FOREVER, 0.0f);
    EXPECT_TRUE(forever->runsForever());
    // The largest uint32_t is one above REPEAT_FOREVER and counts as an ordinary finite repeat
    // count, so the forever test must be an exact match and not a greater-or-equal.
    auto* largest = new RecordingTimer(1.0f, 4294967295u, 0.0f);
    EXPECT_FALSE(largest->runsForever());
    forever->release();
    largest->release();
}

TEST(TimerTest, FiresAsTheCountsSay) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float interval;
        uint32_t repeat;
        float delay;
        std::vector<float> steps;
        std::vector<std::vector<float>> fired;  // per step, until the timer cancels
        int cancels;
        // Time left in the timer after the last step that was run, towards the next trigger.
        float elapsedAfter;
    };
    // The repeat count excludes the first firing. With repeat 2 and a step of 10 s, the timer
    // fires three times, cancels, and keeps 10 - 3 = 7 s. With a delay of 0.5 and a step of 2.75
    // s, the delay takes 0.5, two intervals take 2, and 0.25 stays. The 0.0625 interval is a power
    // of two, so 50 / 0.0625 = 800 subtractions are exact in a float.
    const std::vector<Case> cases = {
        {"repeat 2 fires three times, at 1, 2 and 3 s after the first update",
         1.0f,
         2,
         0.0f,
         {0.016f, 1, 1, 1, 1},
         {{}, {1}, {1}, {1}},
         1,
         0.0f},
        {"the first update only starts the count, even after a long frame",
         1.0f,
         REPEAT_FOREVER,
         0.0f,
         {5, 0.5f, 0.5f},
         {{}, {}, {1}},
         0,
         0.0f},
        {"a delay fires first with the delay, then every interval",
         1.0f,
         REPEAT_FOREVER,
         0.5f,
         {0, 0.25f, 0.25f, 1, 1},
         {{}, {}, {0.5f}, {1}, {1}},
         0,
         0.0f},
        {"the delay fire counts as one execution", 1.0f, 0, 0.5f, {0, 0.5f, 1}, {{}, {0.5f}}, 1, 0.0f},
        {"delay then one repeat", 1.0f, 1, 0.5f, {0, 0.5f, 1, 1}, {{}, {0.5f}, {1}}, 1, 0.0f},
        {"3.5 s on a started 1 s timer fires three times and keeps 0.5",
         1.0f,
         REPEAT_FOREVER,
         0.0f,
         {0, 3.5f},
         {{}, {1, 1, 1}},
         0,
         0.5f},
        {"what is kept counts towards the next trigger",
         1.0f,
         REPEAT_FOREVER,
         0.0f,
         {0, 3.5f, 0.25f, 0.25f},
         {{}, {1, 1, 1}, {}, {1}},
         0,
         0.0f},
        {"the delay and the catch-up in one update",
         1.0f,
         REPEAT_FOREVER,
         0.5f,
         {0, 2.75f},
         {{}, {0.5f, 1, 1}},
         0,
         0.25f},
        {"the repeat count ends a catch-up", 1.0f, 2, 0.0f, {0, 10}, {{}, {1, 1, 1}}, 1, 7.0f},
        {"interval 0 fires once per update with the time accumulated",
         0.0f,
         REPEAT_FOREVER,
         0.0f,
         {0.5f, 0.25f, 0.5f, 0},
         {{}, {0.25f}, {0.5f}, {0}},
         0,
         0.0f},
        {"a negative interval acts as 0", -1.0f, REPEAT_FOREVER, 0.0f, {0, 0.75f}, {{}, {0.75f}}, 0, 0.0f},
        {"an infinite or undefined step is ignored",
         1.0f,
         REPEAT_FOREVER,
         0.0f,
         {0, inf, nan, 1},
         {{}, {}, {}, {1}},
         0,
         0.0f},
        {"a long catch-up below the bound is complete",
         0.0625f,
         REPEAT_FOREVER,
         0.0f,
         {0, 50},
         {{}, std::vector<float>(800, 0.0625f)},
         0,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* timer = new RecordingTimer(c.interval, c.repeat, c.delay);
        EXPECT_EQ(run(timer, c.steps), c.fired);
        EXPECT_EQ(timer->cancels, c.cancels);
        EXPECT_FLOAT_EQ(timer->elapsed(), c.elapsedAfter);
        timer->release();
    }
}

TEST(TimerTest, AStallNeverMakesAnUpdateLoopWithoutEnd) {
    struct Case {
        const char* name;
        float interval;
        float dt;
    };
    const std::vector<Case> cases = {
        {"a tiny interval", 1e-30f, 0.016f},
        {"a millisecond interval after an eleven-day stall", 0.001f, 1e6f},
        // Subtracting 1 from 1e9 leaves a float unchanged: without a bound this never ends.
        {"an interval too small to change a float elapsed", 1.0f, 1e9f},
        {"the largest step", 1.0f, std::numeric_limits<float>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTimer* timer = new RecordingTimer(c.interval, REPEAT_FOREVER, 0.0f);
        // Uses up the starting update, so that the whole of the next step counts as elapsed time.
        timer->update(0);
        timer->update(c.dt);
        // The steps ask for far more triggers than the bound allows, so hitting it exactly shows
        // that the cap ended the loop. The execution count must agree with the calls received.
        EXPECT_EQ(timer->fired.size(), Timer::MAX_CATCH_UP_TRIGGERS);
        EXPECT_EQ(timer->timesExecuted(), Timer::MAX_CATCH_UP_TRIGGERS);
        // The backlog is dropped; only the part of an interval that was left stays.
        EXPECT_GE(timer->elapsed(), 0.0f);
        EXPECT_LT(timer->elapsed(), c.interval);
        // The next frames are ordinary again.
        timer->fired.clear();
        // What was left is below one interval, so one more interval reaches at least one trigger
        // and less than two whole ones; the upper limit of 2 leaves room for float rounding. A
        // backlog that had been kept would fire many more.
        timer->update(c.interval);
        EXPECT_GE(timer->fired.size(), 1u);
        EXPECT_LE(timer->fired.size(), 2u);
        timer->release();
    }
}

TEST(TimerTest, ATimerAbortedByItsOwnTriggerFiresNoMoreAndDoesNotCancel) {
    // Covers both places a trigger can come from, the ordinary interval and the delay. Without the
    // abort, 3.5 s would be enough for both firings of repeat 1 and for the cancel that follows.
    for (float delay : {0.0f, 0.5f}) {
        SCOPED_TRACE(delay);
        RecordingTimer* timer = new RecordingTimer(1.0f, 1, delay);
        // The callback captures the raw pointer and is stored in the timer itself, so it must not
        // run after the release below.
        timer->onTrigger = [timer] { timer->setAborted(); };
        timer->update(0);
        timer->update(3.5f);
        EXPECT_EQ(timer->fired.size(), 1u);
        EXPECT_EQ(timer->cancels, 0);
        timer->release();
    }
}
