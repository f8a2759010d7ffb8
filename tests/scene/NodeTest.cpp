/*
 * Checks the bookkeeping of the node tree: child order and lookup, refused additions, the order of
 * life-cycle calls through a subtree, the camera list of a scene, scene switches in the director
 * and per-frame updates. Logging nodes append to one log owned by the fixture, so the order of
 * calls across several nodes can be read from a single list. Tests often clear that log after
 * their set-up, so that what follows shows one step alone. The director and the autorelease pool
 * outlive a test, and TearDown resets both while the log still exists.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/scene/Camera.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;

namespace {

using Log = std::vector<std::string>;

// A node that logs its life-cycle calls and updates as "name:what".
class LoggingNode : public test::Recording<Node> {
public:
    // The node writes through the plain pointer it is given, so the log must outlive the node.
    static LoggingNode* create(const std::string& name, Log* log) {
        return named(new (std::nothrow) LoggingNode(log), name);
    }
    void update(float) override { _log->push_back(getName() + ":update"); }

private:
    explicit LoggingNode(Log* log) : Recording(log) {}
};

class NodeTest : public testing::Test {
protected:
    void TearDown() override {
        // The reset can still exit and clean up a running scene, whose logging nodes then write to
        // the log. That works because the fixture's members are destroyed only after TearDown.
        Director::getInstance()->reset();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Reads the children in stored order without sorting them, so a test of z order calls
    // sortAllChildren first.
    static std::vector<std::string> names(const Node* parent) {
        std::vector<std::string> result;
        for (const Node* child : parent->getChildren()) result.push_back(child->getName());
        return result;
    }
    static Node* named(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }

    Log log;
};

}  // namespace

TEST_F(NodeTest, ChildrenSortByLocalZThenArrival) {
    Node* parent = Node::create();
    parent->addChild(named("c"), 2);
    parent->addChild(named("a"), -1);
    parent->addChild(named("b1"), 0);
    parent->addChild(named("b2"), 0);
    // The children arrived in an order that differs from their z order, with two equals at 0, so
    // both sort keys count here.
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "b1", "b2", "c"}));

    // An unchanged z order changes nothing, not even the order of arrival.
    parent->getChildByName("b1")->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "b1", "b2", "c"}));

    // A reorder goes behind its former equals.
    parent->reorderChild(parent->getChildByName("b1"), 0);
    parent->sortAllChildren();
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "b2", "b1", "c"}));

    parent->getChildByName("c")->setLocalZOrder(-5);
    parent->sortAllChildren();
    // With -5, c now comes before a at -1, and b2 stays ahead of b1 because the earlier reorder
    // still holds.
    EXPECT_EQ(names(parent), (std::vector<std::string>{"c", "a", "b2", "b1"}));
    EXPECT_EQ(parent->getChildByName("c")->getLocalZOrder(), -5);
}

TEST_F(NodeTest, AddChildFormsSetTagOrName) {
    Node* parent = Node::create();
    Node* child = named("kept");
    child->setTag(9);
    child->setLocalZOrder(4);
    // The form without a z order keeps the one the child already has, here 4, and leaves its name.
    parent->addChild(child);
    EXPECT_EQ(child->getLocalZOrder(), 4);
    EXPECT_EQ(child->getName(), "kept");
    EXPECT_EQ(child->getParent(), parent);

    Node* tagged = named("old");
    // The number after the z order is the tag; the name stays "old".
    parent->addChild(tagged, 1, 77);
    EXPECT_EQ(tagged->getTag(), 77);
    EXPECT_EQ(tagged->getName(), "old");

    Node* renamed = Node::create();
    renamed->setTag(5);
    parent->addChild(renamed, 2, std::string("new"));
    EXPECT_EQ(renamed->getName(), "new");
    EXPECT_EQ(renamed->getTag(), 5);  // the name form leaves the tag

    EXPECT_EQ(parent->getChildByTag(77), tagged);
    EXPECT_EQ(parent->getChildByName("new"), renamed);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    EXPECT_EQ(parent->getChildByTag(1234), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 3);

    parent->removeChildByTag(77);
    parent->removeChildByName("new");
    EXPECT_EQ(names(parent), std::vector<std::string>{"kept"});
    // The pool still holds the removed node, so it can be asked for its parent here.
    EXPECT_EQ(tagged->getParent(), nullptr);
}

TEST_F(NodeTest, RejectsNullAndChildrenThatHaveAParent) {
    Node* parent = Node::create();
    Node* other = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    test::LogCapture logs;
    other->addChild(child);
    other->addChild(nullptr, 0, 1);
    other->addChild(nullptr);
    other->addChild(other);
    // Four refused calls, one message each: a child that has a parent, null through two forms, and
    // a node added to itself. A refusal leaves both sides as they were.
    EXPECT_EQ(logs.count(), 4u);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(other->getParent(), nullptr);
}

TEST_F(NodeTest, EnterAndExitFollowTheRunningParent) {
    Node* root = LoggingNode::create("root", &log);
    Node* child = LoggingNode::create("child", &log);
    Node* grandchild = LoggingNode::create("grandchild", &log);
    child->addChild(grandchild);
    root->onEnter();
    // The root has now both entered and finished its transition, so a child added from here on
    // goes through both steps inside addChild.
    root->onEnterTransitionDidFinish();
    EXPECT_TRUE(root->isRunning());
    log.clear();

    root->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(grandchild->isRunning());
    // On the way in the deepest node comes first, and the whole subtree enters before any of it is
    // told that the transition finished.
    EXPECT_EQ(log, (Log{"grandchild:enter", "child:enter", "grandchild:finished", "child:finished"}));

    log.clear();
    // Without this reference the child would depend on the pool alone once the root lets go of it;
    // it is added again below.
    child->retain();
    root->removeChild(child, false);
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
    // On the way out the order turns round: the child is logged before the grandchild. There is no
    // cleanup entry because the removal passed false.
    EXPECT_EQ(log, (Log{"child:exitStart", "grandchild:exitStart", "child:exit", "grandchild:exit"}));

    log.clear();
    root->addChild(child);
    root->removeChild(child, true);
    // Cleanup comes after both exit steps and runs from the child down, so the grandchild's entry
    // is the last of all.
    EXPECT_EQ(log.back(), "grandchild:cleanup");
    child->release();
}

TEST_F(NodeTest, RemoveAllChildrenExitsAndCleansEachChild) {
    Node* root = Node::create();
    root->addChild(LoggingNode::create("a", &log));
    root->addChild(LoggingNode::create("b", &log));
    root->onEnter();
    log.clear();
    root->removeAllChildrenWithCleanup(false);
    // One child is taken through its whole exit before the next one starts, so a is done when b
    // hears of it.
    EXPECT_EQ(log, (Log{"a:exitStart", "a:exit", "b:exitStart", "b:exit"}));
    EXPECT_EQ(root->getChildrenCount(), 0);

    root->addChild(LoggingNode::create("c", &log));
    // Adding to the running root has already logged c's enter.
    log.clear();
    // The form without an argument cleans up as well, unlike the call above.
    root->removeAllChildren();
    EXPECT_EQ(log, (Log{"c:exitStart", "c:exit", "c:cleanup"}));
}

TEST_F(NodeTest, RemoveFromParentCleansUp) {
    Node* root = Node::create();
    Node* child = LoggingNode::create("child", &log);
    root->addChild(child);
    child->removeFromParent();
    // The root never entered, so the child has nothing to exit and its cleanup is the one entry.
    EXPECT_EQ(log, Log{"child:cleanup"});
    EXPECT_EQ(root->getChildrenCount(), 0);
    Node::create()->removeFromParent();  // without a parent: nothing
}

TEST_F(NodeTest, CallbacksRunOnEnterAndExit) {
    Node* node = Node::create();
    node->setOnEnterCallback([&] { log.push_back("enter"); });
    node->setOnExitCallback([&] { log.push_back("exit"); });
    node->setOnEnterTransitionDidFinishCallback([&] { log.push_back("finished"); });
    node->setOnExitTransitionDidStartCallback([&] { log.push_back("exitStart"); });
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
    // The callbacks were set in another order than the steps were called, so the log shows that
    // each one belongs to its own step.
    EXPECT_EQ(log, (Log{"enter", "finished", "exitStart", "exit"}));
}

TEST_F(NodeTest, CameraMaskAppliesToTheSubtreeOnRequest) {
    Node* root = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(root->getCameraMask(), 1);

    root->setCameraMask(2, false);
    EXPECT_EQ(root->getCameraMask(), 2);
    // Passing false stops at the root, and the child keeps the default mask of 1.
    EXPECT_EQ(child->getCameraMask(), 1);
    root->setCameraMask(4, true);
    EXPECT_EQ(child->getCameraMask(), 4);
    // The grandchild is two levels down, so this shows that the mask goes beyond the direct
    // children.
    EXPECT_EQ(grandchild->getCameraMask(), 4);
}

TEST_F(NodeTest, GetSceneFindsTheRootScene) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(grandchild->getScene(), scene);
    EXPECT_EQ(child->getScene(), scene);
    // A scene does not count as being in itself.
    EXPECT_EQ(scene->getScene(), nullptr);
    Node* loose = Node::create();
    loose->addChild(Node::create());
    // The topmost node here is a plain Node, and a tree whose root is not a scene has none to
    // return.
    EXPECT_EQ(loose->getChildren().at(0)->getScene(), nullptr);
}

TEST_F(NodeTest, ChildrenOfADestroyedParentNoLongerPointToIt) {
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    // The parent's pool reference remains, so it is destroyed by the clear below. The child had
    // three references, from the pool, the test and the parent, and ends with the test's.
    parent->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    child->release();
}

TEST_F(NodeTest, DescriptionsCarryTheTag) {
    Node* node = Node::create();
    node->setTag(3);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 3");
    Scene* scene = Scene::create();
    scene->setTag(4);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 4>");
}

// ---- Scene and cameras ----

TEST_F(NodeTest, SceneRemoveAllChildrenKeepsTheDefaultCamera) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene->getDefaultCamera(), nullptr);
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    scene->removeAllChildren();
    // The default camera is itself a child of the scene, so one child is left and not zero.
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
}

TEST_F(NodeTest, CamerasJoinTheSceneOnEnterAndLeaveOnExit) {
    Scene* scene = Scene::create();
    // The default camera is a child from the start, yet it joins the list only as it enters with
    // the scene.
    EXPECT_TRUE(scene->getCameras().empty());
    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());

    Camera* extra = Camera::create();
    extra->setDepth(-1);
    scene->addChild(extra);
    // Sorted by render order: a screen camera of depth -1 before one of depth 0.
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{extra, scene->getDefaultCamera()}));
    // Changing the depth of a camera already in the list is enough to move it: it does not have to
    // be added again.
    extra->setDepth(3);
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{scene->getDefaultCamera(), extra}));

    extra->removeFromParent();
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{scene->getDefaultCamera()});
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(NodeTest, CameraRenderOrderAndDefaults) {
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getRenderOrder(), 0x7F00);
    EXPECT_EQ(camera->getCameraFlag(), 1);
    camera->setDepth(-1);
    // The depth is added to the base value, so a lower depth gives a lower order and an earlier
    // place in the scene's list.
    EXPECT_EQ(camera->getRenderOrder(), 0x7F00 - 1);

    // With no running scene there is no default camera. After the push and the switch step, the
    // answer comes from the scene that is now running.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr);
    Scene* scene = Scene::create();
    Director::getInstance()->pushScene(scene);
    Director::getInstance()->setNextScene();
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
}

TEST_F(NodeTest, ACameraDestroyedInASceneLeavesItsList) {
    Scene* scene = Scene::create();
    // The scene has to survive the pool clear below, because its camera list is read after it.
    scene->retain();
    scene->onEnter();
    Camera* extra = Camera::create();
    scene->addChild(extra);
    ASSERT_EQ(scene->getCameras().size(), 2u);
    extra->retain();
    extra->setScene(nullptr);
    extra->setScene(scene);
    // Leaving and joining again gives one entry, not two.
    EXPECT_EQ(scene->getCameras().size(), 2u);
    scene->removeChild(extra, true);  // exits: leaves the list
    extra->setScene(scene);           // joined again by hand, then destroyed
    // The pool now holds the last reference, so the clear destroys the camera.
    extra->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The camera was no longer a child, so no exit could take it off the list. Its destruction has
    // to, or the scene would keep a dangling pointer.
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{scene->getDefaultCamera()});
    scene->onExit();
    scene->release();
}

// ---- Director scene switches ----

TEST_F(NodeTest, DirectorSwitchesScenesAtTheSwitchStep) {
    Director* director = Director::getInstance();
    auto* a = Scene::create();
    auto* b = Scene::create();
    // The scenes themselves do not log; a child in each shows what its scene goes through.
    a->addChild(LoggingNode::create("a", &log));
    b->addChild(LoggingNode::create("b", &log));

    director->pushScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);  // until the switch
    director->setNextScene();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(log, (Log{"a:enter", "a:finished"}));

    // A push keeps the covered scene alive and uncleaned.
    log.clear();
    director->pushScene(b);
    director->setNextScene();
    EXPECT_EQ(director->getRunningScene(), b);
    // The old scene has exited completely before the new one enters. It gets no cleanup, since it
    // stays on the stack to be returned to.
    EXPECT_EQ(log, (Log{"a:exitStart", "a:exit", "b:enter", "b:finished"}));

    // A pop cleans the leaving scene and enters the covered one again.
    log.clear();
    director->popScene();
    director->setNextScene();
    EXPECT_EQ(director->getRunningScene(), a);
    // The popped scene is cleaned up before the covered one enters.
    EXPECT_EQ(log, (Log{"b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:finished"}));

    // The reset ends and cleans the running scene.
    log.clear();
    director->reset();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // The reset goes straight to the exit: unlike a switch, it logs no exitStart.
    EXPECT_EQ(log, (Log{"a:exit", "a:cleanup"}));
}

TEST_F(NodeTest, PerFrameUpdatesFollowTheRunningStateAndStopAtCleanup) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* root = LoggingNode::create("root", &log);
    Node* child = LoggingNode::create("child", &log);
    root->addChild(child);
    root->scheduleUpdate();
    child->scheduleUpdate();
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());  // scheduled paused: not running

    root->onEnter();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (Log{"root:update", "child:update"}));

    // Exit pauses, enter resumes.
    root->onExit();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
    root->onEnter();
    // The child has just entered again with the root, so its silence in the next step comes from
    // being unscheduled and not from a pause.
    child->unscheduleUpdate();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, Log{"root:update"});

    // Cleanup stops the whole subtree.
    child->scheduleUpdate();
    root->onExit();
    root->cleanup();
    // Entering resumes whatever was merely paused, so an empty log after this shows that the
    // cleanup removed both updates.
    root->onEnter();
    log.clear();
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
    root->onExit();
}
