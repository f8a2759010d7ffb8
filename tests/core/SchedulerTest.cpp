/*
 * Drives the scheduler one update at a time and compares the names of the callbacks that ran with
 * an expected list. Timers call selectors on Target objects and log "t.A"; per-frame entries are
 * lambdas that log a bare name; handed-over functions come last in a frame. One-shot hooks change
 * the scheduler from inside a running callback, and handles captured by callbacks do so when the
 * callback is destroyed. step() ties these together: it empties the shared log, runs one update
 * and returns what was written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/Scheduler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReleaseHandle.h"

using ember::Ref;
using ember::REPEAT_FOREVER;
using ember::Scheduler;
using ember::ScheduleSelector;
using ember::test::ReleaseHandle;

namespace {

// A timer target with three selectors and an update; every call is written to the shared log as
// "<name>.<what>" and may run a hook.
class Target : public Ref {
public:
    // The log is borrowed and must outlive the target, because each call writes to it.
    Target(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    void tickA(float dt) { call("A", dt); }
    void tickB(float dt) { call("B", dt); }
    void tickC(float dt) { call("C", dt); }
    void update(float dt) { call("update", dt); }

    // Keyed by what is called: "A", "B", "C" or "update".
    std::map<std::string, std::function<void()>> hooks;
    // The time passed to each call, in order. This shows whether a timer reports its interval, its
    // delay or the frame's step.
    std::vector<float> steps;

private:
    void call(const std::string& what, float dt) {
        // Logging comes before the hook because the hook may delete this object; after run() no
        // member is touched.
        _log->push_back(_name + "." + what);
        steps.push_back(dt);
        auto hook = hooks.find(what);
        if (hook != hooks.end() && hook->second) {
            // One shot: the hook may destroy this object, so take it out first.
            std::function<void()> run = std::move(hook->second);
            hooks.erase(hook);
            run();
        }
    }

    std::string _name;
    std::vector<std::string>* _log;
};

// The casts turn Target's methods into the scheduler's common selector type. Such a pointer may
// only be called on an object that really is a Target.
const ScheduleSelector kA = static_cast<ScheduleSelector>(&Target::tickA);
const ScheduleSelector kB = static_cast<ScheduleSelector>(&Target::tickB);
const ScheduleSelector kC = static_cast<ScheduleSelector>(&Target::tickC);

using Log = std::vector<std::string>;

class SchedulerTest : public testing::Test {
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override {
        // The scheduler keeps plain pointers to its targets without retaining them, so it goes
        // before they do.
        scheduler->release();
        for (auto& entry : targets) entry.second->release();
    }

    Target* target(const std::string& name) {
        // One name stands for one object through the whole test, so calls that use the same name
        // address the same scheduler target. The map holds the object's only reference.
        auto found = targets.find(name);
        if (found != targets.end()) return found->second;
        auto* created = new Target(name, &log);
        targets[name] = created;
        return created;
    }
    // A per-frame entry whose callback logs "<name>" and runs the named hook once.
    void perFrame(const std::string& name, int priority, bool paused = false) {
        perFrameWith(name, name, priority, paused);
    }
    void perFrameWith(const std::string& name, const std::string& logged, int priority, bool paused = false) {
        // The logged name is kept apart from the target's name, so that an old and a new callback
        // for one target can be told apart. It is captured by value since the callback outlives
        // this call.
        scheduler->schedulePerFrame([this, logged](float dt) { frame(logged, dt); }, target(name), priority,
                                    paused);
    }
    // What those callbacks do: log, and run the hook of that name once.
    void frame(const std::string& logged, float dt) {
        log.push_back(logged);
        frameSteps.push_back(dt);
        auto hook = frameHooks.find(logged);
        if (hook != frameHooks.end() && hook->second) {
            // The hook is moved out and erased first, so it runs once even if it leads back here.
            // `logged` may belong to the callback that the hook removes, so nothing reads it after
            // run().
            std::function<void()> run = std::move(hook->second);
            frameHooks.erase(hook);
            run();
        }
    }
    // A per-frame entry like perFrame's whose callback holds a handle: when the callback is destroyed,
    // "<name>" goes to `released` and onRelease runs.
    void perFrameHolding(const std::string& name, int priority, std::function<void()> onRelease = {}) {
        // std::function needs a copyable callable, so the handle is shared: copies of the callback
        // own the same one, and the release runs once, when the last copy is gone.
        auto handle = std::make_shared<ReleaseHandle>([this, name, onRelease] {
            released.push_back(name);
            if (onRelease) onRelease();
        });
        scheduler->schedulePerFrame([this, name, handle](float dt) { frame(name, dt); }, target(name), priority,
                                    false);
    }
    // The names of the targets that still have a timer or a per-frame entry, sorted.
    Log scheduledTargets() {
        // The call returns the targets it has just paused, which are then resumed. A target that
        // was paused before is not among them and would be missing from the result.
        std::set<void*> paused = scheduler->pauseAllTargets();
        scheduler->resumeTargets(paused);
        Log names;
        for (auto& entry : targets)
            if (paused.count(entry.second)) names.push_back(entry.first);
        return names;
    }
    // The default step is enough for a timer with interval 0, which fires once in each frame after
    // its first. The log is returned by value, so a later step does not change an earlier result.
    Log step(float dt = 0.1f) {
        log.clear();
        scheduler->update(dt);
        return log;
    }

    Scheduler* scheduler = nullptr;
    std::map<std::string, Target*> targets;
    std::map<std::string, std::function<void()>> frameHooks;
    std::vector<float> frameSteps;
    Log log;
    Log released;
};

}  // namespace

TEST_F(SchedulerTest, AFrameRunsEntriesByPriorityThenTimersByTargetThenHandedOverFunctions) {
    perFrame("pos5", 5);
    perFrame("zeroA", 0);
    perFrame("neg1", -1);
    perFrame("actions", Scheduler::PRIORITY_SYSTEM);
    perFrame("zeroB", 0);
    perFrame("pos1", 1);
    perFrame("neg5", -5);
    perFrame("pos5b", 5);
    perFrame("zeroC", 0);
    // t2 got the first timer, so its timers run first, in the order they were scheduled.
    scheduler->schedule(kA, target("t2"), 0, false);
    scheduler->schedule(kA, target("t1"), 0, false);
    scheduler->schedule(kB, target("t2"), 0, false);
    // Handed over before the first frame, the function runs in that frame only and is absent from
    // the second list.
    scheduler->performInMainLoop([this] { log.push_back("function"); });

    // Lower priorities come first, and entries of equal priority keep the order in which they were
    // scheduled, as zeroA, zeroB and zeroC show.
    const Log perFrameOrder = {"actions", "neg5", "neg1", "zeroA", "zeroB", "zeroC", "pos1", "pos5", "pos5b"};
    Log first = perFrameOrder;
    first.push_back("function");  // timers only start counting in their first update
    EXPECT_EQ(step(), first);
    Log second = perFrameOrder;
    for (const char* timer : {"t2.A", "t2.B", "t1.A"}) second.push_back(timer);
    EXPECT_EQ(step(), second);
}

TEST_F(SchedulerTest, ATimerWithRepeatTwoFiresThreeTimesThenLeaves) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, 2, 0.0f, false);
    // A timer's first update only starts its count, whatever the step. A step of 0 gets this over
    // with, so that later steps add up to exact times.
    step(0.0f);
    // The repeat number counts the calls after the first: 2 gives 1 + 2 = 3.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(1.0f), Log{"t.A"});
    EXPECT_EQ(step(1.0f), Log{});
    // The timer is gone: scheduling the selector again makes a fresh one-shot timer.
    scheduler->schedule(kA, t, 1.0f, 0, 0.0f, false);
    EXPECT_EQ(step(1.0f), Log{});
    EXPECT_EQ(step(1.0f), Log{"t.A"});
    EXPECT_EQ(step(1.0f), Log{});
    // Each call receives the interval of 1 second.
    EXPECT_EQ(t->steps, (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(SchedulerTest, ADelayedTimerFiresFirstWithTheDelay) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, REPEAT_FOREVER, 0.5f, false);
    step(0.0f);
    // The delay replaces the first interval and does not add to it: the timer fires at 0.5, then
    // needs a full second, which is two more steps of 0.5.
    EXPECT_EQ(step(0.5f), Log{"t.A"});
    EXPECT_EQ(step(0.5f), Log{});
    EXPECT_EQ(step(0.5f), Log{"t.A"});
    EXPECT_EQ(t->steps, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, 3, 0.0f, false);
    step(0.0f);
    EXPECT_EQ(step(1.0f), Log{"t.A"});
    // Repeat, delay and the count so far stay; only the interval is new.
    scheduler->schedule(kA, t, 0.5f, 0, 5.0f, false);
    // Repeat 3 allows four calls. One was made at the old interval, so three remain at 0.5; the
    // new call's repeat of 0 and delay of 5 have no effect.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(0.5f), Log{"t.A"});
    EXPECT_EQ(step(0.5f), Log{});
    EXPECT_EQ(t->steps, (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(SchedulerTest, TimersRemovedFromInsideATimerCallback) {
    // The hook removes timers while the scheduler is walking them. Three passes are compared,
    // because a wrong position in the walk may skip or repeat a timer at once, while a leftover
    // timer shows up later.
    struct Case {
        const char* name;
        const char* hookOn;  // the selector of t whose first call runs the hook
        std::function<void(Scheduler*, Target* t, Target* u)> hook;
        Log pass;   // the pass in which the hook runs
        Log after;  // the next pass
        Log later;  // the one after
    };
    const std::vector<Case> cases = {
        {"a timer unschedules itself: the next timer of its target still runs",
         "A",
         [](Scheduler* s, Target* t, Target*) { s->unschedule(kA, t); },
         {"t.A", "t.B", "t.C", "u.A"},
         {"t.B", "t.C", "u.A"},
         {"t.B", "t.C", "u.A"}},
        {"a timer unschedules a later timer of its target",
         "A",
         [](Scheduler* s, Target* t, Target*) { s->unschedule(kC, t); },
         {"t.A", "t.B", "u.A"},
         {"t.A", "t.B", "u.A"},
         {"t.A", "t.B", "u.A"}},
        {"a timer unschedules an earlier timer: none is skipped or repeated",
         "B",
         [](Scheduler* s, Target* t, Target*) { s->unschedule(kA, t); },
         {"t.A", "t.B", "t.C", "u.A"},
         {"t.B", "t.C", "u.A"},
         {"t.B", "t.C", "u.A"}},
        {"a timer unschedules every timer of its target",
         "A",
         [](Scheduler* s, Target* t, Target*) { s->unscheduleAllForTarget(t); },
         {"t.A", "u.A"},
         {"u.A"},
         {"u.A"}},
        {"a timer unschedules the next target",
         "B",
         [](Scheduler* s, Target*, Target* u) { s->unscheduleAllForTarget(u); },
         {"t.A", "t.B", "t.C"},
         {"t.A", "t.B", "t.C"},
         {"t.A", "t.B", "t.C"}},
        {"a timer unschedules everything",
         "B",
         [](Scheduler* s, Target*, Target*) { s->unscheduleAll(); },
         {"t.A", "t.B"},
         {},
         {}},
        {"a timer unschedules all of its target and schedules a new timer",
         "A",
         [](Scheduler* s, Target* t, Target*) {
             s->unscheduleAllForTarget(t);
             // The target keeps its place although all its timers went: in the third pass t.C
             // still comes before u.A.
             s->schedule(kC, t, 0, false);
         },
         // The new timer starts counting in the next pass.
         {"t.A", "u.A"},
         {"u.A"},
         {"t.C", "u.A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler->unscheduleAll();
        Target* t = target("t");
        Target* u = target("u");
        t->hooks.clear();
        for (ScheduleSelector selector : {kA, kB, kC}) scheduler->schedule(selector, t, 0, false);
        scheduler->schedule(kA, u, 0, false);
        // This pass starts the counts. The hook is set after it, so that it runs in the first pass
        // compared.
        step();
        Scheduler* s = scheduler;
        auto hook = c.hook;
        t->hooks[c.hookOn] = [s, t, u, hook] { hook(s, t, u); };
        EXPECT_EQ(step(), c.pass);
        EXPECT_EQ(step(), c.after);
        EXPECT_EQ(step(), c.later);
    }
}

TEST_F(SchedulerTest, ATimerUnscheduledByItsOwnTriggerStopsCatchingUp) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, false);
    step(0.0f);
    t->hooks["A"] = [this, t] { scheduler->unschedule(kA, t); };
    // A step of 3.5 seconds covers three intervals and would normally give three calls; the hook
    // removes the timer in the first, and the other two must not follow.
    EXPECT_EQ(step(3.5f), Log{"t.A"});
}

TEST_F(SchedulerTest, AOneShotTimerReArmedFromItsOwnCallbackKeepsTheNewTimer) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, 0, 0.0f, false);
    t->hooks["A"] = [this, t] {
        // Without this removal, scheduling the selector again would only update the interval of
        // the old timer, which then ends after its single call.
        scheduler->unschedule(kA, t);
        scheduler->schedule(kA, t, 1.0f, 0, 0.0f, false);
    };
    step(0.0f);
    // The new timer takes the old one's place and starts counting in the same pass.
    EXPECT_EQ(step(1.0f), Log{"t.A"});
    // The hook is used up, so the second call arms nothing. The old timer, which has finished its
    // run, must not take the new one with it when it leaves.
    EXPECT_EQ(step(1.0f), Log{"t.A"});
    EXPECT_EQ(step(1.0f), Log{});
}

TEST_F(SchedulerTest, ATargetDestroyedByItsOwnTimerDuringACatchUpIsNotCalledAgain) {
    // The log must outlive the target, which deletes itself during a frame. It is kept apart from
    // the fixture's log, which step() empties.
    std::vector<std::string> ownLog;
    // Not put into the fixture's map, since TearDown would release it a second time.
    auto* doomed = new Target("doomed", &ownLog);
    scheduler->schedule(kA, doomed, 1.0f, false);
    scheduler->schedule(kB, doomed, 1.0f, false);
    scheduler->scheduleUpdate(doomed, 0, false);
    step(0.0f);
    ownLog.clear();
    // Like a node removed from its parent by its own timer: it forgets the scheduler and goes.
    doomed->hooks["A"] = [this, doomed] {
        // The scheduler holds a bare pointer, so the target has to be forgotten before its last
        // reference goes.
        scheduler->unscheduleAllForTarget(doomed);
        doomed->release();
    };
    step(3.0f);
    // Three seconds would give three calls of A and three of B. After the first A the object is
    // gone, so neither the remaining catch-up nor its other timer may touch it.
    EXPECT_EQ(ownLog, (Log{"doomed.update", "doomed.A"}));
    step(3.0f);
    EXPECT_EQ(ownLog, (Log{"doomed.update", "doomed.A"}));
}

TEST_F(SchedulerTest, TargetsAreNotRetained) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, false);
    scheduler->scheduleUpdate(t, 0, false);
    // Still only the fixture's reference, with both a timer and an update scheduled.
    EXPECT_EQ(t->getReferenceCount(), 1u);
    EXPECT_EQ(step(), Log{"t.update"});
}

TEST_F(SchedulerTest, PerFrameEntriesRemovedDuringThePass) {
    struct Case {
        const char* name;
        std::string remover;
        std::string removed;
        Log pass;
        Log afterRescheduling;  // the removed one scheduled again, with a new callback
    };
    const std::vector<Case> cases = {
        {"a later entry is skipped", "a", "c", {"a", "b", "p"}, {"a", "b", "c2", "p"}},
        {"an earlier entry has run already", "c", "a", {"a", "b", "c", "p"}, {"b", "c", "a2", "p"}},
        {"an entry removes itself", "b", "b", {"a", "b", "c", "p"}, {"a", "c", "b2", "p"}},
        {"an entry of a later list is skipped", "a", "p", {"a", "b", "c"}, {"a", "b", "c", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler->unscheduleAll();
        for (const char* name : {"a", "b", "c"}) perFrame(name, 0);
        perFrame("p", 3);
        std::string removed = c.removed;
        // The removal happens while the list is being walked: an entry still to come must be
        // skipped, one that has run stays in this pass's log, and the walk must go on past the
        // gap.
        frameHooks[c.remover] = [this, removed] { scheduler->unscheduleUpdate(target(removed)); };
        EXPECT_EQ(step(), c.pass);
        // A pending removal would keep the old callback; a fresh entry takes the new one.
        perFrameWith(c.removed, c.removed + "2", c.removed == "p" ? 3 : 0);
        // An entry scheduled anew goes behind the others of its priority: with a removed and added
        // back, the order is b, c, a2, and p at priority 3 still follows.
        EXPECT_EQ(step(), c.afterRescheduling);
        frameHooks.clear();
    }
}

TEST_F(SchedulerTest, AnEntryRemovedAndScheduledAgainInThePassStaysWithItsOldCallback) {
    for (const char* name : {"a", "b"}) perFrame(name, 0);
    frameHooks["a"] = [this] {
        // During a pass a removal is only noted. Scheduling the same target again before the pass
        // ends withdraws it, so b keeps its place and its old callback, and "b-new" is not logged.
        scheduler->unscheduleUpdate(target("b"));
        perFrameWith("b", "b-new", 0);
    };
    EXPECT_EQ(step(), (Log{"a", "b"}));
    EXPECT_EQ(step(), (Log{"a", "b"}));
}

TEST_F(SchedulerTest, APriorityChangeDuringThePassIsIgnored) {
    for (const char* name : {"a", "b", "c"}) perFrame(name, 0);
    // The whole request is dropped: c neither moves to the front nor takes the new callback, in
    // this frame or the next.
    frameHooks["a"] = [this] { perFrameWith("c", "c-new", -10); };
    EXPECT_EQ(step(), (Log{"a", "b", "c"}));
    EXPECT_EQ(step(), (Log{"a", "b", "c"}));
    // Outside the pass the entry is replaced.
    perFrameWith("c", "c-new", -10);
    EXPECT_EQ(step(), (Log{"c-new", "a", "b"}));
}

TEST_F(SchedulerTest, EntriesAddedDuringThePass) {
    struct Case {
        const char* name;
        std::string adder;
        int priority;
        Log pass;
        Log after;
    };
    const std::vector<Case> cases = {
        {"behind an entry still to come: runs in the same pass",
         "a",
         0,
         {"a", "b", "new"},
         {"a", "b", "new"}},
        {"behind the entry being run, the last: waits for the next pass",
         "b",
         0,
         {"a", "b"},
         {"a", "b", "new"}},
        {"into a list still to come: runs in the same pass", "a", 2, {"a", "b", "new"}, {"a", "b", "new"}},
        {"into a list already walked: waits for the next pass", "b", -2, {"a", "b"}, {"new", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler->unscheduleAll();
        for (const char* name : {"a", "b"}) perFrame(name, 0);
        int priority = c.priority;
        // What counts is where the pass stands. From a, a new entry at priority 0 lands behind b
        // and is still reached, as is one at 2. From b, the pass has finished with -2, and b is
        // the last entry at 0.
        frameHooks[c.adder] = [this, priority] { perFrame("new", priority); };
        EXPECT_EQ(step(), c.pass);
        EXPECT_EQ(step(), c.after);
        frameHooks.clear();
    }
}

TEST_F(SchedulerTest, TheTimeScaleMultipliesEveryStepButNotTheHandedOverFunctions) {
    scheduler->setTimeScale(2.0f);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 2.0f);
    perFrame("frame", 0);
    Target* t = target("t");
    Target* u = target("u");
    // With interval 0 the timer fires every frame and receives the scaled step itself; the one
    // with interval 1 needs a full scaled second and receives 1.
    scheduler->schedule(kA, t, 0.0f, false);
    scheduler->schedule(kA, u, 1.0f, false);
    int functionRuns = 0;
    scheduler->performInMainLoop([&functionRuns] { ++functionRuns; });
    // The scaled step is 1.0, yet no timer fires, since this update only starts their counts.
    step(0.5f);
    EXPECT_EQ(functionRuns, 1);
    EXPECT_EQ(step(0.5f), (Log{"frame", "t.A", "u.A"}));
    // 0.25 x 2 = 0.5 is half of u's interval, so u waits for the following frame.
    EXPECT_EQ(step(0.25f), (Log{"frame", "t.A"}));
    EXPECT_EQ(step(0.25f), (Log{"frame", "t.A", "u.A"}));
    EXPECT_EQ(frameSteps, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f}));
    EXPECT_EQ(t->steps, (std::vector<float>{1.0f, 0.5f, 0.5f}));
    EXPECT_EQ(u->steps, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(functionRuns, 1);
}

TEST_F(SchedulerTest, APausedTargetKeepsItsCountedTimeAndGoesOnFromIt) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 1.0f, false);
    scheduler->scheduleUpdate(t, 0, false);
    perFrame("other", 0);
    step(0.0f);
    EXPECT_EQ(step(0.6f), (Log{"t.update", "other"}));
    scheduler->pauseTarget(t);
    // None of these 5 seconds count for the paused target, whose timer stays at 0.6.
    EXPECT_EQ(step(5.0f), Log{"other"});
    scheduler->resumeTarget(t);
    // 0.6 + 0.4 completes the second. The update runs first because timers follow all per-frame
    // entries.
    EXPECT_EQ(step(0.4f), (Log{"t.update", "other", "t.A"}));
    EXPECT_FLOAT_EQ(t->steps.back(), 1.0f);
    // Pausing or resuming a target the scheduler does not know does nothing.
    scheduler->pauseTarget(target("stranger"));
    scheduler->resumeTarget(target("stranger"));
}

// A timer that pauses its own target (its node leaves the scene) stops the target's other timers in
// the same pass; resumed, they go on.
TEST_F(SchedulerTest, ATimerThatPausesItsTargetStopsTheTargetsOtherTimersAtOnce) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 0.0f, false);
    scheduler->schedule(kB, t, 0.0f, false);
    scheduler->schedule(kC, t, 0.0f, false);
    step();
    t->hooks["A"] = [this, t] { scheduler->pauseTarget(t); };
    // The pause takes effect between two timers of one target: B and C are due in this pass but do
    // not run.
    EXPECT_EQ(step(), Log{"t.A"});
    EXPECT_EQ(step(), Log{});
    scheduler->resumeTarget(t);
    EXPECT_EQ(step(), (Log{"t.A", "t.B", "t.C"}));

    // A timer catching up a long frame stops at the trigger that pauses its target and keeps the rest.
    Target* u = target("u");
    scheduler->schedule(kA, u, 0.1f, false);
    step();
    u->hooks["A"] = [this, u] { scheduler->pauseTarget(u); };
    // The timers of t are still running and write to the same log, so only u's calls are counted.
    const auto calls = [&](const Log& all) { return std::count(all.begin(), all.end(), "u.A"); };
    // 0.35 seconds hold three intervals of 0.1. The first call pauses the target and about 0.25
    // stay counted.
    EXPECT_EQ(calls(step(0.35f)), 1);
    scheduler->resumeTarget(u);
    // The step adds no time: the two calls come from what was left over, 0.25 holding two more
    // intervals.
    EXPECT_EQ(calls(step(0.0f)), 2);
}

TEST_F(SchedulerTest, TheFirstTimerDecidesWhetherATargetStartsPaused) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 0.0f, true);
    // The flag belongs to the target and not to the timer. It is set when the target gets its
    // first timer, so this false does not wake it.
    scheduler->schedule(kB, t, 0.0f, false);  // the target keeps its paused flag
    perFrame("paused", 0, true);
    step();
    EXPECT_EQ(step(), Log{});
    scheduler->resumeTarget(t);
    scheduler->resumeTarget(target("paused"));
    EXPECT_EQ(step(), (Log{"paused"}));  // the timers start counting now
    EXPECT_EQ(step(), (Log{"paused", "t.A", "t.B"}));
}

TEST_F(SchedulerTest, PauseAllTargetsWithAMinimumPriorityAndResumeThem) {
    struct Case {
        int minPriority;
        std::set<std::string> paused;
        Log running;
    };
    // Per-frame entries are paused from the given priority upwards; timers have no priority, so
    // "timed" is in each row. The minimum 6 lies above the highest entry, 5, and leaves only the
    // timer to pause.
    const std::vector<Case> cases = {
        {INT_MIN, {"actions", "neg", "zero", "pos", "timed"}, {}},
        {-1, {"neg", "zero", "pos", "timed"}, {"actions"}},
        {0, {"zero", "pos", "timed"}, {"actions", "neg"}},
        {1, {"pos", "timed"}, {"actions", "neg", "zero"}},
        {6, {"timed"}, {"actions", "neg", "zero", "pos"}},
    };
    const Log everything = {"actions", "neg", "zero", "pos", "timed.A"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPriority);
        scheduler->unscheduleAll();
        perFrame("actions", Scheduler::PRIORITY_SYSTEM);
        perFrame("neg", -1);
        perFrame("zero", 0);
        // Paused on its own before the call, so it must be left out of the returned set. If it
        // were included, resumeTargets would wake it by mistake.
        perFrame("already", 0, true);
        perFrame("pos", 5);
        scheduler->schedule(kA, target("timed"), 0.0f, false);
        step();

        std::set<void*> paused = scheduler->pauseAllTargetsWithMinPriority(c.minPriority);
        std::set<void*> expected;
        for (const std::string& name : c.paused) expected.insert(target(name));
        EXPECT_EQ(paused, expected);
        EXPECT_EQ(step(), c.running);

        scheduler->resumeTargets(paused);
        EXPECT_EQ(step(), everything);  // the target paused before stays paused
    }
    // The last case has resumed its targets, so the same five are paused again; the one already
    // paused is not counted.
    EXPECT_EQ(scheduler->pauseAllTargets().size(), 5u);
    EXPECT_EQ(step(), Log{});
}

TEST_F(SchedulerTest, UnscheduleAllWithAMinimumPriority) {
    struct Case {
        int minPriority;
        Log left;
    };
    // "both" has a timer and a priority -1 entry: its entry goes with its timers whatever the minimum.
    const std::vector<Case> cases = {
        {INT_MIN, {}},
        {-1, {"actions"}},
        {0, {"actions", "neg"}},
        {1, {"actions", "neg", "zero"}},
        {6, {"actions", "neg", "zero", "pos"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minPriority);
        scheduler->unscheduleAll();
        perFrame("actions", Scheduler::PRIORITY_SYSTEM);
        perFrame("both", -1);
        perFrame("neg", -1);
        perFrame("zero", 0);
        perFrame("pos", 5);
        scheduler->schedule(kA, target("both"), 0.0f, false);
        scheduler->schedule(kA, target("timed"), 0.0f, false);
        step();
        // Timers are removed whatever the minimum is, so "timed.A" appears in no row. The entry of
        // "both" is gone even at 6, where "neg" with the same priority stays.
        scheduler->unscheduleAllWithMinPriority(c.minPriority);
        EXPECT_EQ(step(), c.left);
    }
}

TEST_F(SchedulerTest, UnscheduleAllInsideAPerFrameCallback) {
    for (const char* name : {"a", "b"}) perFrame(name, 0);
    perFrame("actions", Scheduler::PRIORITY_SYSTEM);
    scheduler->schedule(kA, target("t"), 0.0f, false);
    scheduler->performInMainLoop([this] { log.push_back("function"); });
    step();
    // The earlier function ran in the previous step, so a fresh one is queued to see whether it
    // survives the removal.
    scheduler->performInMainLoop([this] { log.push_back("function"); });
    frameHooks["a"] = [this] { scheduler->unscheduleAll(); };
    // The removal ends the walk after a: b and the timer no longer run. Functions waiting for the
    // main loop are not scheduled entries and still run in this frame.
    EXPECT_EQ(step(), (Log{"actions", "a", "function"}));
    EXPECT_EQ(step(), Log{});
    // The tables are usable again afterwards.
    perFrame("a", 0);
    EXPECT_EQ(step(), Log{"a"});
}

TEST_F(SchedulerTest, NullTargetsAndSelectorsDoNothing) {
    Target* t = target("t");
    scheduler->schedule(kA, t, 0.0f, false);
    scheduler->scheduleUpdate(t, 0, false);
    step();
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unschedule(nullptr, t);
    scheduler->unschedule(kA, nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    scheduler->resumeTarget(nullptr);
    scheduler->resumeTargets({nullptr});
    // None of the null calls may be taken to mean every target or every selector: both the update
    // and the timer are still there.
    EXPECT_EQ(step(), (Log{"t.update", "t.A"}));
}

TEST_F(SchedulerTest, HandedOverFunctionsRunInOrderAndThoseTheyQueueWaitForTheNextUpdate) {
    scheduler->performInMainLoop([this] {
        log.push_back("first");
        // Queued while the queue is being worked off, so it waits. A function that queues itself
        // again can therefore not keep one update running forever.
        scheduler->performInMainLoop([this] { log.push_back("queued by first"); });
    });
    scheduler->performInMainLoop([this] { log.push_back("second"); });
    EXPECT_EQ(step(), (Log{"first", "second"}));
    EXPECT_EQ(step(), Log{"queued by first"});
    EXPECT_EQ(step(), Log{});
}

TEST_F(SchedulerTest, AnUpdateFromInsideAnUpdateDoesNothing) {
    perFrame("a", 0);
    // The hook is used up before it runs, so a nested pass would get through and log a second "a".
    frameHooks["a"] = [this] { scheduler->update(1.0f); };
    EXPECT_EQ(step(), Log{"a"});
}

TEST_F(SchedulerTest, DestroyingTheSchedulerDropsEverything) {
    auto token = std::make_shared<int>(0);
    Target* t = target("t");
    scheduler->schedule(kA, t, 0.0f, false);
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->schedulePerFrame([token](float) {}, target("u"), 3, false);
    scheduler->performInMainLoop([token] {});
    // One owner is the local variable, the others are the per-frame callback and the queued
    // function.
    EXPECT_EQ(token.use_count(), 3);
    scheduler->release();
    scheduler = new Scheduler();  // for TearDown
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(t->getReferenceCount(), 1u);
}

// Removals whose callbacks' captures change the scheduler when they are destroyed. Each case starts
// from per-frame entries a, b, x (priority 0, in that order) and c (5), and timers of x and then t;
// the captures of a and x run the case's actions when released.
struct ReleaseCase {
    const char* name;
    // Runs inside the removal itself, at the moment the callback is destroyed, when the scheduler
    // may be halfway through its tables. An empty function means that nothing happens.
    std::function<void()> onReleaseOfA;
    std::function<void()> onReleaseOfX;
    std::function<void()> removal;
    Log next;      // the frame after the removal
    Log left;      // targets that still have something scheduled
    Log released;  // callbacks destroyed by the removal, each once, sorted
};

TEST_F(SchedulerTest, RemovalsSurviveCapturesThatChangeTheSchedulerWhenReleased) {
    const auto unscheduleB = [this] { scheduler->unscheduleUpdate(target("b")); };
    const auto unscheduleAll = [this] { scheduler->unscheduleAll(); };
    const auto removeAInThePass = [this] {
        // The last entry of the pass asks for the removal of a, which has run by then. The step
        // finishes the pass, so that the noted removal is carried out before the results are
        // compared.
        frameHooks["c"] = [this] { scheduler->unscheduleUpdate(target("a")); };
        step();
    };
    const Log all = {"a", "b", "c", "x"};
    const std::vector<ReleaseCase> cases = {
        {"everything, while a's release removes the entry after it", unscheduleB, nullptr, unscheduleAll, {},
         {}, all},
        {"everything, while x's release removes the next target's timer", nullptr,
         [this] { scheduler->unschedule(kA, target("t")); }, unscheduleAll, {}, {}, all},
        {"everything, while a's release removes everything", unscheduleAll, nullptr, unscheduleAll, {}, {},
         all},
        {"everything, while a's release schedules a new entry, which stays", [this] { perFrame("d", 0); },
         nullptr, unscheduleAll, {"d"}, {"d"}, all},
        {"everything from priority 1, while x's release removes b", nullptr, unscheduleB,
         [this] { scheduler->unscheduleAllWithMinPriority(1); }, {"a"}, {"a"}, {"b", "c", "x"}},
        {"one target, while its release removes another", nullptr,
         [this] { scheduler->unscheduleUpdate(target("a")); },
         [this] { scheduler->unscheduleAllForTarget(target("x")); }, {"b", "c", "t.A"}, {"b", "c", "t"},
         {"a", "x"}},
        {"one entry, while its release removes everything", unscheduleAll, nullptr,
         [this] { scheduler->unscheduleUpdate(target("a")); }, {}, {}, all},
        // The later request wins: the release's own, which comes after the replacement.
        {"an entry replaced at a new priority, while its release schedules it again",
         [this] { perFrameWith("a", "a again", 0); }, nullptr, [this] { perFrameWith("a", "a at 3", 3); },
         {"b", "x", "a again", "c", "x.A", "t.A"}, {"a", "b", "c", "t", "x"}, {"a"}},
        {"an entry removed in the pass, while its release removes the entry after it", unscheduleB, nullptr,
         removeAInThePass, {"x", "c", "x.A", "t.A"}, {"c", "t", "x"}, {"a", "b"}},
        {"an entry removed in the pass, while its release removes everything", unscheduleAll, nullptr,
         removeAInThePass, {}, {}, all},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This destroys the callbacks left from the previous case, which may run their actions and
        // write to `released`. The list is emptied below before the removal under test.
        scheduler->release();
        scheduler = new Scheduler();
        frameHooks.clear();
        perFrameHolding("a", 0, c.onReleaseOfA);
        perFrameHolding("b", 0);
        perFrameHolding("x", 0, c.onReleaseOfX);
        perFrameHolding("c", 5);
        // x gets its timer first, so a removal of everything comes to x before t, and x's release
        // can then take away the timer that would be next.
        scheduler->schedule(kA, target("x"), 0.0f, false);
        scheduler->schedule(kA, target("t"), 0.0f, false);
        // The entries run by priority and then by age. The timers only start counting, so they are
        // ready to fire in the frame after the removal.
        ASSERT_EQ(step(), (Log{"a", "b", "x", "c"}));

        released.clear();
        c.removal();
        Log releasedNow = released;
        // The order of destruction is not part of the check, but a callback released twice would
        // still show up as a second name.
        std::sort(releasedNow.begin(), releasedNow.end());
        EXPECT_EQ(releasedNow, c.released);
        EXPECT_EQ(step(), c.next);
        // Catches what the frame's log cannot show, such as an entry or timer that is still in the
        // tables without having run.
        EXPECT_EQ(scheduledTargets(), c.left);
    }
}

TEST_F(SchedulerTest, DestroyingTheSchedulerSurvivesCapturesThatChangeItWhenReleased) {
    // Collects the messages written from here on, so that the refusals can be counted at the end.
    ember::test::LogCapture logs;
    perFrameHolding("a", 0, [this] { scheduler->unscheduleUpdate(target("b")); });
    perFrameHolding("b", 0);
    perFrameHolding("x", 0, [this] { scheduler->unschedule(kA, target("t")); });
    // What a dying scheduler is given is refused, and let go at once.
    perFrameHolding("c", 5, [this] {
        perFrameHolding("d", 0);
        scheduler->schedule(kB, target("t"), 0.0f, false);
    });
    scheduler->schedule(kA, target("x"), 0.0f, false);
    scheduler->schedule(kA, target("t"), 0.0f, false);
    auto handOver = [this](const std::string& name, std::function<void()> onRelease) {
        auto handle = std::make_shared<ReleaseHandle>([this, name, onRelease] {
            released.push_back(name);
            if (onRelease) onRelease();
        });
        // The queued function does nothing. It only owns the handle, whose release tells when the
        // function is dropped.
        scheduler->performInMainLoop([handle] {});
    };
    // The reference to the local lambda holds because the scheduler is released before this test
    // returns.
    handOver("function", [&handOver] { handOver("function handed over on release", nullptr); });

    // The member still points to the dying scheduler while its callbacks are destroyed, so the
    // calls made by their captures reach that object and not the new one.
    scheduler->release();
    scheduler = new Scheduler();  // for TearDown
    std::sort(released.begin(), released.end());
    // "d" and the function handed over on release were refused, yet their names are here: a
    // refused callback is destroyed too and does not leak.
    EXPECT_EQ(released, (Log{"a", "b", "c", "d", "function", "function handed over on release", "x"}));
    // One message for each refusal: the entry d, the timer for B and the late function. The
    // removals asked for on release log nothing.
    EXPECT_EQ(logs.count(), 3u);
}
