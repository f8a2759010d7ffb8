/*
 * Checks how a component container owns, names, updates and lets go of its components, first on
 * its own and then through a node. A logging component writes each call it receives into a list,
 * which the tests compare with the expected calls. Reference counts matter throughout: a new
 * component belongs to the autorelease pool, the container adds its own reference, and clearing
 * the pool leaves the container's as the last one. A removal then destroys the component at once,
 * and the log shows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Component.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/scene/ComponentContainer.h"
#include "ember/scene/Node.h"

using namespace ember;

namespace {

// Logs every call as "name:what" and can run an extra step from its update.
class LoggingComponent : public Component {
public:
    // Returns a component whose single reference belongs to the current autorelease pool. The log
    // is only pointed to and must outlive the component, whose destructor still writes to it.
    static LoggingComponent* create(const std::string& name, std::vector<std::string>* log) {
        auto* component = new (std::nothrow) LoggingComponent(log);
        if (component) {
            component->setName(name);
            component->autorelease();
        }
        return component;
    }

    void setOwner(Node* owner) override {
        // Logged before the base class stores the owner; the entry tells a real owner from the
        // null one passed on removal.
        _log->push_back(getName() + (owner ? ":owner" : ":owner null"));
        Component::setOwner(owner);
    }
    void update(float delta) override {
        // Whole milliseconds, cut off and not rounded: 0.25 gives "update 250".
        _log->push_back(getName() + ":update " + std::to_string(static_cast<int>(delta * 1000)));
        if (onUpdate) onUpdate();
    }
    void onEnter() override { _log->push_back(getName() + ":enter"); }
    void onExit() override { _log->push_back(getName() + ":exit"); }
    void onAdd() override { _log->push_back(getName() + ":add"); }
    void onRemove() override {
        // Records whether the owner is still set, which shows that removal calls this before it
        // clears the owner.
        _log->push_back(getName() + (getOwner() ? ":remove with owner" : ":remove without owner"));
    }
    ~LoggingComponent() override { _log->push_back(getName() + ":destroyed"); }

    std::function<void()> onUpdate;

private:
    explicit LoggingComponent(std::vector<std::string>* log) : _log(log) {}
    std::vector<std::string>* _log;
};

class ComponentContainerTest : public testing::Test {
protected:
    void SetUp() override {
        node = Node::create();
        // Keeps the node alive through tests that clear the pool half way; TearDown gives this
        // reference back.
        node->retain();
    }
    void TearDown() override {
        node->release();
        // Destroys what the pool still holds while the log member exists, as the component
        // destructors write to it.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    Node* node = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(ComponentContainerTest, AddStoresRetainsAndTellsTheComponent) {
    // A container apart from the node's own; the node serves only as the owner handed to the
    // components.
    ComponentContainer container(node);
    auto* component = LoggingComponent::create("physics", &log);
    EXPECT_TRUE(container.add(component));
    EXPECT_EQ(component->getOwner(), node);
    // One reference from the autorelease pool and one from the container.
    EXPECT_EQ(component->getReferenceCount(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"physics:owner", "physics:add"}));
    container.removeAll();
}

TEST_F(ComponentContainerTest, ASecondComponentOfTheSameNameIsRefused) {
    ComponentContainer container(node);
    auto* first = LoggingComponent::create("ai", &log);
    auto* second = LoggingComponent::create("ai", &log);
    ASSERT_TRUE(container.add(first));
    log.clear();
    EXPECT_FALSE(container.add(second));
    // The refusal comes before any call to the component: neither an owner nor an add is logged.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Only the pool's reference, so the refused component goes when the pool is cleared.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(second->getOwner(), nullptr);
    container.removeAll();
}

TEST_F(ComponentContainerTest, RemoveCallsOnRemoveBeforeClearingTheOwnerAndReleasesOnce) {
    struct Case {
        const char* name;
        bool byPointer;
    };
    for (const Case& c : {Case{"by name", false}, Case{"by pointer", true}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        ComponentContainer container(node);
        LoggingComponent* component = LoggingComponent::create("sound", &log);
        container.add(component);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the container holds the last one
        log.clear();
        const bool removed = c.byPointer ? container.remove(component) : container.remove("sound");
        EXPECT_TRUE(removed);
        // The exact order matters: the component hears of its removal while it still has an owner,
        // and is destroyed last.
        EXPECT_EQ(log, (std::vector<std::string>{"sound:remove with owner", "sound:owner null",
                                                 "sound:destroyed"}));
        // By name in both cases, because the component is gone and its pointer must not be used
        // again.
        EXPECT_FALSE(container.remove("sound"));
        EXPECT_TRUE(container.isEmpty());
    }
}

TEST_F(ComponentContainerTest, RemoveAllOnAnEmptyContainerDoesNothing) {
    ComponentContainer container(node);
    container.removeAll();
    EXPECT_TRUE(container.isEmpty());
    EXPECT_FALSE(container.remove("anything"));
    // The cast picks the pointer form explicitly, as there is also one that takes a name.
    EXPECT_FALSE(container.remove(static_cast<Component*>(nullptr)));
}

TEST_F(ComponentContainerTest, RemoveAllTellsEveryComponentAndEmpties) {
    ComponentContainer container(node);
    container.add(LoggingComponent::create("a", &log));
    container.add(LoggingComponent::create("b", &log));
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    container.removeAll();
    EXPECT_TRUE(container.isEmpty());
    // Sorting keeps the test free of the order in which the container walks its components. The
    // order of calls within one component is checked in the removal test above.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a:destroyed", "a:owner null", "a:remove with owner",
                                             "b:destroyed", "b:owner null", "b:remove with owner"}));
}

TEST_F(ComponentContainerTest, VisitUpdatesEveryComponentWithTheTimeStep) {
    ComponentContainer container(node);
    container.add(LoggingComponent::create("a", &log));
    container.add(LoggingComponent::create("b", &log));
    log.clear();
    container.visit(0.016f);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a:update 16", "b:update 16"}));
    log.clear();
    container.onEnter();
    container.onExit();
    // An enter and an exit for each of the two components.
    EXPECT_EQ(log.size(), 4u);
    container.removeAll();
}

TEST_F(ComponentContainerTest, AComponentMayRemoveComponentsDuringTheVisit) {
    ComponentContainer container(node);
    auto* a = LoggingComponent::create("a", &log);
    auto* b = LoggingComponent::create("b", &log);
    container.add(a);
    container.add(b);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Whichever runs first removes both; the other is not updated after its removal.
    a->onUpdate = [&] {
        container.remove("a");
        container.remove("b");
    };
    b->onUpdate = a->onUpdate;
    log.clear();
    container.visit(0.5f);
    EXPECT_TRUE(container.isEmpty());
    // Counts updates only, since the removals log entries too, and leaves open which of the two
    // ran.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.find("update") != s.npos; }),
              1);
}

TEST_F(ComponentContainerTest, NodeFormsReportAMissingContainer) {
    // The node has no components yet; both forms of removal report false and removing all is a
    // quiet no-op.
    EXPECT_FALSE(node->removeComponent("x"));
    EXPECT_FALSE(node->removeComponent(static_cast<Component*>(nullptr)));
    node->removeAllComponents();

    auto* component = LoggingComponent::create("x", &log);
    EXPECT_TRUE(node->addComponent(component));
    EXPECT_FALSE(node->addComponent(LoggingComponent::create("x", &log)));
    log.clear();
    // Called directly, without a scheduler, so the components are updated even though the node
    // never entered a scene.
    node->update(0.25f);
    EXPECT_EQ(log, std::vector<std::string>{"x:update 250"});
    EXPECT_TRUE(node->removeComponent(component));
    EXPECT_FALSE(node->removeComponent("x"));
}

TEST_F(ComponentContainerTest, ComponentsEnterAndExitWithTheirNodeAndLeaveWhenItIsDestroyed) {
    Node* owner = Node::create();
    owner->retain();
    owner->addComponent(LoggingComponent::create("c", &log));
    // The retained reference is now the node's only one, so the release below destroys it on the
    // spot.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    owner->onEnter();
    owner->onExit();
    EXPECT_EQ(log, (std::vector<std::string>{"c:enter", "c:exit"}));
    log.clear();
    owner->release();
    // The same order as an explicit removal: even while the node is being destroyed, the component
    // still sees its owner in onRemove.
    EXPECT_EQ(log, (std::vector<std::string>{"c:remove with owner", "c:owner null", "c:destroyed"}));
}

TEST_F(ComponentContainerTest, ComponentsAreUpdatedThroughTheNodesPerFrameUpdate) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ASSERT_NE(scheduler, nullptr);
    // Adding a component is enough to schedule the node's update; the test has not asked for it
    // itself.
    node->addComponent(LoggingComponent::create("c", &log));
    log.clear();
    scheduler->update(0.5f);
    EXPECT_TRUE(log.empty());  // paused while the node is not running

    node->onEnter();
    // Drops the enter entry, so that only the update is compared.
    log.clear();
    scheduler->update(0.5f);
    EXPECT_EQ(log, std::vector<std::string>{"c:update 500"});

    // A refused duplicate keeps the update scheduled.
    EXPECT_FALSE(node->addComponent(LoggingComponent::create("c", &log)));
    log.clear();
    scheduler->update(0.25f);
    // Exactly one entry: the refusal neither stopped the update nor added a second one.
    EXPECT_EQ(log, std::vector<std::string>{"c:update 250"});

    // Removing every component stops the update; removing from an empty container changes nothing.
    node->removeAllComponents();
    node->scheduleUpdate();
    node->removeAllComponents();
    log.clear();
    node->addComponent(LoggingComponent::create("d", &log));
    node->removeComponent("d");
    node->removeAllComponents();
    scheduler->update(0.25f);
    // The pool still holds the removed component, so a stray update would be logged. Other entries
    // for it are expected, which is why only updates are counted.
    EXPECT_EQ(std::count(log.begin(), log.end(), "d:update 250"), 0);
    // The scheduler belongs to the director and outlives this test, so the node leaves and cleans
    // up before TearDown releases it.
    node->onExit();
    node->cleanup();
}
