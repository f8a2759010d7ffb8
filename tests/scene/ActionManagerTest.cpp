/*
 * Drives the action manager by hand, one update at a time, and checks what it steps, starts, drops
 * and releases, above all when an action changes the manager's contents from inside its own step.
 * Probe actions write starts and progress to a log, while hook actions run a test's lambda in
 * mid-walk. The manager holds one reference to a node that has actions, so the tests read
 * reference counts to see whether a node's entry exists. Nodes and actions are autoreleased: a
 * test that expects a destruction first clears the current pool, so that the manager or a parent
 * holds the last reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "ember/core/Scheduler.h"
#include "ember/scene/ActionEase.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/Repeat.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateBy.h"
#include "ember/scene/Sequence.h"
#include "tests/scene/ActionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

// One frame in seconds. The first step of an interval action reports progress 0 whatever its time
// step, so elapsed time counts from the second update on.
constexpr float kFrame = 1.0f / 60;

// An interval action that runs a function in each of its steps, reads its own members afterwards
// (so that a use after free shows under the address sanitizer) and reports its destruction.
class StepHook : public ActionInterval {
public:
    // The duration of 100 s lies far beyond what the tests step, so a hook action leaves through a
    // removal and not by ending. `destroyed` may be null; otherwise it must outlive the action,
    // whose destructor writes through it.
    static StepHook* create(const std::function<void(StepHook*)>& hook, bool* destroyed = nullptr) {
        auto* action = new (std::nothrow) StepHook(hook, destroyed);
        action->initWithDuration(100);
        action->autorelease();
        return action;
    }
    ~StepHook() override {
        if (_destroyed) *_destroyed = true;
    }
    void step(float dt) override {
        ++steps;
        // The hook comes before the base step, so when it removes this very action, the base step
        // still works on the object afterwards and needs it alive.
        if (_hook) _hook(this);
        ActionInterval::step(dt);
    }
    void update(float) override {}
    int steps = 0;

private:
    StepHook(const std::function<void(StepHook*)>& hook, bool* destroyed)
        : _hook(hook), _destroyed(destroyed) {}
    // A copy, so a temporary lambda may be passed to create; what the lambda captures by reference
    // must still outlive the action.
    std::function<void(StepHook*)> _hook;
    bool* _destroyed;
};

using ActionManagerTest = ActionFixture;

TEST_F(ActionManagerTest, AnActionRemovingItselfLivesUntilItsStepIsOver) {
    Node* node = makeNode();
    EventLog log;
    bool destroyed = false;
    node->runAction(StepHook::create(
        [&](StepHook* self) {
            // Removes both actions of the node, the running one included. The manager has to hold
            // the running one until its step returns, which the check on the next line sees from
            // inside.
            self->getTarget()->stopAllActions();
            EXPECT_FALSE(destroyed);
        },
        &destroyed));
    node->runAction(ProbeInterval::create("after", 1, &log));
    // Drops the pool's references to the two actions. Without this they would outlive their
    // removal and `destroyed` would still be false after the update.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    const uint32_t references = node->getReferenceCount();
    manager()->update(kFrame);
    EXPECT_TRUE(destroyed);                   // released right after its step
    EXPECT_EQ(log, EventLog{"after start"});  // nothing after it in the emptied entry was stepped
    EXPECT_EQ(node->getReferenceCount(), references - 1);  // the entry went
}

// The node's actions are first, hook, third. When the hook, at position 1, removes position 0,
// third moves down to position 1; a walk that simply went on to position 2 would miss it.
TEST_F(ActionManagerTest, RemovingThePreviousActionSkipsNothing) {
    Node* node = makeNode();
    EventLog log;
    ProbeInterval* first = ProbeInterval::create("first", 1, &log);
    node->runAction(first);
    // The hook runs in the second update too, where it asks for the removal of an action that is
    // already gone; that must change nothing.
    node->runAction(StepHook::create([&](StepHook* self) { self->getTarget()->stopAction(first); }));
    node->runAction(ProbeInterval::create("third", 1, &log));
    manager()->update(kFrame);
    // first was stepped before the hook removed it, hence "first 0". There is no "first stop": a
    // removal drops the action without calling its stop.
    EXPECT_EQ(log, (EventLog{"first start", "third start", "first 0", "third 0"}));
    log.clear();
    manager()->update(kFrame);
    // The second step reaches 1/60 of the one-second duration, printed with four significant
    // digits as 0.01667.
    EXPECT_EQ(log, (EventLog{"third 0.01667"}));
}

TEST_F(ActionManagerTest, ANodeWhoseLastActionEndsLosesItsEntryInThatFrame) {
    Node* node = makeNode();
    const uint32_t references = node->getReferenceCount();
    node->runAction(DelayTime::create(0.05f));
    EXPECT_EQ(node->getReferenceCount(), references + 1);
    // The first update counts as time 0 and the second brings the delay to about 0.017 s, short of
    // 0.05 s. The third adds 0.05 s more, to about 0.067 s, which ends the action and removes the
    // entry in that same update.
    manager()->update(kFrame);
    manager()->update(kFrame);
    EXPECT_EQ(node->getReferenceCount(), references + 1);
    manager()->update(kFrame * 3);
    EXPECT_EQ(node->getReferenceCount(), references);
}

TEST_F(ActionManagerTest, AnActionThatRunsIsRefusedForAnyOtherRunUntilItEnds) {
    Node* a = makeNode();
    Node* b = makeNode();
    EventLog log;
    ProbeInterval* move = ProbeInterval::create("move", 2 * kFrame, &log);
    const uint32_t aReferences = a->getReferenceCount();
    const uint32_t bReferences = b->getReferenceCount();
    a->runAction(move);
    // Tries another node and then the very node the action runs on. The capture is made anew in
    // each round, so each refusal must log exactly one message by itself.
    for (Node* other : {b, a}) {
        LogCapture logs;
        other->runAction(move);
        EXPECT_EQ(logs.count(), 1u);
    }
    EXPECT_EQ(move->getTarget(), a);
    EXPECT_EQ(b->getReferenceCount(), bReferences);  // no entry for b
    // A single start: the refused calls did not restart the action.
    EXPECT_EQ(log, EventLog{"move start"});

    // With a duration of two frames the updates give progress 0, 0.5 and 1, and the stop follows
    // in the third. The fourth update shows that an ended action is not stepped again.
    for (int i = 0; i < 4; ++i) manager()->update(kFrame);
    EXPECT_EQ(log, (EventLog{"move start", "move 0", "move 0.5", "move 1", "move stop"}));
    EXPECT_EQ(a->getReferenceCount(), aReferences);  // a's entry went with its only action

    // Ended, it may run again, on another node too.
    b->runAction(move);
    EXPECT_EQ(move->getTarget(), b);
    EXPECT_EQ(b->getReferenceCount(), bReferences + 1);
}

// Both actions carry tag 7, so the order in which they were added decides: the first removal takes
// a and leaves b to be found. Tag 8 matches nothing, and removing by it must leave b alone.
TEST_F(ActionManagerTest, TagsFindAndRemoveTheFirstMatchOnly) {
    Node* node = makeNode();
    EventLog log;
    ProbeInterval* a = ProbeInterval::create("a", 1, &log);
    ProbeInterval* b = ProbeInterval::create("b", 1, &log);
    a->setTag(7);
    b->setTag(7);
    node->runAction(a);
    node->runAction(b);
    EXPECT_EQ(node->getActionByTag(7), a);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), b);
    node->stopActionByTag(8);
    // Drops the two start lines, so the log holds just what the update adds.
    log.clear();
    manager()->update(kFrame);
    EXPECT_EQ(log, (EventLog{"b 0"}));

    // A tag search under another node finds nothing of this one.
    Node* other = makeNode();
    manager()->removeActionByTag(7, other);
    EXPECT_EQ(manager()->getActionByTag(7, other), nullptr);
    EXPECT_EQ(node->getActionByTag(7), b);
}

TEST_F(ActionManagerTest, ANodeThatIsNotRunningGetsAPausedEntry) {
    // Made without onEnter, so the node counts as not running when its action is added.
    Node* node = makeNode(false);
    EventLog log;
    node->runAction(ProbeInterval::create("a", 1, &log));
    manager()->update(kFrame);
    // The start happens when the action is added, paused or not; a paused entry only misses its
    // steps.
    EXPECT_EQ(log, (EventLog{"a start"}));
    node->onEnter();
    manager()->update(kFrame);
    EXPECT_EQ(log, (EventLog{"a start", "a 0"}));

    // Adding to a paused entry leaves it paused.
    node->pause();
    node->runAction(ProbeInterval::create("b", 1, &log));
    manager()->update(kFrame);
    // The three lines are "a start", "a 0" and "b start": the update stepped neither action.
    EXPECT_EQ(log.size(), 3u);
    node->resume();
    manager()->update(kFrame);
    // The paused update did not count as time for a, which goes on at 0.01667 instead of 0.03333,
    // while b takes its first step.
    EXPECT_EQ(log, (EventLog{"a start", "a 0", "b start", "a 0.01667", "b 0"}));
}

TEST_F(ActionManagerTest, AnActionAddedDuringTheUpdateRunsInTheSameFrameFromZero) {
    Node* node = makeNode();
    Node* other = makeNode();
    EventLog log;
    bool added = false;
    node->runAction(StepHook::create([&](StepHook*) {
        // Lets the hook add its two actions once, however often it is stepped.
        if (added) return;
        added = true;
        node->runAction(ProbeInterval::create("same", 1, &log));
        other->runAction(ProbeInterval::create("new entry", 1, &log));
    }));
    // The walk must reach both an action appended to the entry being stepped and an entry appended
    // behind it. The large time step shows that neither is charged with it: both log 0 and not
    // 0.5.
    manager()->update(0.5f);
    EXPECT_EQ(log, (EventLog{"same start", "new entry start", "same 0", "new entry 0"}));
}

// Entries are walked in the order in which their nodes got actions, so the hook sits in the middle
// and removes one entry already passed and one still to come. before has logged its step by then;
// after must not get one.
TEST_F(ActionManagerTest, RemovingAnotherTargetDuringTheWalk) {
    Node* node = makeNode();
    Node* before = makeNode();
    Node* after = makeNode();
    EventLog log;
    before->runAction(ProbeInterval::create("before", 1, &log));
    node->runAction(StepHook::create([&](StepHook*) {
        before->stopAllActions();
        after->stopAllActions();
    }));
    after->runAction(ProbeInterval::create("after", 1, &log));
    manager()->update(kFrame);
    EXPECT_EQ(log, (EventLog{"before start", "after start", "before 0"}));
    EXPECT_EQ(manager()->getActionByTag(Action::INVALID_TAG, after), nullptr);
}

// A panel that cleans its children up when it goes, as a screen that owns what it shows does.
class Panel : public Node {
public:
    // `destroyed` must not be null, as the destructor writes through it unchecked.
    static Panel* create(bool* destroyed) {
        auto* panel = new (std::nothrow) Panel(destroyed);
        panel->autorelease();
        return panel;
    }
    ~Panel() override {
        // Cleans up the children from within the destructor. If the panel's last reference goes
        // while the manager is walking, the children's entries vanish during that same walk.
        removeAllChildrenWithCleanup(true);
        *_destroyed = true;
    }

private:
    explicit Panel(bool* destroyed) : _destroyed(destroyed) {}
    bool* _destroyed;
};

// Reports its destruction.
class WatchedNode : public Node {
public:
    // Takes a counter and not a flag, so several nodes can share it and a test can tell how many
    // have gone.
    static WatchedNode* create(int* destroyed) {
        auto* node = new (std::nothrow) WatchedNode(destroyed);
        node->autorelease();
        return node;
    }
    ~WatchedNode() override { ++*_destroyed; }

private:
    explicit WatchedNode(int* destroyed) : _destroyed(destroyed) {}
    int* _destroyed;
};

// The panel removes itself with cleanup off, so its sequence and its entry survive the moment it
// leaves the screen. They go when the sequence ends, and that release starts the chain that
// destroys the children.
TEST_F(ActionManagerTest, APanelThatRemovesItselfWhileItsChildrenRepeatForever) {
    Node* screen = makeNode();
    bool panelDestroyed = false;
    int childrenDestroyed = 0;
    Panel* panel = Panel::create(&panelDestroyed);
    screen->addChild(panel);
    // The panel's entry comes first, its children's right after it.
    panel->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(false), nullptr));
    for (int i = 0; i < 3; ++i) {
        WatchedNode* child = WatchedNode::create(&childrenDestroyed);
        panel->addChild(child);
        // These actions do not end by themselves; their entries can go only through the panel's
        // cleanup of its children.
        child->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    }
    // Leaves the panel held by the screen and its entry, and each child by the panel and its own
    // entry. A reference left in the pool would keep the panel alive after the update.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // Starts the sequence's clock at 0, so the next update, of 0.2 s, passes the 0.1 s delay and
    // runs the removal.
    manager()->update(kFrame);
    // The panel leaves; the last reference to it is its entry's, and its going takes the children
    // and their entries with it.
    manager()->update(0.2f);
    EXPECT_TRUE(panelDestroyed);
    EXPECT_EQ(childrenDestroyed, 3);
    EXPECT_EQ(screen->getChildrenCount(), 0);
    // Another walk after four entries went during the last one; it must not meet what is left of
    // them.
    manager()->update(kFrame);
}

// Takes another node's actions away from a manager when it goes.
class Remover : public Node {
public:
    // Both pointers are kept without a reference, so the manager and the other node must still
    // exist when this node is destroyed.
    static Remover* create(ActionManager* manager, Node* other) {
        auto* node = new (std::nothrow) Remover(manager, other);
        node->autorelease();
        return node;
    }
    // Calls back into the manager, which may itself be in the middle of dropping this node's
    // entry.
    ~Remover() override { _manager->removeAllActionsFromTarget(_other); }

private:
    Remover(ActionManager* manager, Node* other) : _manager(manager), _other(other) {}
    ActionManager* _manager;
    Node* _other;
};

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEveryTargetEvenWhenOneTakesAnotherWithIt) {
    auto* standalone = new ActionManager();
    int destroyed = 0;
    WatchedNode* second = WatchedNode::create(&destroyed);
    // Keeps the second node alive past the loss of its entry, so its count can be read after the
    // manager has gone.
    second->retain();
    Remover* first = Remover::create(standalone, second);
    standalone->addAction(DelayTime::create(5), first, false);
    standalone->addAction(DelayTime::create(5), second, false);
    standalone->update(kFrame);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // One reference from the retain above and one from the entry. The first node is now held by
    // its entry alone, so dropping that entry destroys it.
    EXPECT_EQ(second->getReferenceCount(), 2u);
    // The first entry's going releases its node, which removes the second entry.
    standalone->release();
    // The entry's reference was given back exactly once, although both the first node's destructor
    // and the manager's own teardown deal with that entry.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    second->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ActionManagerTest, NullsAndUnknownActionsAreIgnored) {
    Node* node = makeNode();
    LogCapture capture;
    manager()->addAction(nullptr, node, false);
    manager()->addAction(DelayTime::create(1), nullptr, false);
    // One message for the missing action and one for the missing node.
    EXPECT_EQ(capture.count(), 2u);
    // The calls from here to the next clear need only leave the manager working; the messages they
    // may log are not counted.
    manager()->removeAction(nullptr);
    manager()->removeAction(DelayTime::create(1));
    manager()->removeAllActionsFromTarget(nullptr);
    manager()->pauseTarget(node);
    manager()->resumeTarget(node);
    EXPECT_EQ(manager()->getActionByTag(1, node), nullptr);
    manager()->update(kFrame);

    // An update from inside a step would tangle the walk it interrupts.
    EventLog log;
    capture.clear();
    // The inner update is refused with one message. Had it run, it would have stepped this hook
    // again from within itself.
    node->runAction(StepHook::create([this](StepHook*) { manager()->update(kFrame); }));
    node->runAction(ProbeInterval::create("a", 1, &log));
    manager()->update(kFrame);
    EXPECT_EQ(capture.count(), 1u);
    // The outer walk goes on undisturbed, and a is stepped once.
    EXPECT_EQ(log, (EventLog{"a start", "a 0"}));
}

// ---- With the director ----

TEST_F(ActionManagerTest, TheDirectorStepsActionsBeforeEveryOtherUpdate) {
    Node* node = makeNode();
    node->runAction(MoveBy::create(1, Vec2(60, 0)));
    std::vector<float> seen;
    // Runs just behind the system priority, so it sees the position after the manager's step. The
    // two updates give x = 0 (first step) and 30 (half of 60); run before the manager, it would
    // see 0 both times.
    director->getScheduler()->schedulePerFrame([&](float) { seen.push_back(node->getPositionX()); }, this,
                                               Scheduler::PRIORITY_SYSTEM + 1, false);
    director->getScheduler()->update(0.5f);
    director->getScheduler()->update(0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0, 30}));

    // A restart schedules the manager again.
    director->restartDirector();
    // Moves along y, so whatever is left of the earlier move along x cannot affect the result:
    // half of 10 after the second update.
    node->runAction(MoveBy::create(1, Vec2(0, 10)));
    director->getScheduler()->update(0.5f);
    director->getScheduler()->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 5);
}

TEST_F(ActionManagerTest, NodesRunTheirActionsThroughTheDirectorsManager) {
    Node* node = makeNode();
    EXPECT_EQ(node->getActionManager(), manager());
    EventLog log;
    ProbeInterval* tagged = ProbeInterval::create("tagged", 10, &log);
    tagged->setTag(4);
    ProbeInterval* other = ProbeInterval::create("other", 10, &log);
    EXPECT_EQ(node->runAction(tagged), tagged);
    node->runAction(other);
    EXPECT_EQ(tagged->getTarget(), node);
    EXPECT_EQ(node->getActionByTag(4), tagged);
    // Removed before its first step, so its start is all that it logs.
    node->stopAction(other);
    node->pause();
    // These updates go through the scheduler and not straight to the manager. The first meets a
    // paused node and the last a node without actions, so the one between gives the single step in
    // the log.
    director->getScheduler()->update(kFrame);
    node->resume();
    director->getScheduler()->update(kFrame);
    node->cleanup();
    EXPECT_EQ(node->getActionByTag(4), nullptr);
    director->getScheduler()->update(kFrame);
    EXPECT_EQ(log, (EventLog{"tagged start", "other start", "tagged 0"}));
}

// ---- Removals of every kind while actions step ----

TEST_F(ActionManagerTest, TortureOfRemovalsAndAdditionsDuringSteps) {
    // A fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    std::mt19937 random(20240611u);
    // Returns 0 to n - 1; n must be above 0, or the remainder is undefined.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    // A node that forgets itself when it goes.
    struct Tracked : Node {
        // Must be set right after construction, because the destructor uses it without a null
        // check.
        std::vector<Node*>* registry = nullptr;
        ~Tracked() override {
            registry->erase(std::remove(registry->begin(), registry->end(), this), registry->end());
        }
    };

    Node* root = makeNode();
    std::vector<Node*> alive;  // every tracked node, as long as it exists
    int created = 0;
    int chaosCalls = 0;
    // Declared empty first because the two call each other: chaos makes new actions, and those
    // actions call chaos. Both are assigned before the first spawn, and CallFunc gets the function
    // as it is at that moment.
    std::function<FiniteTimeAction*(int)> makeAction;
    std::function<void()> chaos;

    // Calls the chaos now and then, for ever.
    auto heartbeat = [&]() {
        return RepeatForever::create(Sequence::create(DelayTime::create(static_cast<float>(pick(3)) * kFrame),
                                                      CallFunc::create(chaos), nullptr));
    };
    auto spawn = [&](Node* parent) {
        auto* node = new Tracked();
        node->registry = &alive;
        node->autorelease();
        alive.push_back(node);
        parent->addChild(node);
        ++created;
        // The heartbeat has no tag, so removals by tag miss it and chaos goes on until the node
        // loses its actions as a whole.
        node->runAction(heartbeat());
        node->runAction(makeAction(3));
    };
    // Runs as an action, inside a manager's step. The victim may be the node being stepped, its
    // parent or its child, so removals hit entries before, at and behind the current one.
    chaos = [&]() {
        ++chaosCalls;
        if (alive.empty()) return;
        Node* victim = alive[static_cast<size_t>(pick(static_cast<int>(alive.size())))];
        switch (pick(10)) {
            case 0:
                victim->stopAllActions();
                break;
            case 1:
                victim->stopActionByTag(pick(3));
                break;
            case 2:
                // Without cleanup the node leaves its parent but keeps its actions, and its entry
                // may then be what holds it alive.
                victim->removeFromParentAndCleanup(pick(2) == 0);
                break;
            case 3:
                victim->runAction(makeAction(2));
                break;
            case 4:
                // Hangs new nodes under the victim or the root, which builds deeper trees; the
                // limit keeps the test finite in size.
                if (created < 2000) spawn(pick(2) ? victim : root);
                break;
            case 5:
                victim->cleanup();
                break;
            case 6:
                victim->pause();
                break;
            case 7:
                victim->resume();
                break;
            case 8:
                victim->runAction(heartbeat());
                break;
            default:
                // Picks from 0 to 2, the same range as the tags that makeAction sets.
                if (Action* action = victim->getActionByTag(pick(3))) victim->stopAction(action);
                break;
        }
    };
    // At depth 0 the choice falls on the first three cases, which make no further action, so the
    // recursion ends: depth 3 allows three levels of nesting at most.
    makeAction = [&](int depth) -> FiniteTimeAction* {
        FiniteTimeAction* action = nullptr;
        switch (depth > 0 ? pick(8) : pick(3)) {
            case 0:
                action = MoveBy::create(0.05f * static_cast<float>(pick(4)), Vec2(1, 2));
                break;
            case 1:
                action = CallFunc::create(chaos);
                break;
            case 2:
                action = DelayTime::create(0);
                break;
            case 3:
                action = Sequence::create(makeAction(depth - 1), makeAction(depth - 1), nullptr);
                break;
            case 4:
                // The count is 0, 1 or 2, so a repeat of nothing occurs too.
                action = Repeat::create(makeAction(depth - 1), static_cast<unsigned>(pick(3)));
                break;
            case 5: {
                // The cast gives null for an action without a duration, such as a CallFunc;
                // RepeatForever takes interval actions, so a plain chaos call is used instead.
                auto* inner = dynamic_cast<ActionInterval*>(makeAction(depth - 1));
                if (inner) {
                    action = RepeatForever::create(inner);
                } else {
                    action = CallFunc::create(chaos);
                }
                break;
            }
            case 6:
                action = EaseBackOut::create(RotateBy::create(0.1f, 30));
                break;
            default:
                action = RemoveSelf::create(pick(2) == 0);
                break;
        }
        action->setTag(pick(3));
        return action;
    };

    // About a third of the nodes go under the newest one, which gives chains of children; the rest
    // go under the root.
    for (int i = 0; i < 40; ++i) spawn(pick(3) == 0 && !alive.empty() ? alive.back() : root);
    for (int frame = 0; frame < 600; ++frame) {
        // Steps of 0 to 4 frames, so updates in which no time passes are covered as well.
        manager()->update(static_cast<float>(pick(5)) * kFrame);
        while (alive.size() < 20 && created < 2000) spawn(root);
        // Between clears the pool keeps recent objects alive after their removal; older ones have
        // lost that reference and can be destroyed in mid-step. Clearing now and then exercises
        // both.
        if (frame % 50 == 0) AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    // These two guard against a run that passes because little happened.
    EXPECT_GT(chaosCalls, 10000);
    EXPECT_GT(created, 200);

    // Everything left goes: with no action left, nothing keeps a node but its parent.
    std::vector<Node*> left = alive;
    // All are retained before the first is stopped: stopping one node's actions can release it and
    // its children, which may come later in the list. The list is a copy because `alive` shrinks
    // as nodes go.
    for (Node* node : left) node->retain();
    for (Node* node : left) node->stopAllActions();
    for (Node* node : left) node->release();
    root->removeAllChildrenWithCleanup(true);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // A node still listed here would be held by an entry or a reference that was not given back.
    EXPECT_TRUE(alive.empty());
}

}  // namespace
}  // namespace ember::test
