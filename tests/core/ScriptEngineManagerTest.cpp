/*
 * Checks how a process-wide manager owns a script engine and relays node events, action events and
 * object removals to it. Each test registers a fake engine that writes what it receives into a
 * record held outside the engine, then calls the manager's static send functions or releases a
 * ref-counted object and inspects that record. The manager deletes its engine on replacement and
 * on its own destruction, so the record is what remains to be read afterwards. Teardown destroys
 * the manager, which gives the next test one without an engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ember/core/ScriptEngineManager.h"
#include "tests/core/RefProbe.h"

using ember::ScriptEngineManager;
using ember::ScriptEngineProtocol;
using ember::ScriptEvent;
using ember::ScriptEventType;
using ember::test::Probe;

namespace {

struct EngineRecord {
    std::vector<ScriptEventType> eventTypes;
    std::vector<ember::NodeScriptData> nodeEvents;
    std::vector<ember::ActionScriptData> actionEvents;
    std::vector<ember::Ref*> removedObjects;
    bool destroyed = false;
};

class FakeEngine : public ScriptEngineProtocol {
public:
    FakeEngine(EngineRecord* record, int32_t type, int32_t answer)
        : _record(record), _type(type), _answer(answer) {}
    // Deletion is observed through the record because the engine itself can no longer be asked.
    ~FakeEngine() override { _record->destroyed = true; }

    int32_t getScriptType() override { return _type; }
    void removeScriptObjectByObject(ember::Ref* object) override {
        _record->removedObjects.push_back(object);
    }
    // The event type decides which struct `data` is cast to. The struct is stored by value, so
    // checks after the send do not depend on how long the sender keeps it; pointers inside it,
    // such as `param`, are copied as addresses only.
    int32_t sendEvent(ScriptEvent* event) override {
        _record->eventTypes.push_back(event->type);
        if (event->type == ScriptEventType::kNodeEvent) {
            _record->nodeEvents.push_back(*static_cast<ember::NodeScriptData*>(event->data));
        } else if (event->type == ScriptEventType::kActionEvent) {
            _record->actionEvents.push_back(*static_cast<ember::ActionScriptData*>(event->data));
        }
        // The senders turn this into their bool result: 1 is reported as true, 0 as false.
        return _answer;
    }
    void setCalledFromScript(bool called) override { _calledFromScript = called; }
    bool isCalledFromScript() override { return _calledFromScript; }

private:
    EngineRecord* _record;
    int32_t _type;
    int32_t _answer;
    bool _calledFromScript = false;
};

// Stand-ins, never dereferenced.
int nodeStorage;
int actionStorage;
// The address of a real int gives a distinct, non-null pointer that can be compared for identity
// without building a node.
ember::Node* const kNode = reinterpret_cast<ember::Node*>(&nodeStorage);
ember::Action* const kAction = reinterpret_cast<ember::Action*>(&actionStorage);

class ScriptEngineManagerTest : public testing::Test {
protected:
    // The manager takes ownership, so the returned pointer is good only until the next engine is
    // registered or the manager is destroyed.
    FakeEngine* registerEngine(int32_t type, int32_t answer = 1) {
        auto* engine = new FakeEngine(&record, type, answer);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // Runs even after a failed ASSERT, and before the fixture's members are destroyed, so the
    // engine's destructor can still write to `record`.
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    EngineRecord record;
};

}  // namespace

TEST_F(ScriptEngineManagerTest, WithoutAnEngineNothingIsRelayed) {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(kNode, 0));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptExtended(kNode, 0));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptUnchecked(kNode, 0));
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(kAction, 0, nullptr));
}

TEST_F(ScriptEngineManagerTest, DestroyingTheManagerWithoutAnEngineAllowsANewOne) {
    ScriptEngineManager::getInstance();
    ScriptEngineManager::destroyInstance();
    ScriptEngineManager* again = ScriptEngineManager::getInstance();
    // Only non-null is required, since the allocator may reuse the old manager's address.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, DestroyingTheManagerDeletesItsEngine) {
    registerEngine(ember::kScriptTypeChecked);
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(ScriptEngineManagerTest, ReplacingTheEngineDeletesTheOldOne) {
    FakeEngine* engine = registerEngine(ember::kScriptTypeChecked);
    // Setting the engine that is already registered must not delete it, or the manager would keep
    // a dangling pointer.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    EXPECT_FALSE(record.destroyed);
    EngineRecord other;
    ScriptEngineManager::getInstance()->setScriptEngine(new FakeEngine(&other, 1, 0));
    EXPECT_TRUE(record.destroyed);
}

TEST_F(ScriptEngineManagerTest, NodeEventsCarryTheNodeAndActionAndReportTheAnswer) {
    registerEngine(ember::kScriptTypeChecked, 1);
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(kNode, 3));
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScriptExtended(kNode, 4));
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScriptUnchecked(kNode, 1));
    // Must be an ASSERT, because the indexing below needs three entries.
    ASSERT_EQ(record.nodeEvents.size(), 3u);
    for (const auto& event : record.nodeEvents) EXPECT_EQ(event.node, kNode);
    EXPECT_EQ(record.nodeEvents[0].action, 3);
    EXPECT_EQ(record.nodeEvents[1].action, 4);
    EXPECT_EQ(record.nodeEvents[2].action, 1);

    // Same record, new engine: the answer 0 must now come back as false.
    registerEngine(ember::kScriptTypeChecked, 0);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptUnchecked(kNode, 0));
}

TEST_F(ScriptEngineManagerTest, FromScriptCallsAreNotSentBack) {
    struct Case {
        bool (*send)(ember::Node*, int32_t);
        // Expected both as the return value and as whether the engine saw the event.
        bool sentWhileMarked;
        bool markAfterwards;
    };
    // With the mark set, the plain sender drops the event and clears the mark, the extended one
    // drops it and leaves the mark, and the unchecked one sends it and leaves the mark.
    const Case cases[] = {
        {ScriptEngineManager::sendNodeEventToScript, false, false},
        {ScriptEngineManager::sendNodeEventToScriptExtended, false, true},
        {ScriptEngineManager::sendNodeEventToScriptUnchecked, true, true},
    };
    for (const Case& c : cases) {
        record = EngineRecord();
        // A new engine starts unmarked, and its answer of 1 means a false result can only come
        // from the event being held back.
        FakeEngine* engine = registerEngine(ember::kScriptTypeChecked, 1);
        engine->setCalledFromScript(true);
        EXPECT_EQ(c.send(kNode, 0), c.sentWhileMarked);
        EXPECT_EQ(record.nodeEvents.size(), c.sentWhileMarked ? 1u : 0u);
        EXPECT_EQ(engine->isCalledFromScript(), c.markAfterwards);
    }
}

TEST_F(ScriptEngineManagerTest, ActionEventsCarryTheActionEventAndParameter) {
    registerEngine(ember::kScriptTypeChecked, 1);
    float progress = 0.5f;
    EXPECT_TRUE(ScriptEngineManager::sendActionEventToScript(kAction, 2, &progress));
    ASSERT_EQ(record.actionEvents.size(), 1u);
    EXPECT_EQ(record.eventTypes, std::vector<ScriptEventType>{ScriptEventType::kActionEvent});
    EXPECT_EQ(record.actionEvents[0].action, kAction);
    EXPECT_EQ(record.actionEvents[0].event, 2);
    // Compares addresses: the parameter is passed through as a pointer, not as the value 0.5.
    EXPECT_EQ(record.actionEvents[0].param, &progress);
}

TEST_F(ScriptEngineManagerTest, DestroyedObjectsAreRemovedFromTheScriptSideWhenTheyHaveACounterpart) {
    struct Case {
        int32_t engineType;
        int32_t handle;
        bool removed;
    };
    // For the direct type a handle of 0 means nothing to remove, while 5 leads to a removal. The
    // checked type is told in both cases, and the none type is not told for handle 0.
    const Case cases[] = {
        {ember::kScriptTypeDirect, 0, false}, {ember::kScriptTypeDirect, 5, true},
        {ember::kScriptTypeChecked, 0, true}, {ember::kScriptTypeChecked, 5, true},
        {ember::kScriptTypeNone, 0, false},
    };
    for (const Case& c : cases) {
        record = EngineRecord();
        registerEngine(c.engineType);
        auto* probe = new Probe;
        probe->setScriptHandle(c.handle);
        // Taken before the release destroys the probe; afterwards it serves only for comparison.
        ember::Ref* address = probe;
        probe->release();
        EXPECT_EQ(record.removedObjects,
                  c.removed ? std::vector<ember::Ref*>{address} : std::vector<ember::Ref*>{})
            << "engine type " << c.engineType << ", handle " << c.handle;
    }
}
