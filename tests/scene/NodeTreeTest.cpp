/*
 * Exercises the scene tree while callbacks change it: pattern walks, child order, enter, exit and
 * clean-up, removal, refused adds and reference counts. The tests build small trees from
 * autoreleased nodes, let a callback or HookNode hook alter the tree in the middle of a walk, then
 * compare the logged calls or offered tags with an exact list. HookNode writes into the fixture's
 * log, so a test clears that log once its set-up is done. Where lifetime matters, the test retains
 * what it still needs and clears the autorelease pool, which leaves the tree as owner of the rest.
 * TearDown resets the director and empties the pool between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "tests/core/RefProbe.h"
#include "tests/support/LogCapture.h"

using namespace ember;

namespace {

using Names = std::vector<std::string>;

// A node that runs a hook at one stage of its life cycle and logs each stage it goes through.
class HookNode : public Node {
public:
    // The node comes back autoreleased, so it lives until the pool is cleared unless a parent or a
    // retain holds it. The log is borrowed and must outlive the node.
    static HookNode* create(const std::string& name, Names* log) {
        auto* node = new (std::nothrow) HookNode(log);
        node->setName(name);
        node->autorelease();
        return node;
    }
    // Logs first, then runs the hook, then calls the base. While the hook runs, Node::onEnter has
    // not yet been called for this node or, through it, for its children.
    void onEnter() override {
        _log->push_back(getName() + ":enter");
        if (onEnterHook) onEnterHook();
        Node::onEnter();
    }
    // The hook runs before Node::onExit, so it can change the tree while this node's own exit is
    // still unfinished. The reentry tests rely on that order.
    void onExit() override {
        _log->push_back(getName() + ":exit");
        if (onExitHook) onExitHook();
        Node::onExit();
    }
    // As with exit, the entry is logged before the hook runs, so whatever the hook triggers is
    // logged after this node's own entry.
    void cleanup() override {
        _log->push_back(getName() + ":cleanup");
        if (onCleanupHook) onCleanupHook();
        Node::cleanup();
    }
    // An empty hook is skipped, so a test sets just the stages it wants to disturb.
    std::function<void()> onEnterHook;
    std::function<void()> onExitHook;
    std::function<void()> onCleanupHook;

private:
    explicit HookNode(Names* log) : _log(log) {}
    Names* _log;
};

class NodeTreeTest : public testing::Test {
protected:
    // Clearing the pool last drops the creation references of the test's nodes while the fixture's
    // log, which HookNodes point to, still exists.
    void TearDown() override {
        Director::getInstance()->reset();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Node* named(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }

    static Names namesOf(const Vector<Node*>& nodes) {
        Names result;
        for (const Node* node : nodes) result.push_back(node->getName());
        return result;
    }

    // Shared by the HookNodes of one test, so the order of entries shows the order of calls across
    // nodes.
    Names log;
};

// root
//   a          -> b, c
//   item1      -> item2 -> b
//   x9         -> b
Node* buildTree() {
    // The tags 1 to 4 tell the four nodes named "b" apart, since a list of names alone could not
    // show which of them a pattern reached.
    Node* root = Node::create();
    root->setName("root");
    auto add = [](Node* parent, const std::string& name) {
        Node* child = Node::create();
        child->setName(name);
        parent->addChild(child);
        return child;
    };
    Node* a = add(root, "a");
    add(a, "b")->setTag(1);
    add(a, "c");
    Node* item1 = add(root, "item1");
    Node* item2 = add(item1, "item2");
    add(item2, "b")->setTag(2);
    // The hyphen keeps this parent from counting as letters and digits only, so "b/.." must pass
    // over its child with tag 3.
    add(add(root, "x-9"), "b")->setTag(3);
    add(add(root, "x9"), "b")->setTag(4);
    return root;
}

TEST_F(NodeTreeTest, EnumerateChildrenPatterns) {
    Node* root = buildTree();
    struct Case {
        const char* pattern;
        Names expected;
    };
    // A plain pattern looks at direct children: "item.*" finds item1 but not item2, which lies one
    // level deeper. With "//" in front the whole subtree is searched, so both are found.
    const Case cases[] = {
        {"a", {"a"}},
        {"item.*", {"item1"}},
        {"//item.*", {"item1", "item2"}},
        {"a/b", {"b"}},
        {"a/.*", {"b", "c"}},
        {"//b", {"b", "b", "b", "b"}},
        {"missing", {}},
        // "b/.." reaches the b grandchildren whose parent's name is letters and digits only.
        {"b/..", {"b", "b"}},
    };
    for (const Case& c : cases) {
        Names found;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(node->getName());
            // False lets the walk go on to the next match.
            return false;
        });
        EXPECT_EQ(found, c.expected) << c.pattern;
    }

    std::vector<int> tags;
    // Names cannot show which two were found, so this reads tags: 1 sits under "a" and 4 under
    // "x9". Tag 3 has the hyphenated parent, and tag 2 is one level too deep.
    root->enumerateChildren("b/..", [&](Node* node) {
        tags.push_back(node->getTag());
        return false;
    });
    EXPECT_EQ(tags, (std::vector<int>{1, 4}));

    // True stops the walk.
    int calls = 0;
    // Four nodes match, but the second call returns true, so the third and fourth must not be
    // offered.
    root->enumerateChildren("//b", [&](Node*) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

// What a callback of enumerateChildren does to the tree with the node it was offered.
using TreeChange = std::function<void(Node* offered, const std::vector<Node*>& offeredSoFar)>;

// One row of the table below: where the walk starts, what the callback does on each offer, and
// what must have been offered and be left afterwards.
struct EnumerationChangeCase {
    const char* name;
    const char* pattern;
    bool fromRoot;  // the walk starts at the root, else at the layer
    TreeChange change;
    std::vector<int> offered;  // the tags of the nodes offered, in order
    // A value of -1 also tells the test not to retain the layer, so that the layer can really be
    // freed during the walk.
    ssize_t layerChildren;     // afterwards; -1 when the layer is gone
};

void removeIt(Node* offered, const std::vector<Node*>&) { offered->removeFromParent(); }
// The new bullet matches the pattern too. If the walk picked up late arrivals it would offer more
// than six and could go on without end.
void addABulletBeside(Node* offered, const std::vector<Node*>&) {
    Node* bullet = Node::create();
    bullet->setName("bullet");
    offered->getParent()->addChild(bullet);
}

// Must stay above the table: globals in one file are initialised from top to bottom, and the rows
// copy this vector.
const std::vector<int> kAllSix = {0, 1, 2, 3, 4, 5};

const EnumerationChangeCase kEnumerationChangeCases[] = {
    {"each match removed", "bullet", false, removeIt, kAllSix, 0},
    {"each match removed, whole subtree", "//bullet", false, removeIt, kAllSix, 0},
    {"each match removed, a path", "layer/bullet", true, removeIt, kAllSix, 0},
    {"each match removed, named by its parent", "bullet/..", true, removeIt, kAllSix, 0},
    {"each match removed, an expression over the subtree", "//bul+et", true, removeIt, kAllSix, 0},
    {"a bullet added beside each", "bullet", false, addABulletBeside, kAllSix, 12},
    {"a bullet added beside each, whole subtree", "//bullet", false, addABulletBeside, kAllSix, 12},
    {"a bullet added beside each, a path", "layer/bullet", true, addABulletBeside, kAllSix, 12},
    {"each splits into a bullet below it",
     "//bullet",
     false,
     [](Node* offered, const std::vector<Node*>&) {
         // The new bullet goes below the offered one, so it lies in the subtree that "//"
         // searches, yet it must not be offered. The layer itself still has six children.
         Node* bullet = Node::create();
         bullet->setName("bullet");
         offered->addChild(bullet);
     },
     kAllSix,
     6},
    {"each removes the one offered before it",
     "bullet",
     false,
     [](Node*, const std::vector<Node*>& offeredSoFar) {
         // The current node is the last entry, so size - 2 is the one before it. The second offer
         // removes tag 0 and the sixth removes tag 4, which leaves tag 5 alone.
         if (offeredSoFar.size() >= 2) offeredSoFar[offeredSoFar.size() - 2]->removeFromParent();
     },
     kAllSix,
     1},
    // A child taken out before its turn is no child any more: it is not offered.
    {"each removes the one after it",
     "bullet",
     false,
     [](Node* offered, const std::vector<Node*>&) {
         // Offer 0 takes out 1, offer 2 takes out 3 and offer 4 takes out 5. The index is looked
         // up afresh each time because earlier removals have shifted the list.
         Node* parent = offered->getParent();
         const ssize_t next = parent->getChildren().getIndex(offered) + 1;
         // Guards the last child, which has no sibling after it to remove.
         if (next < parent->getChildrenCount()) parent->removeChild(parent->getChildren().at(next));
     },
     {0, 2, 4},
     3},
    {"the first removes them all",
     "//bullet",
     false,
     [](Node* offered, const std::vector<Node*>&) { offered->getParent()->removeAllChildren(); },
     {0},
     0},
    // The layer is freed when the root lets it go, unless the walk holds it.
    {"the first lets go of the layer walked",
     "bullet",
     false,
     [](Node* offered, const std::vector<Node*>& offeredSoFar) {
         // Just the first offer detaches the layer. By the second offer it has no parent left to
         // be removed from.
         if (offeredSoFar.size() == 1) offered->getParent()->removeFromParent();
     },
     kAllSix,
     -1},
};

TEST_F(NodeTreeTest, EnumerationOffersTheChildrenItBeganWithOnceWhateverTheCallbackChanges) {
    for (const EnumerationChangeCase& c : kEnumerationChangeCases) {
        SCOPED_TRACE(c.name);
        // root -> layer -> six bullets tagged 0 to 5; only the tree holds them.
        Node* root = named("root");
        // Keeps the root alive when the pool is cleared below; the release at the end of the loop
        // body balances it.
        root->retain();
        Node* layer = named("layer");
        root->addChild(layer);
        for (int tag = 0; tag < 6; ++tag) layer->addChild(named("bullet"), 0, tag);
        const bool countAfterwards = c.layerChildren >= 0;
        // Needed to read the child count after the walk. It is left out for the -1 row, where an
        // extra reference would keep the layer alive and defeat the case.
        if (countAfterwards) layer->retain();
        // Drops the creation references, so a node taken out of the tree can lose its last owner
        // at once. Without this the pool would keep it alive and the walk's own hold on nodes
        // would go untested.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

        std::vector<Node*> offered;
        std::vector<int> tags;
        (c.fromRoot ? root : layer)->enumerateChildren(c.pattern, [&](Node* node) {
            offered.push_back(node);
            // Read before the change runs, because the change may free the node. The raw pointers
            // in the list are followed only where a case knows the node is still in the tree.
            tags.push_back(node->getTag());
            c.change(node, offered);
            return offered.size() >= 50;  // a walk that would not end
        });
        EXPECT_EQ(tags, c.offered);
        if (countAfterwards) {
            EXPECT_EQ(layer->getChildrenCount(), c.layerChildren);
            layer->release();
        }
        root->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(NodeTreeTest, AnInvalidPatternMatchesNothingWithALogLine) {
    Node* root = buildTree();
    // Starts after the tree is built, so the count covers just the three walks.
    test::LogCapture logs;
    int calls = 0;
    // One broken expression for each kind of pattern: direct children, whole subtree and path.
    for (const char* pattern : {"a(", "//[b", "a/b)"}) {
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return false;
        });
    }
    EXPECT_EQ(calls, 0);
    // One line for each bad pattern, and the first must quote the pattern it refused.
    EXPECT_EQ(logs.count(), 3u);
    EXPECT_NE(logs.first().find("a("), std::string::npos);
}

TEST_F(NodeTreeTest, OrderOfArrivalKeepsOrderPastThe32BitRange) {
    // The counter is shared by all nodes, so its value is put back at the end for the tests that
    // follow.
    const uint64_t saved = Node::getGlobalOrderOfArrival();
    // Four adds from here cross INT32_MAX. Cut down to a signed 32-bit number, the later arrivals
    // would turn negative and sort ahead of the first.
    Node::setGlobalOrderOfArrival(INT32_MAX - 1);
    Node* parent = Node::create();
    // All four share z order 0, so arrival alone decides their order.
    for (const char* name : {"first", "second", "third", "fourth"}) parent->addChild(named(name), 0);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (Names{"first", "second", "third", "fourth"}));
    EXPECT_GT(parent->getChildren().back()->getOrderOfArrival(), static_cast<uint64_t>(INT32_MAX));

    // The z order does not change, but reordering gives the child a new arrival number, which
    // moves it behind its siblings.
    parent->reorderChild(parent->getChildByName("first"), 0);
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (Names{"second", "third", "fourth", "first"}));
    Node::setGlobalOrderOfArrival(saved);
}

TEST_F(NodeTreeTest, EnterReachesChildrenAddedAndSkipsNoneWhenSiblingsAreRemoved) {
    Node* root = Node::create();
    HookNode* a = HookNode::create("a", &log);
    HookNode* b = HookNode::create("b", &log);
    HookNode* c = HookNode::create("c", &log);
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    // a removes itself; b adds a sibling, which the walk still reaches.
    a->onEnterHook = [a] { a->removeFromParent(); };
    b->onEnterHook = [root, this] { root->addChild(HookNode::create("late", &log)); };
    root->onEnter();
    // There is no "a:exit": the hook removes a before its Node::onEnter has run, so it is not
    // running yet and is only cleaned up. "late:enter" must appear once, not once for the add and
    // again for the walk.
    EXPECT_EQ(log, (Names{"a:enter", "a:cleanup", "b:enter", "c:enter", "late:enter"}));
    for (Node* child : root->getChildren()) EXPECT_TRUE(child->isRunning()) << child->getName();
    EXPECT_EQ(namesOf(root->getChildren()), (Names{"b", "c", "late"}));
}

TEST_F(NodeTreeTest, ExitAndCleanupSurviveChildrenRemovingEachOther) {
    Node* root = Node::create();
    HookNode* a = HookNode::create("a", &log);
    HookNode* b = HookNode::create("b", &log);
    HookNode* c = HookNode::create("c", &log);
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    root->onEnter();
    log.clear();
    // b's exit removes the sibling before it: c must still exit, and only once.
    b->onExitHook = [root, a] { root->removeChild(a, false); };
    root->onExit();
    EXPECT_EQ(log, (Names{"a:exit", "b:exit", "c:exit"}));

    // c's cleanup removes c itself: d, after it, is still cleaned up.
    root->addChild(HookNode::create("d", &log));
    log.clear();
    // Passing false keeps the removal from starting a second clean-up of c inside the first.
    c->onCleanupHook = [c] { c->removeFromParentAndCleanup(false); };
    root->cleanup();
    // There is no entry for a, which left the root during the exit above.
    EXPECT_EQ(log, (Names{"b:cleanup", "c:cleanup", "d:cleanup"}));
    EXPECT_EQ(namesOf(root->getChildren()), (Names{"b", "d"}));
}

TEST_F(NodeTreeTest, RemoveAllChildrenWalksATakenOutList) {
    Node* root = Node::create();
    HookNode* a = HookNode::create("a", &log);
    HookNode* b = HookNode::create("b", &log);
    root->addChild(a);
    root->addChild(b);
    root->onEnter();
    log.clear();
    // While the children leave, one removes the other and one adds a new child.
    a->onExitHook = [root, b] { root->removeChild(b); };
    // The root is still running, so the new child enters at once. It goes into the live list
    // rather than the one being walked, and so outlasts the removal.
    b->onCleanupHook = [root, this] { root->addChild(HookNode::create("new", &log)); };
    root->removeAllChildren();
    EXPECT_EQ(log, (Names{"a:exit", "a:cleanup", "b:exit", "b:cleanup", "new:enter"}));
    EXPECT_EQ(namesOf(root->getChildren()), Names{"new"});
    EXPECT_EQ(root->getChildren().at(0)->getParent(), root);
}

// A child whose exit (or clean-up) removes it from its parent again, while the parent removes it.
struct ReentryCase {
    const char* name;
    bool outerCleanup;  // the parent's removal
    bool innerCleanup;  // the child's own, from its hook
    bool fromCleanup;   // the hook is the child's clean-up rather than its exit
    Names calls;
};

// GoogleTest finds this function by its name and uses it to print the parameter in its messages.
void PrintTo(const ReentryCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds a parameter to the NodeTreeTest fixture, whose log and TearDown serve these tests as well.
class NodeRemovalReentryTest : public NodeTreeTest, public testing::WithParamInterface<ReentryCase> {};

TEST_P(NodeRemovalReentryTest, TheChildLeavesOnce) {
    const ReentryCase& c = GetParam();
    Node* root = Node::create();
    HookNode* a = HookNode::create("a", &log);
    // Our own reference, so that a can still be inspected after the parent has let it go.
    a->retain();
    root->addChild(a);
    root->addChild(HookNode::create("b", &log));
    root->onEnter();
    root->retain();
    // After this a has exactly two owners, the test and the root, which makes the final count of 1
    // meaningful.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    bool hooked = false;
    std::function<void()> hook = [&] {
        // The removal inside the hook can lead back into the same hook, so it acts only the first
        // time.
        if (hooked) return;
        hooked = true;
        a->removeFromParentAndCleanup(c.innerCleanup);
    };
    (c.fromCleanup ? a->onCleanupHook : a->onExitHook) = hook;

    root->removeChild(a, c.outerCleanup);
    EXPECT_TRUE(hooked);
    EXPECT_EQ(log, c.calls);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(namesOf(root->getChildren()), Names{"b"});
    EXPECT_EQ(a->getReferenceCount(), 1u);  // only ours: the parent let it go once
    a->release();
    root->release();
}

// Clean-up runs once if either removal asks for it: with false outside and true inside it still
// happens, and with true for both it is not repeated. Only when both pass false is it left out.
const ReentryCase kReentryCases[] = {
    {"BothClean", true, true, false, {"a:exit", "a:cleanup"}},
    {"OnlyTheChildCleans", false, true, false, {"a:exit", "a:cleanup"}},
    {"OnlyTheParentCleans", true, false, false, {"a:exit", "a:cleanup"}},
    {"NeitherCleans", false, false, false, {"a:exit"}},
    {"FromTheCleanup", true, true, true, {"a:exit", "a:cleanup"}},
};

// The row names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, NodeRemovalReentryTest, testing::ValuesIn(kReentryCases),
                         [](const testing::TestParamInfo<ReentryCase>& info) { return std::string(info.param.name); });

TEST_F(NodeTreeTest, AnAncestorIsRefusedAsAChildAndTheTreeStaysATree) {
    using Add = std::function<void(Node* parent, Node* child)>;
    // The z order 3, tag 7 and name "again" differ from the scene's own values, so a refused add
    // that had already written one of them would show in the checks below.
    const std::vector<std::pair<const char*, Add>> forms = {
        {"addChild(child)", [](Node* parent, Node* child) { parent->addChild(child); }},
        {"addChild(child, z)", [](Node* parent, Node* child) { parent->addChild(child, 3); }},
        {"addChild(child, z, tag)", [](Node* parent, Node* child) { parent->addChild(child, 3, 7); }},
        {"addChild(child, z, name)", [](Node* parent, Node* child) { parent->addChild(child, 3, "again"); }},
    };
    for (const auto& [form, add] : forms) {
        // From "mid" the scene is the direct parent, from "leaf" it is two levels up, so the check
        // has to follow the whole chain of parents.
        for (const char* adder : {"leaf", "mid"}) {
            SCOPED_TRACE(std::string(adder) + "->" + form);
            // scene -> mid -> leaf; each node's user object reports the node's end.
            std::vector<int> destroyed;
            Scene* scene = Scene::create();
            scene->retain();
            Node* mid = named("mid");
            Node* leaf = named("leaf");
            scene->addChild(mid);
            mid->addChild(leaf);
            scene->setUserObject(test::Probe::create(&destroyed, 0));
            mid->setUserObject(test::Probe::create(&destroyed, 1));
            leaf->setUserObject(test::Probe::create(&destroyed, 2));
            const ssize_t sceneChildren = scene->getChildrenCount();
            const unsigned sceneReferences = scene->getReferenceCount();

            test::LogCapture logs;
            add(std::string(adder) == "leaf" ? leaf : mid, scene);
            // Fatal on purpose: once there is a cycle, the checks that follow would walk a broken
            // tree.
            ASSERT_EQ(scene->getParent(), nullptr) << "the root was taken in";
            ASSERT_EQ(logs.count(), 1u);
            EXPECT_NE(logs.first().find("ancestor"), std::string::npos) << logs.first();
            EXPECT_EQ(leaf->getChildrenCount(), 0);
            EXPECT_EQ(mid->getChildrenCount(), 1);
            EXPECT_EQ(scene->getChildrenCount(), sceneChildren);
            EXPECT_EQ(scene->getReferenceCount(), sceneReferences);
            EXPECT_EQ(scene->getTag(), -1);
            EXPECT_EQ(scene->getName(), "");
            EXPECT_EQ(leaf->getScene(), scene);

            scene->release();
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            // The order in which nodes die is not under test, so the ids are sorted. A cycle of
            // references would keep nodes alive and leave their ids out.
            std::sort(destroyed.begin(), destroyed.end());
            EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2})) << "every node freed";
        }
    }
}

TEST_F(NodeTreeTest, UserObjectIsRetainedAndReleased) {
    Node* node = Node::create();
    // Starts with the single reference from its creation. Setting it as user object makes two, and
    // setting null gives that one back.
    Ref* first = Node::create();
    node->setUserObject(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    node->setUserObject(nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    int value = 0;
    // User data is a plain pointer, here to a local variable, and comes back unchanged.
    node->setUserData(&value);
    EXPECT_EQ(node->getUserData(), &value);
}

}  // namespace

namespace {

// Counts the calls that reach the name form of addChild.
class NameFormNode : public Node {
public:
    static NameFormNode* create() {
        auto* node = new (std::nothrow) NameFormNode();
        node->autorelease();
        return node;
    }
    using Node::addChild;
    // Overriding one addChild would hide Node's other overloads from callers of this class, which
    // is why the using-declaration stands above it.
    void addChild(Node* child, int localZOrder, const std::string& name) override {
        ++nameFormCalls;
        Node::addChild(child, localZOrder, name);
    }
    int nameFormCalls = 0;
};

TEST_F(NodeTreeTest, TheShortAddChildFormsGoThroughTheNameForm) {
    NameFormNode* parent = NameFormNode::create();
    Node* first = named("first");
    // Set before the add: the form without a z order must pass on the child's own 5 rather than
    // reset it to 0.
    first->setLocalZOrder(5);
    parent->addChild(first);
    parent->addChild(named("second"), 2);
    EXPECT_EQ(parent->nameFormCalls, 2);
    EXPECT_EQ(first->getLocalZOrder(), 5);
    EXPECT_EQ(parent->getChildByName("second")->getLocalZOrder(), 2);
    parent->addChild(Node::create(), 0, 9);  // the tag form is its own
    EXPECT_EQ(parent->nameFormCalls, 2);
}

}  // namespace
