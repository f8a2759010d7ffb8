// What the tree code does when the callbacks it calls change the tree under it: nothing it works on is
// freed before it is done with it, and a node taken out of the tree while it enters ends as a removed
// node does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/Scheduler.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

using Log = std::vector<std::string>;

// A node that notes its destruction in the test's log and counts what reaches it while it runs: its
// per-frame updates, the calls of its repeating action and the "ping" events its listener hears.
class Watched : public Node {
public:
    static Watched* create(const std::string& name, Log* log) {
        auto* node = new (std::nothrow) Watched(log);
        node->setName(name);
        node->autorelease();
        return node;
    }
    ~Watched() override { _log->push_back(getName() + " freed"); }

    void update(float) override { ++updates; }
    void cleanup() override {
        if (notesCleanup) _log->push_back(getName() + " cleanup");
        Node::cleanup();
    }

    // An update, an action and a listener, all paused until the node enters.
    void watch() {
        scheduleUpdate();
        runAction(RepeatForever::create(
            Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { ++calls; }))));
        _eventDispatcher->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("ping", [this](EventCustom*) { ++heard; }), this);
    }
    int reached() const { return updates + calls + heard; }

    int updates = 0;
    int calls = 0;
    int heard = 0;
    bool notesCleanup = false;

private:
    explicit Watched(Log* log) : _log(log) {}
    Log* _log;
};

enum class Hook { Enter, EnterDone, ExitStart, Exit };

const char* hookName(Hook hook) {
    switch (hook) {
        case Hook::Enter: return "enter";
        case Hook::EnterDone: return "enter-done";
        case Hook::ExitStart: return "exit-start";
        default: return "exit";
    }
}

// Sets the node's life-cycle callback; it does its work the first time only.
void hook(Node* node, Hook hook, std::function<void()> work) {
    auto once = [work, fired = false]() mutable {
        if (fired) return;
        fired = true;
        work();
    };
    switch (hook) {
        case Hook::Enter: node->setOnEnterCallback(once); break;
        case Hook::EnterDone: node->setOnEnterTransitionDidFinishCallback(once); break;
        case Hook::ExitStart: node->setOnExitTransitionDidStartCallback(once); break;
        default: node->setOnExitCallback(once); break;
    }
}

// The director runs a scene, which holds what the tests put in it.
class NodeCallOutTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        attachView(160, 120, 160, 120);
        scene = Scene::create();
        director->runWithScene(scene);
        frame();
    }

    static void drain() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
    void frame() {
        clock->advance(1.0 / 60);
        director->mainLoop();
    }
    // A frame, and a "ping" to every listener.
    void step() {
        frame();
        EventCustom ping("ping");
        director->getEventDispatcher()->dispatchEvent(&ping);
    }

    // A parent and another node in the scene, and a watched child, put under the parent if asked.
    struct Three {
        Watched* parent;
        Watched* other;
        Watched* child;
    };
    Three threeInTheScene(bool childUnderParent) {
        const Three three{Watched::create("parent", &log), Watched::create("other", &log),
                          Watched::create("child", &log)};
        scene->addChild(three.parent);
        scene->addChild(three.other);
        if (childUnderParent) three.parent->addChild(three.child);
        three.child->watch();
        return three;
    }

    Scene* scene = nullptr;
    Log log;
};

// ---- Nothing is freed under the tree code ----

// The child's callback takes its parent out of the scene, which holds the only reference to the
// parent, while the tree code is in the middle of adding or removing the child.
struct FreeCase {
    const char* name;
    Hook hook;
    bool added;  // the run adds the child; otherwise the child is the parent's before the run
    std::function<void(NodeCallOutTest* test, Node* parent, Node* child)> run;
};

