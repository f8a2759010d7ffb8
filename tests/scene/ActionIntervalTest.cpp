/*
 * Pins down how interval actions turn time steps into progress, and how sequences and repeats
 * share that time among their inner actions. One rule underlies the numbers: the first step after
 * a start counts as time 0 whatever its length, which is why many step lists open with 0. Probes
 * log the calls they receive, so the expected logs fix the order of start, updates and stop when
 * one step crosses from one action or pass to the next. Actions stepped by hand are not stopped at
 * the end; the manager does that for the actions it runs.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "ember/scene/DelayTime.h"
#include "ember/scene/ExtraAction.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/Repeat.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/Sequence.h"
#include "tests/scene/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

using ActionIntervalTest = ActionFixture;

TEST_F(ActionIntervalTest, TheFirstStepIgnoresItsTimeStep) {
    EventLog log;
    ProbeInterval* probe = ProbeInterval::create("a", 2, &log);
    // The 5.0 is dropped, then 0.5 / 2 = 0.25 and 1.5 / 2 = 0.75. At 10.5 the progress is held at
    // 1, but the elapsed time is kept as it is.
    runDirectly(probe, makeNode(), {5.0f, 0.5f, 1.0f, 9.0f});
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 0.25", "a 0.75", "a 1"}));
    EXPECT_FLOAT_EQ(probe->getElapsed(), 10.5f);
    EXPECT_TRUE(probe->isDone());
}

TEST_F(ActionIntervalTest, ADurationOfZeroIsDoneOnTheSecondStep) {
    // A zero duration is replaced by the smallest float step above 1, so dividing elapsed time by
    // the duration stays defined.
    DelayTime* delay = DelayTime::create(0);
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    EXPECT_EQ(delay->getDuration(), 1.1920929e-7f);
    EventLog log;
    ProbeInterval* probe = ProbeInterval::create("a", 0, &log);
    Node* node = makeNode();
    // The first step leaves the elapsed time at 0, which is still less than the tiny duration, so
    // the action is not done yet. The next step of any ordinary frame length exceeds it and gives
    // progress 1.
    runDirectly(probe, node, {1.0f});
    EXPECT_FALSE(probe->isDone());
    probe->step(1.0f / 60);
    EXPECT_TRUE(probe->isDone());
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 1"}));
    EXPECT_EQ(DelayTime::create(3)->reverse()->getDuration(), 3.0f);
    EXPECT_EQ(DelayTime::create(3)->clone()->getDuration(), 3.0f);
}

// One run of a parameterized timeline: the steps are applied in order and expected is the complete
// log afterwards. The name becomes part of the test's name, so it must be unique within its suite
// and hold only letters, digits and underscores.
struct TimelineCase {
    const char* name;
    std::vector<float> steps;
    EventLog expected;
};

// TEST_P needs the parameter interface, which the shared fixture lacks because plain TEST_F tests
// use it too.
class SequenceTimeline : public ActionFixture, public testing::WithParamInterface<TimelineCase> {};

TEST_P(SequenceTimeline, StepsThroughBothActions) {
    EventLog log;
    // The whole lasts 4 s with the split at 1 s. In the even case the elapsed times are 0, 0.5, 1,
    // 2.5 and 4. Time 1 is exactly the split and already belongs to the second action: the first
    // gets its 1 and its stop, the second its start and 0. Then (2.5 - 1) / 3 = 0.5.
    Sequence* sequence =
        Sequence::create(ProbeInterval::create("a", 1, &log), ProbeInterval::create("b", 3, &log));
    runDirectly(sequence, makeNode(), GetParam().steps);
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SequenceTimeline,
    testing::Values(
        TimelineCase{"Even",
                     {0, 0.5f, 0.5f, 1.5f, 1.5f},
                     {"a start", "a 0", "a 0.5", "a 1", "a stop", "b start", "b 0", "b 0.5", "b 1"}},
        // One step across the split: the first action ends (update 1, stop) before the second
        // starts at its own progress.
        TimelineCase{"AcrossTheSplit", {0, 2.5f}, {"a start", "a 0", "a 1", "a stop", "b start", "b 0.5"}},
        // Past the end in one step: both end in this frame.
        TimelineCase{"PastTheEnd", {0, 10}, {"a start", "a 0", "a 1", "a stop", "b start", "b 1"}}),
    [](const testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

TEST_F(ActionIntervalTest, ASequenceNeverUpdatedStartsCompletesAndStopsItsFirstActionInOneStep) {
    EventLog log;
    // The repeat starts its sequence again after the first pass and hands it progress 1 at once.
    Sequence* sequence =
        Sequence::create(ProbeInterval::create("a", 1, &log), ProbeInterval::create("b", 1, &log));
    // Step 0 starts the first pass and the 10 s step finishes both. In the second pass the
    // sequence sees no progress below 1, so it has to start, complete and stop its first action
    // before moving on. That is why the second "a start" is followed by "a 1" with no "a 0".
    runDirectly(Repeat::create(sequence, 2), makeNode(), {0, 10});
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 1", "a stop", "b start", "b 1", "b stop", "a start", "a 1",
                             "a stop", "b start", "b 1", "b stop"}));
}

TEST_F(ActionIntervalTest, TheManagerStopsTheSequenceAndItsLastAction) {
    EventLog log;
    Node* node = makeNode();
    node->runAction(
        Sequence::create(ProbeInterval::create("a", 1, &log), ProbeInterval::create("b", 1, &log)));
    // The first update only gives progress 0, the second reaches the split and the third finishes
    // and stops the second action. The fourth shows that nothing runs after that.
    for (int i = 0; i < 4; ++i) manager()->update(1.0f);
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 1", "a stop", "b start", "b 0", "b 1", "b stop"}));
}

TEST_F(ActionIntervalTest, SequenceCreationFoldsFromTheLeft) {
    EventLog log;
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    // The two-action form refuses a null partner, while in the list form below a null only marks
    // the end.
    EXPECT_EQ(Sequence::createWithTwoActions(DelayTime::create(1), nullptr), nullptr);

    // A single action gets an empty partner: the split is at the very end.
    ProbeInterval* only = ProbeInterval::create("a", 2, &log);
    Sequence* single = Sequence::create(only, nullptr);
    EXPECT_EQ(single->getAction(0), only);
    EXPECT_NE(dynamic_cast<ExtraAction*>(single->getAction(1)), nullptr);
    EXPECT_EQ(single->getAction(1)->getDuration(), 0.0f);
    EXPECT_EQ(single->getDuration(), 2.0f);
    Node* node = makeNode();
    // The stop in the log comes from the sequence itself: at 2 s it leaves the action for the
    // empty partner, which logs nothing.
    runDirectly(single, node, {0, 1, 1});
    EXPECT_TRUE(single->isDone());
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 0.5", "a 1", "a stop"}));

    // Three actions: ((a, b), c); a null ends the list.
    FiniteTimeAction* a = DelayTime::create(1);
    FiniteTimeAction* b = DelayTime::create(2);
    FiniteTimeAction* c = DelayTime::create(3);
    // The total is 1 + 2 + 3 = 6. The delay of 4 stands after the null and is not taken in.
    Sequence* three = Sequence::create(a, b, c, nullptr, DelayTime::create(4));
    EXPECT_EQ(three->getDuration(), 6.0f);
    EXPECT_EQ(three->getAction(1), c);
    auto* first = dynamic_cast<Sequence*>(three->getAction(0));
    // The next lines use the pointer, so the test must end here if the cast fails.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getAction(0), a);
    EXPECT_EQ(first->getAction(1), b);
}

TEST_F(ActionIntervalTest, SequenceReverseAndClone) {
    EventLog log;
    Sequence* sequence =
        Sequence::create(ProbeInterval::create("a", 1, &log), ProbeInterval::create("b", 2, &log));
    // The reverse swaps the order and also reverses each part, so the 2 s action b' runs first.
    // The step of 5 exceeds the total of 3 s and ends both parts.
    Sequence* reversed = sequence->reverse();
    runDirectly(reversed, makeNode(), {0, 5});
    EXPECT_EQ(log, (EventLog{"b' start", "b' 0", "b' 1", "b' stop", "a' start", "a' 1"}));
    log.clear();
    // The clone is made after the reverse has run, which also shows that reversing left the
    // original's order alone.
    runDirectly(sequence->clone(), makeNode(), {0, 5});
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 1", "a stop", "b start", "b 1"}));
}

class RepeatTimeline : public ActionFixture, public testing::WithParamInterface<TimelineCase> {};

TEST_P(RepeatTimeline, EachPassEndsWithItsEndAndStop) {
    EventLog log;
    Repeat* repeat = Repeat::create(ProbeInterval::create("a", 1, &log), 3);
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    // In the quarters case the elapsed times are 0, 0.5, 1.25 and 2.25. At 1.25 the first pass
    // gets its 1 and its stop, then the second starts and receives 0.25 in the same step, without
    // an update at 0. The last pass is stopped by the repeat as soon as it completes.
    runDirectly(repeat, makeNode(), GetParam().steps);
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, RepeatTimeline,
                         testing::Values(TimelineCase{"OneStepForAll",
                                                      {0, 10},
                                                      {"a start", "a 0", "a 1", "a stop", "a start", "a 1",
                                                       "a stop", "a start", "a 1", "a stop"}},
                                         TimelineCase{"Quarters",
                                                      {0, 0.5f, 0.75f, 1.0f},
                                                      {"a start", "a 0", "a 0.5", "a 1", "a stop", "a start",
                                                       "a 0.25", "a 1", "a stop", "a start", "a 0.25"}}),
                         [](const testing::TestParamInfo<TimelineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ActionIntervalTest, ARepeatedMoveContinuesSmoothlyIntoTheNextPass) {
    Node* node = makeNode();
    // A MoveBy is relative, so each pass starts where the previous one ended and three passes
    // reach 90. At 1.05 s the node is at 30 + 0.05 * 30 = 31.5. The last step brings the time to
    // 7.15 s, and the position still ends at 90.
    Repeat* repeat = Repeat::create(MoveBy::create(1, Vec2(30, 0)), 3);
    struct Frame {
        float dt;
        float x;
    };
    // The frame that crosses into the second pass moves by that pass's own progress (0.05 of it).
    const Frame frames[] = {{0, 0}, {0.5f, 15}, {0.55f, 31.5f}, {0.1f, 34.5f}, {1.0f, 64.5f}, {5.0f, 90}};
    repeat->startWithTarget(node);
    for (const Frame& frame : frames) {
        repeat->step(frame.dt);
        EXPECT_NEAR(node->getPositionX(), frame.x, 1e-3f) << "after a step of " << frame.dt;
    }
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(ActionIntervalTest, ARepeatOfAnInstantActionAppliesItOneTimeFewer) {
    struct Case {
        unsigned int times;
        unsigned int applied;
    };
    // With an instant inner action the stored count is one lower than the requested one. A request
    // for 0 must stay 0, since subtracting from an unsigned zero would wrap to a huge count.
    for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{0, 0}}) {
        EventLog log;
        Node* node = makeNode();
        Repeat* repeat = Repeat::create(ProbeInstant::create("i", &log), c.times);
        EXPECT_EQ(repeat->getTimes(), c.applied);
        node->runAction(repeat);
        // Three frames are more than the largest case needs, so an application too many would show
        // up in the log.
        for (int frame = 0; frame < 3; ++frame) manager()->update(1.0f / 60);
        EXPECT_EQ(log.size(), c.applied) << "count " << c.times;
    }
}

TEST_F(ActionIntervalTest, TheReverseOfARepeatOfOneInstantDoesNotWrap) {
    EventLog log;
    Repeat* once = Repeat::create(ProbeInstant::create("i", &log), 1);
    // The stored count is already 0 here. Building the reverse or the clone from it must not lower
    // it again.
    Repeat* reversed = once->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getTimes(), 0u);
    EXPECT_EQ(once->clone()->getTimes(), 0u);
    Node* node = makeNode();
    node->runAction(reversed);
    manager()->update(1);
    manager()->update(1);
    EXPECT_TRUE(log.empty());
    // The count is lowered only for instant actions; a repeated interval keeps its 4 through the
    // reverse.
    EXPECT_EQ(Repeat::create(ProbeInterval::create("a", 1, &log), 4)->reverse()->getTimes(), 4u);
}

TEST_F(ActionIntervalTest, RepeatForeverCarriesTheOvershootIntoTheNextPass) {
    Node* node = makeNode();
    // At 1.2 s the first pass is completed at 10 and the next adds 0.2 * 10, giving 12. The last
    // step completes the pass from 16 to 20 and adds 0.1 * 10, giving 21. The whole passes inside
    // the overshoot are not applied; with them the node would be at 41.
    RepeatForever* forever = RepeatForever::create(MoveBy::create(1, Vec2(10, 0)));
    EXPECT_EQ(forever->getDuration(), 0.0f);
    struct Frame {
        float dt;
        float x;
    };
    // 1.2 s: one pass done and 0.2 of the next; a step of 2.5 s overshoots by more than a pass, of
    // which only the part within one pass carries (0.6 + 2.5 - 1 = 2.1 -> 0.1).
    const Frame frames[] = {{0, 0}, {0.6f, 6}, {0.6f, 12}, {0.4f, 16}, {2.5f, 21}};
    forever->startWithTarget(node);
    for (const Frame& frame : frames) {
        forever->step(frame.dt);
        EXPECT_NEAR(node->getPositionX(), frame.x, 1e-3f) << "after a step of " << frame.dt;
        EXPECT_FALSE(forever->isDone());
    }
}

TEST_F(ActionIntervalTest, StoppingRepeatForeverLeavesItsInnerActionRunning) {
    EventLog log;
    ProbeInterval* inner = ProbeInterval::create("a", 1, &log);
    RepeatForever* forever = RepeatForever::create(inner);
    Node* node = makeNode();
    runDirectly(forever, node, {0});
    // The stop does not reach the inner action, which keeps its target and logs no stop. An easing
    // behaves differently and passes its stop on.
    forever->stop();
    EXPECT_EQ(inner->getTarget(), node);
    EXPECT_EQ(log, (EventLog{"a start", "a 0"}));
    log.clear();
    runDirectly(forever->reverse(), node, {0});
    runDirectly(forever->clone(), node, {0});
    EXPECT_EQ(log, (EventLog{"a' start", "a' 0", "a start", "a 0"}));
}

TEST_F(ActionIntervalTest, CompositesRefuseMissingActionsAndMissingReverses) {
    LogCapture capture;
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(capture.count(), 2u);

    capture.clear();
    ActionInterval* noReverse = MoveTo::create(1, Vec2(5, 5));
    // One part without a reverse is enough to make the whole sequence irreversible, even though
    // the delay could be reversed.
    EXPECT_EQ(Sequence::create(DelayTime::create(1), noReverse)->reverse(), nullptr);
    EXPECT_EQ(Repeat::create(noReverse, 2)->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(noReverse)->reverse(), nullptr);
    // The next line reads the first message, so the test must end here if the count is wrong.
    ASSERT_EQ(capture.count(), 3u);
    EXPECT_NE(capture.all()[0].find("reverse"), std::string::npos);
}

}  // namespace
}  // namespace ember::test
