/*
 * Covers the actions that have no duration: visibility changes, function calls and removal of the
 * node from its parent. Most are stepped by hand to check their effect; others go through the
 * manager, which applies an instant action in its next update and then drops it. The last tests
 * follow reference counts and the removal of a node in the middle of an update, where it matters
 * who still holds the node, its actions and its timers.
 */
#include <gtest/gtest.h>

#include <string>

#include "ember/core/Scheduler.h"
#include "ember/scene/Action.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/DelayTime.h"
#include "tests/scene/ActionTestSupport.h"

namespace ember::test {
namespace {

// Counts its calls; the selector and node-selector forms of the call actions call it.
class Counter : public Ref {
public:
    // The reference from new is handed to the autorelease pool, so the caller owns none. A test
    // that needs the counter after the pool is cleared must retain it.
    static Counter* create() {
        auto* counter = new Counter();
        counter->autorelease();
        return counter;
    }
    void hit() { ++hits; }
    // Shares the hits count with hit, so a test that uses both forms sees the sum of their calls.
    void hitNode(Node* node) {
        ++hits;
        lastNode = node;
    }
    int hits = 0;
    Node* lastNode = nullptr;
};

using ActionInstantTest = ActionFixture;

TEST_F(ActionInstantTest, AFreshActionHasNoTagNoTargetAndNoDuration) {
    Action* actions[] = {Show::create(), Hide::create(), ToggleVisibility::create(), RemoveSelf::create(),
                         CallFunc::create([] {})};
    for (Action* action : actions) {
        EXPECT_EQ(action->getTag(), Action::INVALID_TAG);
        EXPECT_EQ(action->getTarget(), nullptr);
        EXPECT_EQ(action->getFirstTarget(), nullptr);
        EXPECT_EQ(action->getFlags(), 0u);
        EXPECT_EQ(static_cast<FiniteTimeAction*>(action)->getDuration(), 0.0f);
        // An instant action reports done even before it has a target; nothing has to run first.
        EXPECT_TRUE(action->isDone());
    }
    Action* show = actions[0];
    show->setTag(5);
    EXPECT_EQ(show->getDescription(), "<Action | Tag = 5");
    EXPECT_EQ(DelayTime::create(1)->getDescription(), "<Action | Tag = -1");
}

TEST_F(ActionInstantTest, StopKeepsTheFirstTarget) {
    Node* node = makeNode();
    Show* show = Show::create();
    show->startWithTarget(node);
    EXPECT_EQ(show->getTarget(), node);
    show->stop();
    EXPECT_EQ(show->getTarget(), nullptr);
    EXPECT_EQ(show->getFirstTarget(), node);
}

TEST_F(ActionInstantTest, VisibilityActionsAndTheirReverses) {
    Node* node = makeNode();
    struct Case {
        ActionInstant* action;
        bool visibleBefore;
        bool visibleAfter;
    };
    // The flag before is the opposite of the flag expected after in each row, so an action that
    // did nothing would fail. A reversed toggle is still a toggle: it turns hidden into visible.
    const Case cases[] = {
        {Show::create(), false, true},
        {Hide::create(), true, false},
        {ToggleVisibility::create(), true, false},
        {ToggleVisibility::create(), false, true},
        {Show::create()->reverse(), true, false},
        {Hide::create()->reverse(), false, true},
        {Hide::create()->clone(), true, false},
        {ToggleVisibility::create()->reverse(), false, true},
    };
    for (const Case& c : cases) {
        node->setVisible(c.visibleBefore);
        // The time step is ignored: an instant action applies its end at once.
        runDirectly(c.action, node, {123.0f});
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        EXPECT_TRUE(c.action->isDone());
    }
    // The table alone could not tell a reversed Show from a toggle, because both turn visible into
    // hidden. The casts settle the type.
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
}

TEST_F(ActionInstantTest, AnInstantActionRunsInTheNextUpdateAndIsRemovedAtOnce) {
    Node* node = makeNode();
    node->setVisible(false);
    Hide* hide = Hide::create();
    node->runAction(Show::create());
    EXPECT_FALSE(node->isVisible());
    // Taken after runAction, so the count includes the manager's own reference to the node, which
    // the update is expected to give back.
    const uint32_t references = node->getReferenceCount();
    manager()->update(1.0f / 60);
    EXPECT_TRUE(node->isVisible());
    // The entry went with its only action, and with it the manager's reference to the node.
    EXPECT_EQ(node->getReferenceCount(), references - 1);
    // The node's earlier entry is gone, so this run has to register the node anew. The tag finds
    // the action while it waits and no longer after the update.
    hide->setTag(3);
    node->runAction(hide);
    EXPECT_EQ(node->getActionByTag(3), hide);
    manager()->update(1.0f / 60);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    EXPECT_EQ(hide->getTarget(), nullptr);  // stopped before its removal
}

TEST_F(ActionInstantTest, CallFuncFormsCallOnceAndCloneWhatTheyCall) {
    Node* node = makeNode();
    int calls = 0;
    CallFunc* function = CallFunc::create([&calls] { ++calls; });
    runDirectly(function, node, {0});
    EXPECT_EQ(calls, 1);
    runDirectly(function->clone(), node, {0});
    // The reverse of a call makes the same call again, so the original, the clone and the reverse
    // add up to 3.
    runDirectly(function->reverse(), node, {0});
    EXPECT_EQ(calls, 3);

    Counter* counter = Counter::create();
    // The cast turns a Counter member into the general selector type. Calling it is valid only on
    // an object that really is a Counter, as the target passed here is.
    CallFunc* selector = CallFunc::create(counter, static_cast<SEL_CallFunc>(&Counter::hit));
    runDirectly(selector, node, {0});
    runDirectly(selector->clone(), node, {0});
    EXPECT_EQ(counter->hits, 2);

    CallFuncN* nodeSelector = CallFuncN::create(counter, static_cast<SEL_CallFuncN>(&Counter::hitNode));
    runDirectly(nodeSelector, node, {0});
    EXPECT_EQ(counter->lastNode, node);
    Node* other = makeNode();
    // The callback receives the node the action runs on, so the copy reports the other node. Two
    // plain selector calls and two node calls make 4 hits.
    CallFuncN* copy = nodeSelector->reverse();
    runDirectly(copy, other, {0});
    EXPECT_EQ(counter->hits, 4);
    EXPECT_EQ(counter->lastNode, other);

    Node* seen = nullptr;
    CallFuncN* nodeFunction = CallFuncN::create([&seen](Node* target) { seen = target; });
    runDirectly(nodeFunction->clone(), other, {0});
    EXPECT_EQ(seen, other);
}

TEST_F(ActionInstantTest, AnEmptyCallFuncDoesNothingAndIsDone) {
    Node* node = makeNode();
    // Calling an empty std::function throws, so the action has to check it before the call.
    CallFunc* empty = CallFunc::create(std::function<void()>());
    runDirectly(empty, node, {0});
    EXPECT_TRUE(empty->isDone());
    runDirectly(empty->clone(), node, {0});
    // Here the selector is valid but there is no object to call it on. The test passes if the step
    // simply returns.
    CallFunc* noSelector = CallFunc::create(nullptr, static_cast<SEL_CallFunc>(&Counter::hit));
    runDirectly(noSelector, node, {0});
}

TEST_F(ActionInstantTest, TheSelectorTargetLivesAsLongAsTheAction) {
    Counter* counter = Counter::create();
    counter->retain();
    CallFunc* action = CallFunc::create(counter, static_cast<SEL_CallFunc>(&Counter::hit));
    action->retain();
    EXPECT_EQ(counter->getReferenceCount(), 3u);  // ours, the pool's and the action's
    {
        Node* node = Node::create();
        node->onEnter();
        node->runAction(action);
        manager()->update(0);
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The node is gone; the action still holds its selector target.
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    EXPECT_EQ(counter->hits, 1);
    // The clone takes its own reference to the selector target, which raises the count from 2 to
    // 3.
    CallFunc* copy = action->clone();
    EXPECT_EQ(copy->getSelectorTarget(), counter);
    EXPECT_EQ(counter->getReferenceCount(), 3u);
    // This was the last reference to the original, so it goes and gives up the counter. Clearing
    // the pool then destroys the copy, leaving only the test's own reference: 3, 2, 1.
    action->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    counter->release();
}

TEST_F(ActionInstantTest, RemoveSelfWithCleanupStopsTheNodesActionsAndTimers) {
    for (bool cleanup : {true, false}) {
        Node* parent = makeNode();
        Node* node = Node::create();
        // Keeps the node alive independently of its parent, which lets go of it during the update.
        // The release at the end of the loop body balances this.
        node->retain();
        parent->addChild(node);
        int ticks = 0;
        director->getScheduler()->schedulePerFrame([&ticks](float) { ++ticks; }, node, 0, false);
        EventLog log;
        ProbeInterval* longAction = ProbeInterval::create("long", 10, &log);
        longAction->setTag(1);
        node->runAction(longAction);
        // The long action was added first and is still at its start when this one removes the
        // node, so only the cleanup flag decides whether it survives.
        node->runAction(RemoveSelf::create(cleanup));
        manager()->update(0.1f);
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_EQ(RemoveSelf::create(cleanup)->reverse()->isCleanup(), cleanup);
        EXPECT_EQ(node->getActionByTag(1) == nullptr, cleanup) << "cleanup " << cleanup;
        // Entering again resumes only what the removal kept.
        parent->addChild(node);
        // Only the action manager has been updated so far, so ticks is still 0. A kept timer fires
        // once now; a cleaned up one never does.
        director->getScheduler()->update(0.1f);
        EXPECT_EQ(ticks, cleanup ? 0 : 1);
        // Without cleanup the probe still points to log and the timer to ticks, both local to this
        // pass of the loop. They must be removed before those variables go out of scope.
        node->stopAllActions();
        director->getScheduler()->unscheduleAllForTarget(node);
        node->release();
    }
}

}  // namespace
}  // namespace ember::test