void PrintTo(const FreeCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeFreedByItsCallbackTest : public NodeCallOutTest, public testing::WithParamInterface<FreeCase> {
public:
    void stepActions() { director->getActionManager()->update(0.02f); }
};

TEST_P(NodeFreedByItsCallbackTest, NothingIsReadAfterItIsFreed) {
    const FreeCase& c = GetParam();
    Watched* parent = Watched::create("parent", &log);
    Watched* child = Watched::create("child", &log);
    const ssize_t children = scene->getChildrenCount();
    scene->addChild(parent);
    if (c.added) {
        child->retain();
    } else {
        parent->addChild(child);
    }
    drain();
    hook(child, c.hook, [this, parent] {
        parent->removeFromParent();
        log.push_back(std::string("callback returned"));
    });

    c.run(this, parent, child);
    if (c.added) child->release();

    // Both go, and only once the callback that let them go has returned.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "callback returned") << "the " << hookName(c.hook) << " callback of " << c.name;
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"callback returned", "child freed", "parent freed"}));
    EXPECT_EQ(scene->getChildrenCount(), children);
}

const FreeCase kFreeCases[] = {
    {"AddChild", Hook::Enter, true, [](NodeCallOutTest*, Node* parent, Node* child) { parent->addChild(child); }},
    {"AddChildToAFinishedScene", Hook::EnterDone, true,
     [](NodeCallOutTest*, Node* parent, Node* child) { parent->addChild(child); }},
    {"RemoveChild", Hook::Exit, false, [](NodeCallOutTest*, Node* parent, Node* child) { parent->removeChild(child); }},
    {"RemoveChildAsItsExitStarts", Hook::ExitStart, false,
     [](NodeCallOutTest*, Node* parent, Node* child) { parent->removeChild(child, false); }},
    {"RemoveFromParent", Hook::Exit, false, [](NodeCallOutTest*, Node*, Node* child) { child->removeFromParent(); }},
    {"RemoveAllChildren", Hook::Exit, false, [](NodeCallOutTest*, Node* parent, Node*) { parent->removeAllChildren(); }},
    {"RemoveSelfAction", Hook::Exit, false,
     [](NodeCallOutTest* test, Node*, Node* child) {
         child->runAction(RemoveSelf::create(true));
         static_cast<NodeFreedByItsCallbackTest*>(test)->stepActions();
     }},
    {"CallFuncThatRemoves", Hook::Exit, false,
     [](NodeCallOutTest* test, Node*, Node* child) {
         child->runAction(CallFunc::create([child] { child->removeFromParentAndCleanup(false); }));
         static_cast<NodeFreedByItsCallbackTest*>(test)->stepActions();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, NodeFreedByItsCallbackTest, testing::ValuesIn(kFreeCases),
                         [](const testing::TestParamInfo<FreeCase>& info) { return std::string(info.param.name); });

// A node nobody holds but its own action: its clean-up drops that last reference.
TEST_F(NodeCallOutTest, ACleanUpThatDropsTheLastReferenceFinishesFirst) {
    Watched* node = Watched::create("node", &log);
    Watched* child = Watched::create("child", &log);
    child->notesCleanup = true;
    node->addChild(child);
    node->runAction(DelayTime::create(5));
    drain();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    node->cleanup();
    EXPECT_EQ(log, (Log{"child cleanup", "node freed", "child freed"}));
}

// ---- A node taken out while it enters ----

// The child's enter callback (or, for a sibling or an ancestor, theirs) takes it out of the tree that
// is entering; it ends as a removed node: not running, its update, actions and listener paused, and no
// enter-done callback.
struct EnterCase {
    const char* name;
    // Into the running scene (the parent is added first, then the child to it), or the first enter of
    // a scene the director switches to, with the whole tree in place.
    bool firstEnter;
    // Who removes what, from the enter callback of the node it names ("child" or "sibling").
    std::function<void(Node* parent, Node* child, Node* sibling)> remove;
    bool parentRunning;
};

void PrintTo(const EnterCase& c, std::ostream* out) {
    *out << c.name;
}

class NodeLeavingWhileEnteringTest : public NodeCallOutTest, public testing::WithParamInterface<EnterCase> {};

TEST_P(NodeLeavingWhileEnteringTest, EndsAsARemovedNode) {
    const EnterCase& c = GetParam();
    Scene* root = c.firstEnter ? Scene::create() : scene;
    Watched* parent = Watched::create("parent", &log);
    Watched* child = Watched::create("child", &log);
    Watched* sibling = Watched::create("sibling", &log);
    for (Node* node : {static_cast<Node*>(parent), static_cast<Node*>(child), static_cast<Node*>(sibling)}) {
        node->retain();
    }
    child->watch();
    int enterDone = 0;
    child->setOnEnterTransitionDidFinishCallback([&enterDone] { ++enterDone; });
    // The child comes first, its sibling after it; either one's enter callback does the removal.
    hook(child, Hook::Enter, [&] { c.remove(parent, child, nullptr); });
    hook(sibling, Hook::Enter, [&] { c.remove(parent, child, sibling); });

    root->addChild(parent);
    parent->addChild(child);
    parent->addChild(sibling);
    if (c.firstEnter) {
        director->replaceScene(root);
        frame();
    }
    step();
    step();

    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->reached(), 0) << child->updates << " updates, " << child->calls << " calls, "
                                   << child->heard << " events";
    EXPECT_EQ(enterDone, 0);
    EXPECT_EQ(parent->isRunning(), c.parentRunning);
    ASSERT_EQ(director->getRunningScene(), root);

    for (Node* node : {static_cast<Node*>(parent), static_cast<Node*>(child), static_cast<Node*>(sibling)}) {
        node->cleanup();
        node->release();
    }
}

// The child removes itself, or its parent, and the sibling's callback does nothing but in the last case.
const EnterCase kEnterCases[] = {
    {"ItRemovesItself", false, [](Node*, Node* child, Node* s) { if (!s) child->removeFromParentAndCleanup(false); },
     true},
    {"ItRemovesItsParent", false,
     [](Node* parent, Node*, Node* s) { if (!s) parent->removeFromParentAndCleanup(false); }, false},
    {"ItRemovesItselfAsTheSceneFirstEnters", true,
     [](Node*, Node* child, Node* s) { if (!s) child->removeFromParentAndCleanup(false); }, true},
    {"ItRemovesItsParentAsTheSceneFirstEnters", true,
     [](Node* parent, Node*, Node* s) { if (!s) parent->removeFromParentAndCleanup(false); }, false},
    // The child has entered when its sibling's turn comes.
    {"ASiblingRemovesItAsTheSceneFirstEnters", true,
     [](Node*, Node* child, Node* s) { if (s) child->removeFromParentAndCleanup(false); }, true},
};

INSTANTIATE_TEST_SUITE_P(Table, NodeLeavingWhileEnteringTest, testing::ValuesIn(kEnterCases),
                         [](const testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

// Moved to another running parent from its enter callback, the child runs there, entered and
// finished once.
TEST_F(NodeCallOutTest, ANodeMovedByItsEnterCallbackRunsWhereItWent) {
    const Three three = threeInTheScene(false);
    Watched* parent = three.parent;
    Watched* other = three.other;
    Watched* child = three.child;
    int enters = 0;
    int enterDone = 0;
    child->setOnEnterCallback([&] {
        if (++enters > 1) return;
        child->retain();
        child->removeFromParentAndCleanup(false);
        other->addChild(child);
        child->release();
    });
    child->setOnEnterTransitionDidFinishCallback([&enterDone] { ++enterDone; });
    parent->addChild(child);
    step();
    step();
    EXPECT_EQ(child->getParent(), other);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(enterDone, 1);
    EXPECT_GT(child->updates, 0);
    EXPECT_GT(child->heard, 0);
}

// Moved to a running parent from its exit callback while its own parent leaves, the child runs there.
TEST_F(NodeCallOutTest, ANodeMovedByItsExitCallbackRunsWhereItWent) {
    const Three three = threeInTheScene(true);
    Watched* parent = three.parent;
    Watched* other = three.other;
    Watched* child = three.child;
    hook(child, Hook::Exit, [child, other] {
        child->retain();
        child->removeFromParentAndCleanup(false);
        other->addChild(child);
        child->release();
    });
    parent->removeFromParentAndCleanup(false);
    step();
    step();
    EXPECT_EQ(child->getParent(), other);
    EXPECT_TRUE(child->isRunning());
    EXPECT_GT(child->updates, 0);
    EXPECT_GT(child->heard, 0);
}

// Taken out by its own enter-done callback, the node finishes nothing below it.
TEST_F(NodeCallOutTest, ANodeTakenOutByItsEnterDoneCallbackFinishesNothingBelowIt) {
    Watched* parent = Watched::create("parent", &log);
    Watched* child = Watched::create("child", &log);
    parent->retain();
    parent->addChild(child);
    int childDone = 0;
    child->setOnEnterTransitionDidFinishCallback([&childDone] { ++childDone; });
    hook(parent, Hook::EnterDone, [parent] { parent->removeFromParentAndCleanup(false); });
    scene->addChild(parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(childDone, 0);
    parent->release();
}

// A child whose exit callback takes its parent out of the scene, while the parent removes it, exits
// once: the parent's exit meets it exiting already. With its exit-start callback, the parent's exit,
// which that callback starts, exits the child, and the removal does not exit it again.
TEST_F(NodeCallOutTest, AChildWhoseExitTakesItsParentOutExitsOnce) {
    for (Hook by : {Hook::Exit, Hook::ExitStart}) {
        SCOPED_TRACE(hookName(by));
        Watched* parent = Watched::create("parent", &log);
        Watched* child = Watched::create("child", &log);
        parent->retain();
        scene->addChild(parent);
        parent->addChild(child);
        int exits = 0;
        auto takeOut = [parent] { parent->removeFromParentAndCleanup(false); };
        child->setOnExitCallback([&exits, by, takeOut] {
            if (++exits == 1 && by == Hook::Exit) takeOut();
        });
        if (by == Hook::ExitStart) child->setOnExitTransitionDidStartCallback(takeOut);
        parent->removeChild(child);
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(child->isRunning());
        EXPECT_FALSE(parent->isRunning());
        EXPECT_EQ(parent->getParent(), nullptr);
        parent->release();
    }
}

// A child whose exit callback moves its parent, while the parent removes it, into another part of the
// scene enters there again; the removal then goes on: the child ends out of the tree and exits again.
TEST_F(NodeCallOutTest, AChildWhoseExitMovesItsParentElsewhereInTheSceneEndsOutAndExited) {
    const Three three = threeInTheScene(true);
    Watched* parent = three.parent;
    Watched* other = three.other;
    Watched* child = three.child;
    int enters = 0;
    int exits = 0;
    child->setOnEnterCallback([&enters] { ++enters; });
    child->setOnExitCallback([&exits, parent, other] {
        if (++exits > 1) return;
        parent->retain();
        parent->removeFromParentAndCleanup(false);
        other->addChild(parent);
        parent->release();
    });
    child->retain();
    parent->removeChild(child, false);
    EXPECT_EQ(parent->getParent(), other);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 2);
    const int before = child->reached();
    step();
    step();
    EXPECT_EQ(child->reached(), before);
    // Its paused action holds it.
    child->cleanup();
    child->release();
}

// ---- The walks over the children ----

// Counts the enter and exit callbacks of each node; the callbacks share the counts, which outlive the
// test while the scene exits at its end.
struct Calls {
    std::map<const Node*, int> enters;
    std::map<const Node*, int> exits;
};

void count(const std::shared_ptr<Calls>& calls, Node* node) {
    node->setOnEnterCallback([calls, node] { ++calls->enters[node]; });
    node->setOnExitCallback([calls, node] { ++calls->exits[node]; });
}

// A child's enter callback that reorders its siblings (as a dispatch does, which sorts the children it
// walks) makes the enter skip none of them and enter none twice.
TEST_F(NodeCallOutTest, AnEnterThatReordersTheSiblingsEntersEachOnce) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    Node* third = Node::create();
    for (Node* child : {first, second, third}) parent->addChild(child);
    auto calls = std::make_shared<Calls>();
    for (Node* child : {first, second, third}) count(calls, child);
    first->setOnEnterCallback([calls, first, third, parent] {
        ++calls->enters[first];
        third->setLocalZOrder(-1);
        parent->sortAllChildren();
    });
    scene->addChild(parent);
    for (Node* child : {first, second, third}) {
        EXPECT_TRUE(child->isRunning());
        EXPECT_EQ(calls->enters[child], 1);
    }
}

// A child that a sibling's enter callback takes out and adds back, after the child entered, enters
// again where it came back, as a child added to a running node does.
TEST_F(NodeCallOutTest, AChildAddedBackByASiblingsEnterEntersAgain) {
    Node* parent = Node::create();
    Node* back = Node::create();
    Node* mover = Node::create();
    parent->addChild(back);
    parent->addChild(mover);
    auto calls = std::make_shared<Calls>();
    count(calls, back);
    mover->setOnEnterCallback([back, parent] {
        back->retain();
        back->removeFromParentAndCleanup(false);
        parent->addChild(back);
        back->release();
    });
    scene->addChild(parent);
    EXPECT_EQ(back->getParent(), parent);
    EXPECT_TRUE(back->isRunning());
    EXPECT_EQ(calls->enters[back], 2);
    EXPECT_EQ(calls->exits[back], 1);
}


// A child added by a sibling's callback while the parent walks its children gets the walk's call once,
// or none when the walk takes the parent out of the tree: the walk that adds it has to tell it from
// the children it began with, also when the last of those was taken out before its turn.
struct AddedCase {
    const char* name;
    Hook hook;             // the first child's callback that adds the new one
    bool removeLast;       // it also takes the last child out first
    int enters, finishes, exits;  // the new child's calls by the end of the walk
};

const AddedCase kAddedCases[] = {
    {"EnterAddsOne", Hook::Enter, false, 1, 1, 0},
    {"EnterTakesTheLastOutAndAddsOne", Hook::Enter, true, 1, 1, 0},
    {"EnterDoneAddsOne", Hook::EnterDone, false, 1, 1, 0},
    {"EnterDoneTakesTheLastOutAndAddsOne", Hook::EnterDone, true, 1, 1, 0},
    {"ExitAddsOne", Hook::Exit, false, 0, 0, 0},
    {"ExitTakesTheLastOutAndAddsOne", Hook::Exit, true, 0, 0, 0},
};

class NodeChildAddedInAWalkTest : public NodeCallOutTest, public testing::WithParamInterface<AddedCase> {};

TEST_P(NodeChildAddedInAWalkTest, GetsTheWalksCallOnce) {
    const AddedCase& c = GetParam();
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* last = Node::create();
    Node* added = Node::create();
    added->retain();
    parent->addChild(first);
    parent->addChild(last);
    int enters = 0;
    int finishes = 0;
    int exits = 0;
    added->setOnEnterCallback([&enters] { ++enters; });
    added->setOnEnterTransitionDidFinishCallback([&finishes] { ++finishes; });
    added->setOnExitCallback([&exits] { ++exits; });
    hook(first, c.hook, [&c, parent, last, added] {
        if (c.removeLast) parent->removeChild(last);
        parent->addChild(added);
    });
    const bool byExit = c.hook == Hook::Exit;
    parent->retain();
    scene->addChild(parent);
    if (byExit) parent->removeFromParent();
    EXPECT_EQ(added->getParent(), parent);
    EXPECT_EQ(added->isRunning(), !byExit);
    EXPECT_EQ(enters, c.enters);
    EXPECT_EQ(finishes, c.finishes);
    EXPECT_EQ(exits, c.exits);
    if (!byExit) parent->removeFromParent();
    parent->release();
    added->setOnExitCallback(nullptr);
    added->release();
}

INSTANTIATE_TEST_SUITE_P(Table, NodeChildAddedInAWalkTest, testing::ValuesIn(kAddedCases),
                         [](const testing::TestParamInfo<AddedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ember::test
