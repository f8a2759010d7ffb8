/*
 * Checks which listeners an event reaches and in what order, by letting listeners append labels to
 * the fixture's `heard` and comparing the result with an expected list. A typical test registers
 * listeners through `listenFixed()` or `listenNode()`, sends the event with `ping()`, changes a z
 * order, a pause state or a registration, and pings again. The table-driven tests do the same with
 * rows of data, and the mutation tests make their change from inside a running listener. Where
 * ownership matters, reference counts are compared before and after, so the tests hold their own
 * reference to whatever they inspect late.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ember/core/Acceleration.h"
#include "ember/core/EventAcceleration.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "tests/scene/EventTestSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace ember;

namespace {

constexpr const char kPing[] = "ping";

// Adds shorthand for one custom event to the shared fixture. `heard` is common to the helpers
// here, so listeners of different names that use it also write into the same sequence.
class EventDispatcherTest : public test::DispatcherFixture {
protected:
    // A "ping" listener at a fixed priority that records its label, then runs the extra step.
    EventListenerCustom* listenFixed(const std::string& label, int priority,
                                     std::function<void()> then = nullptr) {
        // `label` and `then` are captured by value because the listener runs long after this call
        // has returned. The label is recorded before `then` runs, so whatever a nested dispatch
        // records comes after it.
        auto* listener = EventListenerCustom::create(kPing, [this, label, then](EventCustom*) {
            heard.push_back(label);
            if (then) then();
        });
        // The priority must not be 0, which the dispatcher refuses for fixed listeners. Negative
        // values run before the scene-graph listeners, positive ones after them.
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }
    // The same with scene-graph priority on the node; the label is the node's name.
    EventListenerCustom* listenNode(Node* node, std::function<void()> then = nullptr) {
        // The name is read once, here, so the node must be named before this call; renaming it
        // later does not change the label.
        const std::string label = node->getName();
        auto* listener = EventListenerCustom::create(kPing, [this, label, then](EventCustom*) {
            heard.push_back(label);
            if (then) then();
        });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }
    // Clears `heard` before sending and returns a copy, so one result is unaffected by the next
    // ping. Do not call it from inside a listener: it would wipe the labels of the dispatch still
    // running. Nested sends use `dispatchCustom()` for that reason.
    std::vector<std::string> ping() {
        heard.clear();
        dispatchCustom(kPing);
        return heard;
    }
};

using Labels = std::vector<std::string>;

}  // namespace

// ---- Order ----

// One node of a tree described by a case: its parent ("" for the scene), local and global z, and
// whether it has a listener.
struct NodeShape {
    // Doubles as the label and as the key by which later shapes find their parent, so it has to be
    // unique within a case.
    const char* name;
    // Must name a shape listed earlier in the same case, since the tree is built in one pass.
    const char* parent;
    int localZ;
    float globalZ;
    // When false the node is still added to the tree, so it can move its descendants in the order
    // without being heard itself.
    bool listens;
};

struct OrderCase {
    const char* name;
    // Zero is not a usable value here, because a fixed listener cannot be registered with it.
    std::vector<int> fixedPriorities;  // listeners labelled by their priority
    std::vector<NodeShape> nodes;      // added in this order
    Labels expected;
};

class DispatchOrderTest : public EventDispatcherTest, public testing::WithParamInterface<OrderCase> {};

// Node listeners are registered before the fixed ones, and the fixed ones in the order listed, so
// a negative priority that comes out first does so by sorting and not by arrival.
TEST_P(DispatchOrderTest, FixedNegativeThenSceneGraphTopmostFirstThenFixedPositive) {
    const OrderCase& c = GetParam();
    Scene* scene = runScene();
    std::map<std::string, Node*> nodes;
    for (const NodeShape& shape : c.nodes) {
        // An empty parent string has the terminator as its first character, which selects the
        // scene. `at()` throws for a parent that has not been added yet, so a case listed in the
        // wrong order fails at once instead of building another tree.
        Node* parent = shape.parent[0] ? nodes.at(shape.parent) : scene;
        Node* node = addNode(parent, shape.name, shape.localZ, shape.globalZ);
        nodes[shape.name] = node;
        if (shape.listens) listenNode(node);
    }
    for (int priority : c.fixedPriorities) listenFixed(std::to_string(priority), priority);

    EXPECT_EQ(ping(), c.expected);
    // Sorting again (nothing dirty) keeps the order.
    EXPECT_EQ(ping(), c.expected);
}

// With equal z the node added later lies on top and hears first, hence "b" before "a". In the
// negative-child case "other" arrived after "p" and so precedes its whole subtree; within that
// subtree the child at 1 comes before "p" and the one at -1 after it. In the last case "inner" has
// z 0 like "outer", but its silent parent at 1 lifts it to the front.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchOrderTest,
    testing::Values(
        OrderCase{"fixed_around_two_nodes",
                  {5, -1},
                  {{"a", "", 0, 0, true}, {"b", "", 0, 0, true}},
                  {"-1", "b", "a", "5"}},
        OrderCase{"fixed_sorted_ascending", {3, -2, 1, -5}, {}, {"-5", "-2", "1", "3"}},
        OrderCase{"negative_child_before_parent_before_others",
                  {},
                  {{"p", "", 0, 0, true},
                   {"low", "p", -1, 0, true},
                   {"high", "p", 1, 0, true},
                   {"other", "", 0, 0, true}},
                  {"other", "high", "p", "low"}},
        OrderCase{"global_z_beats_tree_order",
                  {},
                  {{"front", "", 0, 1, true}, {"back", "", 0, 0, true}, {"under", "", 0, -1, true}},
                  {"front", "back", "under"}},
        OrderCase{"local_z_beats_arrival", {}, {{"a", "", 2, 0, true}, {"b", "", 1, 0, true}}, {"a", "b"}},
        OrderCase{"nodes_without_listeners_only_shape_the_order",
                  {},
                  {{"holder", "", 1, 0, false}, {"inner", "holder", 0, 0, true}, {"outer", "", 0, 0, true}},
                  {"inner", "outer"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Each step overrides the one before. At equal z the later "b" leads; local z 5 then puts "a" in
// front; global z 2 on "b" wins although its local z is still 0, as global z is compared first.
TEST_F(EventDispatcherTest, ZOrderChangesResortTheNodesListeners) {
    Scene* scene = runScene();
    Node* a = addNode(scene, "a");
    Node* b = addNode(scene, "b");
    listenNode(a);
    listenNode(b);
    EXPECT_EQ(ping(), (Labels{"b", "a"}));

    a->setLocalZOrder(5);
    EXPECT_EQ(ping(), (Labels{"a", "b"}));

    b->setGlobalZOrder(2);
    EXPECT_EQ(ping(), (Labels{"b", "a"}));
}

// The listener's own node never changes here. "child" starts behind "right" because its parent
// "left" was added first, and moves ahead only because "left" rises from 0 to 1. A change on a
// node without a listener must therefore still mark the order as stale.
TEST_F(EventDispatcherTest, ReorderingAParentResortsItsDescendantsListeners) {
    Scene* scene = runScene();
    Node* left = addNode(scene, "left");
    Node* right = addNode(scene, "right");
    Node* child = addNode(left, "child");
    listenNode(child);
    listenNode(right);
    EXPECT_EQ(ping(), (Labels{"right", "child"}));

    left->setLocalZOrder(1);
    EXPECT_EQ(ping(), (Labels{"child", "right"}));
}

// Nothing is registered again after the scene starts: the listeners filed earlier have to wake up
// and be sorted by themselves. "second" leads because it was added later at the same z.
TEST_F(EventDispatcherTest, SceneGraphListenersAddedBeforeAnySceneRunsAreSortedOnceOneRuns) {
    Scene* scene = Scene::create();
    Node* first = addNode(scene, "first");
    Node* second = addNode(scene, "second");
    listenNode(first);
    listenNode(second);

    // Paused until their nodes run; the order waits for a running scene.
    EXPECT_EQ(ping(), Labels{});

    director->pushScene(scene);
    director->setNextScene();
    EXPECT_EQ(ping(), (Labels{"second", "first"}));
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheDelivery) {
    Scene* scene = runScene();
    Node* node = addNode(scene, "node");
    listenFixed("-1", -1);
    listenNode(node);
    // Built by hand because `listenFixed()` and `listenNode()` do not pass the event on to their
    // extra step, and this callback needs it to stop the propagation.
    auto* stopper = EventListenerCustom::create(kPing, [this](EventCustom* event) {
        heard.push_back("stopper");
        event->stopPropagation();
    });
    // "top" is added after "node" at the same z, so the stopper hears before it. Stopping there
    // cuts off both the rest of the scene-graph group and the positive fixed group; "-1" had
    // already run.
    dispatcher->addEventListenerWithSceneGraphPriority(stopper, addNode(scene, "top"));
    listenFixed("1", 1);

    EXPECT_EQ(ping(), (Labels{"-1", "stopper"}));
}

TEST_F(EventDispatcherTest, DisabledDispatcherDropsEvents) {
    listenFixed("1", 1);
    // Events sent while disabled are lost, not queued: after enabling again, one ping yields a
    // single "1" and not two.
    dispatcher->setEnabled(false);
    EXPECT_EQ(ping(), Labels{});
    dispatcher->setEnabled(true);
    EXPECT_EQ(ping(), Labels{"1"});
}

TEST_F(EventDispatcherTest, DisabledListenersAreSkipped) {
    EventListenerCustom* quiet = listenFixed("quiet", 1);
    listenFixed("loud", 2);
    // "quiet" has the lower priority number and would run first if enabled, so its absence comes
    // from the flag and not from its place in the order.
    quiet->setEnabled(false);
    EXPECT_EQ(ping(), Labels{"loud"});
}

// The node listener runs first and the positive fixed one second, so the null in second place also
// shows that the target set for the first listener does not linger on the event for the next.
TEST_F(EventDispatcherTest, CurrentTargetIsTheListenersNode) {
    Scene* scene = runScene();
    Node* node = addNode(scene, "node");
    std::vector<Node*> targets;
    auto* onNode =
        EventListenerCustom::create(kPing, [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    auto* fixed =
        EventListenerCustom::create(kPing, [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    dispatcher->addEventListenerWithSceneGraphPriority(onNode, node);
    dispatcher->addEventListenerWithFixedPriority(fixed, 1);
    dispatchCustom(kPing);
    EXPECT_EQ(targets, (std::vector<Node*>{node, nullptr}));
}

// ---- Refusals ----

TEST_F(EventDispatcherTest, IncompleteListenersAreNeverRegistered) {
    Scene* scene = runScene();
    Node* node = addNode(scene, "node");
    auto* oneByOne = EventListenerTouchOneByOne::create();
    // Moved and ended callbacks are not enough for a one-by-one touch listener: without
    // `onTouchBegan` it counts as incomplete.
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    oneByOne->onTouchEnded = [](Touch*, Event*) {};
    auto* custom = EventListenerCustom::create(kPing, nullptr);
    auto* acceleration = EventListenerAcceleration::create(nullptr);
    // Left with neither a press nor a release callback, which makes it incomplete.
    auto* keyboard = EventListenerKeyboard::create();

    for (EventListener* listener : std::vector<EventListener*>{oneByOne, custom, acceleration, keyboard}) {
        // Taken before both attempts, so an unchanged count afterwards shows that neither refusal
        // left the dispatcher holding a reference.
        const uint32_t references = listener->getReferenceCount();
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        dispatcher->addEventListenerWithFixedPriority(listener, 3);
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_EQ(listener->getReferenceCount(), references);
    }
    // The convenience call returns a listener object even when it refuses to register it, so
    // callers must look at `isRegistered()` and not at the pointer.
    EXPECT_EQ(dispatcher->addCustomEventListener(kPing, nullptr)->isRegistered(), false);
}

TEST_F(EventDispatcherTest, EmptyAccelerationCallbackIsNeverCalled) {
    auto* listener = EventListenerAcceleration::create(nullptr);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EventAcceleration event(Acceleration(0.1, 0.2, 0.3, 1.0));
    dispatcher->dispatchEvent(&event);  // would throw std::bad_function_call if it were called
    EXPECT_FALSE(listener->isRegistered());

    // A callback emptied after registration is skipped too.
    int calls = 0;
    // Delivered once with its callback, then sent the same event after the callback is set to
    // null. The count stays at 1, so the callback has to be tested at each delivery and not just
    // at registration.
    auto* registered = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++calls; });
    dispatcher->addEventListenerWithFixedPriority(registered, 1);
    dispatcher->dispatchEvent(&event);
    registered->onAccelerationEvent = nullptr;
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(calls, 1);
}

// In debug builds the refused call runs in a child process that must die, leaving this process's
// listener untouched. In release builds the statement runs right here, and the expectations after
// it then check that the refusal changed nothing.
TEST_F(EventDispatcherTest, FixedPriorityZeroAndDoubleRegistrationAreRefused) {
    auto* listener = EventListenerCustom::create(kPing, [](EventCustom*) {});
    EXPECT_DEBUG_DEATH(dispatcher->addEventListenerWithFixedPriority(listener, 0), "");
    EXPECT_FALSE(listener->isRegistered());

    dispatcher->addEventListenerWithFixedPriority(listener, 2);
    // The count includes the first registration. After the second attempt it must be the same and
    // the priority still 2, not 3: a repeated registration neither takes another reference nor
    // moves the listener.
    const uint32_t references = listener->getReferenceCount();
    EXPECT_DEBUG_DEATH(dispatcher->addEventListenerWithFixedPriority(listener, 3), "");
    EXPECT_EQ(listener->getReferenceCount(), references);
    EXPECT_EQ(listener->getFixedPriority(), 2);
}

// ---- Kinds other than custom ----

TEST_F(EventDispatcherTest, KeyboardListenersHearPressesAndReleases) {
    std::vector<std::string> keys;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        keys.push_back("down " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        keys.push_back("up " + std::to_string(static_cast<int>(code)));
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    // A value outside the named key codes. It must arrive as the same number, "up 4242", so the
    // dispatcher may not filter or remap codes it does not know. It is sent as a release, like the
    // event before it.
    EventKeyboard unnamed(static_cast<EventKeyboard::KeyCode>(4242), false);
    dispatcher->dispatchEvent(&down);
    dispatcher->dispatchEvent(&up);
    dispatcher->dispatchEvent(&unnamed);
    EXPECT_EQ(keys, (std::vector<std::string>{"down 7", "up 7", "up 4242"}));
}

// The expectation inside the callback runs only if the listener is called; comparing `seen`
// afterwards proves that it was. The sample values have exact binary forms, so comparing the
// doubles for equality is sound.
TEST_F(EventDispatcherTest, AccelerationListenersGetTheSample) {
    std::vector<double> seen;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* a, Event* e) {
        seen = {a->x, a->y, a->z, a->timestamp};
        EXPECT_EQ(e->getType(), Event::Type::ACCELERATION);
    });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    EventAcceleration event(Acceleration(0.5, -0.25, -1.0, 3.5));
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(seen, (std::vector<double>{0.5, -0.25, -1.0, 3.5}));
}

// Several events a frame reach these: calling a listener's callback, however much it captured, must
// not copy it.
TEST_F(EventDispatcherTest, DeliveringToCallbacksWithLargeCapturesAllocatesNothing) {
    Scene* scene = runScene();
    // A 200-character string captured by value makes the closure own heap memory, so copying the
    // callback would have to allocate and would show in the counter.
    const std::string state(200, 's');
    size_t heardBytes = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&, state](EventKeyboard::KeyCode, Event*) { heardBytes += state.size(); };
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, addNode(scene, "keys"));
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&, state](Acceleration*, Event*) { heardBytes += state.size(); }),
        1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create(kPing, [&, state](EventCustom*) { heardBytes += state.size(); }), 1);
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, false);
    EventAcceleration tilt(Acceleration(0.5, -0.25, -1.0, 3.5));
    EventCustom ping(kPing);
    // The three event objects are built once and reused, which keeps their own construction out of
    // the measured part.
    auto sendAll = [&] {
        dispatcher->dispatchEvent(&key);
        dispatcher->dispatchEvent(&tilt);
        dispatcher->dispatchEvent(&ping);
    };
    // This first round may allocate while the listeners are put in order, so it has to come before
    // the counter is created.
    sendAll();  // sorts

    test::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) sendAll();
    EXPECT_EQ(counter.allocations(), 0u);
    // One warm-up round and ten counted ones make 11, times three listeners is 33 deliveries, or
    // 33 * 200 = 6600 bytes. It guards against a count of zero allocations that came from
    // delivering nothing.
    EXPECT_EQ(heardBytes, 33 * state.size());
}

// A custom event is found by a name its sender chooses, while the other kinds have ids of their
// own. Sending these names must not hand an `EventCustom` to a callback that expects a key or a
// sample, so both counters stay at 0.
TEST_F(EventDispatcherTest, CustomEventsNamedLikeOtherKindsReachOnlyCustomListeners) {
    int keys = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    int samples = 0;
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration*, Event*) { ++samples; }), 1);
    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher->addEventListenerWithFixedPriority(touch, 1);

    dispatchCustom("__em_keyboard");
    dispatchCustom("__em_acceleration");
    dispatchCustom("__em_touch_one_by_one");
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(samples, 0);
}

TEST_F(EventDispatcherTest, ReplacingTheCustomCallbackAfterRegistrationTakesEffect) {
    EventListenerCustom* listener = listenFixed("old", 1);
    // The dispatcher has to read `onCustomEvent` at delivery. Had registration kept a copy of the
    // callback, "old" would still be heard.
    listener->onCustomEvent = [this](EventCustom*) { heard.push_back("new"); };
    EXPECT_EQ(ping(), Labels{"new"});
}

TEST_F(EventDispatcherTest, AddCustomEventListenerUsesFixedPriorityOne) {
    listenFixed("2", 2);
    // The label is only text; the listener's priority is -1. The three priorities are thus -1, 1
    // and 2, which puts "custom" between the other two.
    listenFixed("0.5", -1);
    EventListenerCustom* listener = dispatcher->addCustomEventListener(kPing, [this](EventCustom* event) {
        heard.push_back("custom");
        EXPECT_EQ(event->getEventName(), kPing);
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getFixedPriority(), 1);
    EXPECT_EQ(ping(), (Labels{"0.5", "custom", "2"}));
}

// ---- Changes during a dispatch ----

struct MutationCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the table.
    const char* name;
    // Runs inside the listener "trigger" (priority 1); "late" (priority 2) and "early" (priority -1)
    // are the others.
    std::function<void(EventDispatcher*, std::map<std::string, EventListenerCustom*>&, Labels&)> during;
    // Heard in the ping during which the change is made.
    Labels first;
    // Heard in the ping after it, when deferred additions and removals have been carried out.
    Labels second;
};

class DispatchMutationTest : public EventDispatcherTest, public testing::WithParamInterface<MutationCase> {};

TEST_P(DispatchMutationTest, TakesEffectAsTheDeferredRulesSay) {
    const MutationCase& c = GetParam();
    std::map<std::string, EventListenerCustom*> listeners;
    bool fired = false;
    listeners["early"] = listenFixed("early", -1);
    // The closure captures locals of the test by reference, which works because both pings happen
    // before the test returns. "late" enters the map only after this registration, but is there by
    // the time the closure runs.
    listeners["trigger"] = listenFixed("trigger", 1, [&] {
        if (fired) return;
        // The change is made in the first ping only. Without the flag, a case that adds a listener
        // would add another in the second ping.
        fired = true;
        c.during(dispatcher, listeners, heard);
    });
    listeners["late"] = listenFixed("late", 2);

    EXPECT_EQ(ping(), c.first);
    EXPECT_EQ(ping(), c.second);
}

// The rows show one rule: removing or disabling acts at once, adding waits. In
// "remove_a_listener_still_to_come" "late" is skipped in the very same ping. "remove_itself" does
// not disturb the walk, so "late" still hears. Disabling "late" from the trigger also silences it
// in that ping, so the flag is read when a listener's turn comes and not when the dispatch starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchMutationTest,
    testing::Values(
        MutationCase{"remove_a_listener_still_to_come",
                     [](EventDispatcher* d, auto& l, Labels&) { d->removeEventListener(l["late"]); },
                     {"early", "trigger"},
                     {"early", "trigger"}},
        MutationCase{"remove_itself",
                     [](EventDispatcher* d, auto& l, Labels&) { d->removeEventListener(l["trigger"]); },
                     {"early", "trigger", "late"},
                     {"early", "late"}},
        MutationCase{"remove_one_that_already_ran",
                     [](EventDispatcher* d, auto& l, Labels&) { d->removeEventListener(l["early"]); },
                     {"early", "trigger", "late"},
                     {"trigger", "late"}},
        MutationCase{"remove_all",
                     [](EventDispatcher* d, auto&, Labels&) { d->removeAllEventListeners(); },
                     {"early", "trigger"},
                     {}},
        MutationCase{"remove_by_id",
                     [](EventDispatcher* d, auto&, Labels&) { d->removeEventListenersForListenerID(kPing); },
                     {"early", "trigger"},
                     {}},
        MutationCase{"add_before_everyone",
                     [](EventDispatcher* d, auto&, Labels& heard) {
                         // Priority -5 would put it ahead of "early", but it is silent in the
                         // current ping and leads the next one. The lambda refers to the fixture's
                         // `heard`, which outlives this callback.
                         d->addEventListenerWithFixedPriority(
                             EventListenerCustom::create(kPing,
                                                         [&heard](EventCustom*) { heard.push_back("new"); }),
                             -5);
                     },
                     {"early", "trigger", "late"},
                     {"new", "early", "trigger", "late"}},
        MutationCase{"add_then_remove",
                     [](EventDispatcher* d, auto&, Labels& heard) {
                         auto* added = EventListenerCustom::create(
                             kPing, [&heard](EventCustom*) { heard.push_back("new"); });
                         // The listener is still waiting to be filed when it is removed, so the
                         // removal has to search the waiting ones too. Otherwise "new" would turn
                         // up at the end of the second ping.
                         d->addEventListenerWithFixedPriority(added, 3);
                         d->removeEventListener(added);
                     },
                     {"early", "trigger", "late"},
                     {"early", "trigger", "late"}},
        MutationCase{"remove_and_add_again_at_another_priority",
                     [](EventDispatcher* d, auto& l, Labels&) {
                         // "early" has already run when it moves from -1 to 3, and it does not run
                         // a second time in this ping. In the next one the priorities are 1, 2 and
                         // 3, so it comes last. The old entry must not cancel the new registration
                         // when it is cleared away.
                         d->removeEventListener(l["early"]);
                         d->addEventListenerWithFixedPriority(l["early"], 3);
                     },
                     {"early", "trigger", "late"},
                     {"trigger", "late", "early"}},
        MutationCase{"disable_one_still_to_come",
                     [](EventDispatcher*, auto& l, Labels&) { l["late"]->setEnabled(false); },
                     {"early", "trigger"},
                     {"early", "trigger"}}),
    [](const testing::TestParamInfo<MutationCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherTest, RemovedListenersLeaveTheTablesWhenTheOutermostDispatchEnds) {
    EventListenerCustom* victim = listenFixed("victim", 5);
    // Keeps the victim alive for the count after the dispatcher has let go of it. `filed` is read
    // after this, so it includes both this reference and the dispatcher's.
    victim->retain();
    const uint32_t filed = victim->getReferenceCount();
    // The listener of a nested event removes the victim.
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("inner", [&](EventCustom*) { dispatcher->removeEventListener(victim); }),
        1);
    uint32_t afterNested = 0;
    listenFixed("outer", 1, [&] {
        dispatchCustom("inner");
        // Registration ends at once, while the reference is given up later. The two are separate:
        // a listener can be unregistered and still be held by the walk in progress.
        EXPECT_FALSE(victim->isRegistered());
        afterNested = victim->getReferenceCount();
    });

    EXPECT_EQ(ping(), (Labels{"outer"}));
    EXPECT_EQ(afterNested, filed);                      // still held while the outer dispatch runs
    EXPECT_EQ(victim->getReferenceCount(), filed - 1);  // dropped once it ended
    victim->release();
}

// Both inner dispatches finish while "outer" is still running. The second one does not hear what
// the first one added, since additions are filed only when no dispatch is left on the stack.
TEST_F(EventDispatcherTest, ListenersAddedInANestedDispatchWaitForTheOutermostToEnd) {
    int nestedHeard = 0;
    auto* nested = EventListenerCustom::create("inner", [&](EventCustom*) {
        ++nestedHeard;
        dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("inner", [this](EventCustom*) { heard.push_back("added"); }), 3);
    });
    dispatcher->addEventListenerWithFixedPriority(nested, 1);
    listenFixed("outer", 1, [&] {
        dispatchCustom("inner");
        dispatchCustom("inner");
    });

    EXPECT_EQ(ping(), Labels{"outer"});
    EXPECT_EQ(nestedHeard, 2);
    heard.clear();
    dispatchCustom("inner");
    // Exactly two, although "inner" is sent a third time here: its first listener adds a third
    // "added" listener during this dispatch, and that one has to wait for the next.
    EXPECT_EQ(heard, (Labels{"added", "added"}));
}

TEST_F(EventDispatcherTest, NestedDispatchThatResortsTheSameListenersIsSurvived) {
    Scene* scene = runScene();
    std::vector<Node*> nodes;
    // Equal z, so the last one added, n7, is on top and its listener is called first.
    for (int i = 0; i < 8; ++i) nodes.push_back(addNode(scene, "n" + std::to_string(i)));
    int depth = 0;
    int calls = 0;
    for (Node* node : nodes) {
        // `node` is captured by value because the loop variable changes; the counters and `nodes`
        // are shared by reference.
        auto* listener = EventListenerCustom::create(kPing, [&, node](EventCustom*) {
            ++calls;
            // Calls made by the nested dispatch are only counted. Without this return, each of
            // them would dispatch the event again and the recursion would not end.
            if (depth > 0) return;
            ++depth;
            // Moves this node to the front and removes and adds listeners, then dispatches the same
            // event again: the nested dispatch re-sorts the vector the outer one is walking.
            node->setLocalZOrder(node->getLocalZOrder() + 10);
            dispatcher->removeEventListenersForTarget(nodes[7]);
            dispatcher->addEventListenerWithFixedPriority(
                EventListenerCustom::create(kPing, [](EventCustom*) {}), 4);
            dispatchCustom(kPing);
            --depth;
        });
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    dispatchCustom(kPing);
    // The first turn belongs to n7 and accounts for 1 + 7 = 8 calls: its own, and the nested
    // dispatch to the seven others after its listener was removed. More than 8 therefore means
    // that the outer walk went on after the listeners under it had been sorted again.
    EXPECT_GT(calls, 8);
    // Afterwards the order follows the new z orders and the removed node's listener is gone.
    calls = 0;
    // Pretends to be inside a nested dispatch, so the listeners count but change nothing. Eight
    // nodes less n7 leaves 7; the fixed listeners added on the way have empty callbacks and do not
    // count.
    depth = 1;
    dispatchCustom(kPing);
    EXPECT_EQ(calls, 7);
}

// ---- Pausing, removal by node, the internal ids ----

TEST_F(EventDispatcherTest, SceneGraphListenersFollowTheirNodesRunningState) {
    Scene* scene = runScene();
    Node* node = Node::create();
    node->setName("node");
    listenNode(node);
    EXPECT_EQ(ping(), Labels{});  // not in the running scene yet

    scene->addChild(node);
    EXPECT_EQ(ping(), Labels{"node"});

    // Taking the node out drops its parent's reference, so the test holds one of its own until the
    // node is back in the scene.
    node->retain();
    // With cleanup off the listener stays registered and is merely paused, which is why adding the
    // node again is enough to be heard without a new registration.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(ping(), Labels{});  // exit paused it
    scene->addChild(node);
    EXPECT_EQ(ping(), Labels{"node"});
    node->release();
}

TEST_F(EventDispatcherTest, PauseAndResumeForTarget) {
    Scene* scene = runScene();
    Node* parent = addNode(scene, "parent");
    Node* child = addNode(parent, "child");
    listenNode(parent);
    listenNode(child);
    EXPECT_EQ(ping(), (Labels{"child", "parent"}));

    struct Case {
        bool recursive;
        Labels whilePaused;
    };
    // Pausing only the parent leaves the child's listener active; pausing recursively silences
    // both.
    for (const Case& c : {Case{false, {"child"}}, Case{true, {}}}) {
        SCOPED_TRACE(c.recursive);
        dispatcher->pauseEventListenersForTarget(parent, c.recursive);
        EXPECT_EQ(ping(), c.whilePaused);
        // Resumes with the same flag as the pause. After a recursive pause, resuming the parent
        // alone would leave "child" silent.
        dispatcher->resumeEventListenersForTarget(parent, c.recursive);
        EXPECT_EQ(ping(), (Labels{"child", "parent"}));
    }
}

// A listener added during a dispatch is not in the tables yet, but pause and resume must still
// find it and the last call must win. "node" precedes "trigger" in the next ping because
// scene-graph listeners run before positive priorities.
TEST_F(EventDispatcherTest, PauseAndResumeReachListenersAddedDuringADispatch) {
    struct Case {
        const char* name;
        bool pauseAfterResume;
        Labels next;
    };
    for (const Case& c :
         {Case{"resume", false, {"node", "trigger"}}, Case{"resume_then_pause", true, {"trigger"}}}) {
        SCOPED_TRACE(c.name);
        // Not in a running scene, so filing the listener does not resume it by itself.
        Node* node = Node::create();
        node->setName("node");
        bool added = false;
        EventListenerCustom* trigger = listenFixed("trigger", 1, [&] {
            // Only the first ping adds a listener; a second one on the same node would be one more
            // than the case describes.
            if (added) return;
            added = true;
            listenNode(node);
            dispatcher->resumeEventListenersForTarget(node);
            if (c.pauseAfterResume) dispatcher->pauseEventListenersForTarget(node);
        });
        EXPECT_EQ(ping(), Labels{"trigger"});
        EXPECT_EQ(ping(), c.next);
        // The trigger's callback refers to variables of this loop pass, so it has to go before
        // they do. Left in place, it would also add a second "trigger" label to the next case.
        dispatcher->removeEventListener(trigger);
        dispatcher->removeEventListenersForTarget(node);
    }
}

TEST_F(EventDispatcherTest, RemoveListenersForTargetAlsoRecursively) {
    Scene* scene = runScene();
    Node* parent = addNode(scene, "parent");
    Node* child = addNode(parent, "child");
    listenNode(parent);
    listenNode(child);

    dispatcher->removeEventListenersForTarget(parent);
    EXPECT_EQ(ping(), Labels{"child"});
    // Registers the parent again so that the recursive removal has listeners on both levels to
    // remove.
    listenNode(parent);
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_EQ(ping(), Labels{});
}

TEST_F(EventDispatcherTest, DestroyingANodeRemovesItsListeners) {
    Node* node = Node::create();
    node->retain();
    EventListenerCustom* listener = listenNode(node);
    listener->retain();
    const uint32_t filed = listener->getReferenceCount();
    node->release();
    // The new node also belongs to the autorelease pool, so the `release()` above only gives back
    // the test's own reference. Clearing the pool destroys the node and at the same time drops the
    // pool's reference to the listener.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the node's last reference

    EXPECT_FALSE(listener->isRegistered());
    // The listener outlives its node here, so its node pointer must be cleared or it would dangle.
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_EQ(listener->getReferenceCount(), filed - 2);  // the dispatcher's and the pool's
    listener->release();
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalCustomEvents) {
    const Labels internal = {"event_come_to_foreground", "event_come_to_background",
                             "event_renderer_recreated"};
    // Kept so that these listeners can be removed one by one at the end.
    std::vector<EventListenerCustom*> kept;
    for (const std::string& name : internal) {
        kept.push_back(
            dispatcher->addCustomEventListener(name, [this, name](EventCustom*) { heard.push_back(name); }));
    }
    Scene* scene = runScene();
    listenNode(addNode(scene, "node"));
    listenFixed("fixed", 1);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { heard.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);

    dispatcher->removeAllEventListeners();

    EXPECT_EQ(ping(), Labels{});
    EventKeyboard key(EventKeyboard::KeyCode::KEY_ENTER, true);
    dispatcher->dispatchEvent(&key);
    heard.clear();
    for (const std::string& name : internal) dispatchCustom(name);
    // The removal has to spare these names: each is still delivered, while the node, fixed and
    // keyboard listeners are gone.
    EXPECT_EQ(heard, internal);
    EXPECT_FALSE(keyboard->isRegistered());

    // Only the sweeping removal exempts the internal names. Removing such a listener directly
    // works as for any other, and the last expectation finds silence.
    for (EventListenerCustom* listener : kept) dispatcher->removeEventListener(listener);
    heard.clear();
    for (const std::string& name : internal) dispatchCustom(name);
    EXPECT_EQ(heard, Labels{});
}

// "fresh" is still waiting to be filed when everything is removed. If the sweep covered only the
// filed listeners, "fresh" would be filed after the dispatch and heard. The trigger needs no
// run-once flag, because it removes itself along with the rest.
TEST_F(EventDispatcherTest, RemoveAllDuringADispatchAlsoDropsListenersAddedInIt) {
    listenFixed("trigger", 1, [&] {
        auto* fresh =
            EventListenerCustom::create("fresh", [this](EventCustom*) { heard.push_back("fresh"); });
        dispatcher->addEventListenerWithFixedPriority(fresh, 1);
        dispatcher->removeAllEventListeners();
    });
    EXPECT_EQ(ping(), Labels{"trigger"});
    heard.clear();
    dispatchCustom("fresh");
    EXPECT_EQ(heard, Labels{});
    EXPECT_EQ(ping(), Labels{});
}

TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesEveryListener) {
    auto* own = new EventDispatcher();
    own->setEnabled(true);
    // Uses one of the names that `removeAllEventListeners()` spares, so the destructor cannot rely
    // on that call's exemption: it has to release these listeners as well.
    auto* listener = EventListenerCustom::create("event_come_to_background", [](EventCustom*) {});
    listener->retain();
    own->addEventListenerWithFixedPriority(listener, 1);
    const uint32_t filed = listener->getReferenceCount();
    own->release();
    // The test's own reference keeps the listener readable after the dispatcher is destroyed, and
    // exactly one reference, the dispatcher's, must have been given back.
    EXPECT_EQ(listener->getReferenceCount(), filed - 1);
    listener->release();
}
