/*
 * Checks what a node asks of its action manager and its timers as it enters, exits and is cleaned
 * up, and how displayed opacity and colour follow from the parent's. The action tests swap in a
 * manager that writes down its calls, so the order of requests can be compared as a list of
 * strings; the timer test steps the director's shared scheduler by hand. No scene runs here: the
 * tests call onEnter, onExit and cleanup themselves, or let addChild and removeChild do it under
 * an entered parent. The director and the autorelease pool are shared by the whole process, so the
 * fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/Node.h"

using namespace ember;

namespace {

// An action manager that records what nodes ask of it. Actions are opaque to it: it never touches
// them.
class RecordingActionManager : public ActionManager {
public:
    static RecordingActionManager* create() {
        auto* manager = new (std::nothrow) RecordingActionManager();
        manager->autorelease();
        return manager;
    }
    void addAction(Action* action, Node* target, bool paused) override {
        // The paused flag becomes part of the entry, so one comparison covers both the call and
        // the state the node passed with it.
        calls.push_back(std::string("add") + (paused ? " paused" : ""));
        lastAction = action;
        lastTarget = target;
    }
    void removeAllActionsFromTarget(Node*) override { calls.push_back("removeAll"); }
    void removeAction(Action*) override { calls.push_back("remove"); }
    void removeActionByTag(int tag, Node*) override { calls.push_back("removeByTag " + std::to_string(tag)); }
    // Tag 7 finds the last action added and other tags find nothing, so a test can see a hit and a
    // miss. Lookups leave no entry in the calls.
    Action* getActionByTag(int tag, const Node*) const override { return tag == 7 ? lastAction : nullptr; }
    void pauseTarget(Node*) override { calls.push_back("pause"); }
    void resumeTarget(Node*) override { calls.push_back("resume"); }
    void update(float) override {}

    std::vector<std::string> calls;
    Action* lastAction = nullptr;
    Node* lastTarget = nullptr;
};

// Counts its timer's ticks.
class TickingNode : public Node {
public:
    static TickingNode* create() {
        auto* node = new (std::nothrow) TickingNode();
        node->autorelease();
        return node;
    }
    void tick(float) { ++ticks; }
    int ticks = 0;
};

// Stands in for an action: the recording manager never looks inside.
Action* fakeAction() {
    // The address of a static byte is non-null and the same on each call, so results can be
    // compared by identity. Nothing may use it as a real Action or release it.
    static char storage;
    return reinterpret_cast<Action*>(&storage);
}

class NodeLifeCycleTest : public testing::Test {
protected:
    void TearDown() override {
        Director::getInstance()->reset();
        // Objects from the create functions are autoreleased and no frame loop runs here, so
        // without this they would live on into the next test.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
};

TEST_F(NodeLifeCycleTest, ActionsRunPausedUntilTheNodeEntersAndStopAtCleanup) {
    RecordingActionManager* manager = RecordingActionManager::create();
    Node* node = Node::create();
    node->setActionManager(manager);
    // One reference is from create(), still pending in the pool; the node took the other.
    EXPECT_EQ(manager->getReferenceCount(), 2u);

    EXPECT_EQ(node->runAction(fakeAction()), fakeAction());
    node->onEnter();
    node->runAction(fakeAction());
    node->stopActionByTag(3);
    node->stopAction(fakeAction());
    EXPECT_EQ(node->getActionByTag(7), fakeAction());
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->onExit();
    node->cleanup();
    // The first add is paused because the node had not entered yet; the second, after onEnter, is
    // not. Exit merely pauses the actions, and cleanup is what removes them.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"add paused", "resume", "add", "removeByTag 3",
                                                        "remove", "pause", "removeAll"}));
    EXPECT_EQ(manager->lastTarget, node);

    // A new manager takes over: the old one forgets the node first.
    RecordingActionManager* next = RecordingActionManager::create();
    manager->calls.clear();
    node->setActionManager(next);
    EXPECT_EQ(manager->calls, std::vector<std::string>{"removeAll"});
    // The node gave up its reference with the switch, which leaves the one pending in the pool.
    EXPECT_EQ(manager->getReferenceCount(), 1u);
    // Setting the manager the node already has must do nothing: treating it as a switch would
    // remove the node's running actions.
    node->setActionManager(next);
    EXPECT_TRUE(next->calls.empty());
}

TEST_F(NodeLifeCycleTest, CleanupReachesTheActionsOfTheWholeSubtree) {
    RecordingActionManager* manager = RecordingActionManager::create();
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    root->setActionManager(manager);
    child->setActionManager(manager);
    root->cleanup();
    // One entry for the root and one for the child, since both nodes share the manager.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"removeAll", "removeAll"}));
}

TEST_F(NodeLifeCycleTest, TimersWaitForEnterAndSurviveARemovalWithoutCleanup) {
    Node* first = Node::create();
    Node* second = Node::create();
    first->onEnter();
    second->onEnter();
    TickingNode* node = TickingNode::create();
    // The cast turns a pointer to a TickingNode method into the general selector type, a
    // conversion C++ does not make by itself. Interval 0 asks for a tick on each step.
    node->schedule(static_cast<ScheduleSelector>(&TickingNode::tick), 0);
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 0);  // paused: not running yet

    // The update made while paused did not start the timer's clock, so it takes two more after the
    // enter to get one tick.
    first->addChild(node);
    scheduler()->update(0.1f);  // a timer's first step only starts its clock
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 1);

    // Keeps the node alive between the two parents, as the removal drops the first parent's
    // reference.
    node->retain();
    first->removeChild(node, false);
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 1);  // paused by the exit, still there
    second->addChild(node);
    node->release();
    // One step is enough this time: the clock started under the first parent and the move did not
    // restart it.
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 2);

    second->removeChild(node, true);
    second->addChild(node);
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 2);  // the cleanup removed the timer

    node->schedule(static_cast<ScheduleSelector>(&TickingNode::tick), 0);
    // A timer scheduled anew starts its clock again, so the first of these two steps brings no
    // tick.
    scheduler()->update(0.1f);
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 3);
    node->unschedule(static_cast<ScheduleSelector>(&TickingNode::tick));
    node->unschedule(nullptr);
    scheduler()->update(0.1f);
    EXPECT_EQ(node->ticks, 3);
}

TEST_F(NodeLifeCycleTest, OpacityCascadesInDoubleAndTruncates) {
    Node* parent = Node::create();
    Node* full = Node::create();
    Node* partial = Node::create();
    parent->addChild(full);
    parent->addChild(partial);
    partial->setOpacity(100);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    // Displayed opacity is the node's own times the parent's displayed value, divided by 255: 255
    // × 128 / 255 = 128.
    EXPECT_EQ(full->getDisplayedOpacity(), 128);
    EXPECT_EQ(partial->getDisplayedOpacity(), 50);  // 100 × 128 / 255 = 50.19
    // The cascade changes the displayed value and leaves the node's own, which is what lets a
    // later switch-off bring back 100.
    EXPECT_EQ(partial->getOpacity(), 100);

    // A child added later takes the cascade at once.
    Node* late = Node::create();
    late->setOpacity(255);
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    // Below a cascading parent, a cascading child passes the product on.
    Node* grandchild = Node::create();
    full->setCascadeOpacityEnabled(true);
    full->setOpacity(51);  // displayed 51 × 128 / 255 = 25.6
    full->addChild(grandchild);
    EXPECT_EQ(full->getDisplayedOpacity(), 25);
    // The factor is the parent's displayed value after truncation: 255 × 25 / 255 = 25.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 25);

    // Without the cascade the children show their own 100 and 51 again, while the parent keeps its
    // own 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(partial->getDisplayedOpacity(), 100);
    EXPECT_EQ(full->getDisplayedOpacity(), 51);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
}

TEST_F(NodeLifeCycleTest, DisablingTheOpacityCascadeResetsTheParentsOwnDisplayedOpacity) {
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    grandparent->addChild(parent);
    grandparent->setCascadeOpacityEnabled(true);
    grandparent->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    // The parent goes back to its own 255 although the grandparent still cascades 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 255);
}

TEST_F(NodeLifeCycleTest, ColourCascadesPerChannelAndLeavesTheParentWhenSwitchedOff) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setColor(Color3B(200, 100, 255));
    parent->setColor(Color3B(128, 255, 0));
    parent->setCascadeColorEnabled(true);
    // Green is 100 × 255 / 255 = 100 and blue is 255 × 0 / 255 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 0));  // 200 × 128 / 255 = 100.39
    EXPECT_EQ(child->getColor(), Color3B(200, 100, 255));

    Node* grandparent = Node::create();
    grandparent->addChild(parent);
    grandparent->setCascadeColorEnabled(true);
    grandparent->setColor(Color3B(255, 128, 255));
    // The parent's own green of 255 is scaled by the grandparent's 128; its red and blue meet 255
    // and stay.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 50, 0));  // 100 × 128 / 255 = 50.19

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(200, 100, 255));
    // Unlike the opacity switch, this one leaves the grandparent's share in the parent's displayed
    // colour: green stays 128, not its own 255.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 0));
}

TEST_F(NodeLifeCycleTest, PauseAndResumeReachTheNodeOnly) {
    RecordingActionManager* manager = RecordingActionManager::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setActionManager(manager);
    child->setActionManager(manager);
    parent->pauseSchedulerAndActions();
    parent->resumeSchedulerAndActions();
    // The child uses the same manager, so a call that reached it would show up as a second pause
    // or resume.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"pause", "resume"}));
}

}  // namespace
