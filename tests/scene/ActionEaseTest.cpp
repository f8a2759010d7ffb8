/*
 * Checks the easing curves as plain functions, then the easing actions that wrap an inner action
 * and pass it remapped progress. Probe intervals record start, updates and stop in an event log,
 * so an expected log shows both the progress values and the order of calls. Some tests step an
 * action by hand, others let the manager drive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ember/scene/ActionEase.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/ScaleTo.h"
#include "tests/scene/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

using ActionEaseTest = ActionFixture;

TEST_F(ActionEaseTest, TheCurves) {
    struct Case {
        float t;
        float easeIn2;
        float backIn;
        float backOut;
    };
    // easeIn with rate 2 squares the time, so 0.25 gives 0.0625. Back-out is one minus back-in at
    // 1 - t: at 0.25 it is 1 - 0.18259 = 0.8174.
    const Case cases[] = {
        {0, 0, 0, 0},
        {0.25f, 0.0625f, -0.0641366f, 0.8174f},
        {0.5f, 0.25f, -0.0876975f, 1.0876975f},
        {0.75f, 0.5625f, 0.18259f, 1.0641366f},
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(easing::easeIn(c.t, 2), c.easeIn2, 1e-4f) << "t " << c.t;
        EXPECT_NEAR(easing::backIn(c.t), c.backIn, 1e-4f) << "t " << c.t;
        EXPECT_NEAR(easing::backOut(c.t), c.backOut, 1e-4f) << "t " << c.t;
    }
    // The ends are compared exactly, since the table's tolerance would let through a curve that
    // stops slightly short.
    EXPECT_EQ(easing::backIn(1), 1.0f);
    EXPECT_EQ(easing::backOut(1), 1.0f);
    // Back-in dips to about -0.1 near 0.42; back-out mirrors it.
    EXPECT_NEAR(easing::backIn(0.42f), -0.0997f, 1e-3f);
    EXPECT_NEAR(easing::backOut(0.58f), 1.0997f, 1e-3f);
}

TEST_F(ActionEaseTest, EaseInRemapsTheProgressOverTheSameDuration) {
    EventLog log;
    EaseIn* ease = EaseIn::create(ProbeInterval::create("a", 2, &log), 2);
    EXPECT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getRate(), 2.0f);
    Node* node = makeNode();
    runDirectly(ease, node, {0, 1});
    EXPECT_FALSE(ease->isDone());
    ease->step(1);
    EXPECT_TRUE(ease->isDone());
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 0.25", "a 1"}));

    log.clear();
    // The reverse inverts the rate, 1 / 2 = 0.5, and wraps the reversed inner action, which logs
    // as a'. Half a second of two is progress 0.25.
    EaseIn* reversed = ease->reverse();
    EXPECT_EQ(reversed->getRate(), 0.5f);
    runDirectly(reversed, node, {0, 0.5f});
    EXPECT_EQ(log, (EventLog{"a' start", "a' 0", "a' 0.5"}));  // 0.25 ^ 0.5
    log.clear();
    runDirectly(ease->clone(), node, {0, 1});
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a 0.25"}));
}

TEST_F(ActionEaseTest, BackOutOverAScaleOvershootsThenSettles) {
    Node* node = makeNode();
    EaseBackOut* ease = EaseBackOut::create(ScaleTo::create(1, 2));
    std::vector<float> scales;
    runDirectly(ease, node, {0});
    // The first step only sets the start, so ten steps of 0.1 fill the one second. The sixth lands
    // near the peak: back-out of 0.6 is about 1.099, a scale of 2.099.
    for (int frame = 0; frame < 10; ++frame) {
        ease->step(0.1f);
        scales.push_back(node->getScaleX());
    }
    float highest = 0;
    for (float scale : scales) highest = std::max(highest, scale);
    EXPECT_GT(highest, 2.09f);
    EXPECT_FLOAT_EQ(scales.back(), 2.0f);
    EXPECT_TRUE(ease->isDone());

    EaseBackIn* in = EaseBackIn::create(ScaleTo::create(1, 2));
    // The node still has scale 2 here; without the reset the action would run from 2 to 2 and show
    // no dip.
    node->setScale(1);
    runDirectly(in, node, {0, 0.4f});
    EXPECT_LT(node->getScaleX(), 1.0f);  // backwards first
    in->step(1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_NE(dynamic_cast<EaseBackIn*>(in->clone()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBackOut*>(ease->clone()), nullptr);
}

TEST_F(ActionEaseTest, BackEasingsReverseIntoEachOther) {
    EventLog log;
    EaseBackIn* in = EaseBackIn::create(ProbeInterval::create("a", 1, &log));
    EaseBackOut* out = EaseBackOut::create(ProbeInterval::create("b", 1, &log));
    ActionEase* inReversed = in->reverse();
    ActionEase* outReversed = out->reverse();
    EXPECT_NE(dynamic_cast<EaseBackOut*>(inReversed), nullptr);
    EXPECT_NE(dynamic_cast<EaseBackIn*>(outReversed), nullptr);
    Node* node = makeNode();
    // Back-out of 0.5 is 1.0877, so the inner action must accept progress above 1.
    runDirectly(inReversed, node, {0, 0.5f});
    EXPECT_EQ(log, (EventLog{"a' start", "a' 0", "a' 1.088"}));
}

TEST_F(ActionEaseTest, StoppingAnEasingStopsItsInnerAction) {
    EventLog log;
    ProbeInterval* inner = ProbeInterval::create("a", 1, &log);
    EaseIn* ease = EaseIn::create(inner, 3);
    EXPECT_EQ(ease->getInnerAction(), inner);
    Node* node = makeNode();
    node->runAction(ease);
    manager()->update(0);
    node->stopAllActions();
    // After both calls the inner action has lost its target and logged exactly one stop.
    ease->stop();
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "a stop"}));
    log.clear();
    node->runAction(EaseIn::create(ProbeInterval::create("b", 0.5f, &log), 2));
    manager()->update(0);
    // One second is twice the duration, yet the log shows 1 and not 2 squared: progress is held at
    // 1, and the manager stops the finished action in the same update.
    manager()->update(1);
    EXPECT_EQ(log, (EventLog{"b start", "b 0", "b 1", "b stop"}));
}

TEST_F(ActionEaseTest, EasingsRefuseMissingActionsAndMissingReverses) {
    LogCapture capture;
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(EaseBackIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseBackOut::create(nullptr), nullptr);
    EXPECT_EQ(capture.count(), 3u);
    capture.clear();
    // A MoveTo can be wrapped but not reversed, so creation succeeds and each reverse returns null
    // with one logged message.
    MoveTo* noReverse = MoveTo::create(1, Vec2(1, 1));
    EXPECT_EQ(EaseIn::create(noReverse, 2)->reverse(), nullptr);
    EXPECT_EQ(EaseBackIn::create(noReverse)->reverse(), nullptr);
    EXPECT_EQ(EaseBackOut::create(noReverse)->reverse(), nullptr);
    EXPECT_EQ(capture.count(), 3u);
}

}  // namespace
}  // namespace ember::test
