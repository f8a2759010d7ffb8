// A listener that changes the listeners and dispatches the same event again: the outer dispatch keeps
// the order it began with, each listener hears each dispatch at most once, a removed listener hears
// no more and an added one waits for the next dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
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

namespace ember::test {
namespace {

using Labels = std::vector<std::string>;

// Touches too: their walk goes through the cameras. One-by-one listeners claim nothing, so each hears
// every began.
enum class EventKind { CUSTOM, KEYBOARD, ACCELERATION, TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE };

constexpr const char kEventName[] = "again";

class NestedDispatchStage;

struct NestedCase {
    std::string name;
    // The nodes that listen, top first; every one is a child of the scene.
    std::vector<std::string> listening;
    // What T does on its first call before it dispatches the same event again.
    std::function<void(NestedDispatchStage&)> change;
    Labels first;  // heard in the dispatch in which T changes things, the nested one included
    Labels next;   // heard in the dispatch after it
};

struct NestedRow {
    const NestedCase* scenario;
    EventKind kind;
};

// Nodes T, M and B (top to bottom, local z 3, 2, 1) of a running scene; the listeners of one event
// kind on some of them, each recording its node's name.
class NestedDispatchStage : public DispatcherFixture, public testing::WithParamInterface<NestedRow> {
protected:
    void SetUp() override {
        DispatcherFixture::SetUp();
        kind = GetParam().kind;
        scene = runScene();
        int z = 3;
        for (const char* name : {"T", "M", "B"}) nodes[name] = addNode(scene, name, z--);
    }

    // A listener of this kind on the node that records its name and runs `then`, registered.
    EventListener* listen(Node* node, std::function<void()> then = nullptr) {
        const std::string name = node->getName();
        auto heardHere = [this, name, then] {
            heard.push_back(name);
            if (then) then();
        };
        EventListener* listener = nullptr;
        switch (kind) {
            case EventKind::CUSTOM:
                listener =
                    EventListenerCustom::create(kEventName, [heardHere](EventCustom*) { heardHere(); });
                break;
            case EventKind::KEYBOARD: {
                auto* keyboard = EventListenerKeyboard::create();
                keyboard->onKeyReleased = [heardHere](EventKeyboard::KeyCode, Event*) { heardHere(); };
                listener = keyboard;
                break;
            }
            case EventKind::ACCELERATION:
                listener =
                    EventListenerAcceleration::create([heardHere](Acceleration*, Event*) { heardHere(); });
                break;
            case EventKind::TOUCH_ONE_BY_ONE: {
                auto* oneByOne = EventListenerTouchOneByOne::create();
                oneByOne->onTouchBegan = [heardHere](Touch*, Event*) {
                    heardHere();
                    return false;
                };
                listener = oneByOne;
                break;
            }
            case EventKind::TOUCH_ALL_AT_ONCE: {
                auto* allAtOnce = EventListenerTouchAllAtOnce::create();
                allAtOnce->onTouchesBegan = [heardHere](const std::vector<Touch*>&, Event*) { heardHere(); };
                listener = allAtOnce;
                break;
            }
        }
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        listeners[node->getName()] = listener;
        return listener;
    }

    void dispatch() {
        switch (kind) {
            case EventKind::CUSTOM: {
                EventCustom event(kEventName);
                dispatcher->dispatchEvent(&event);
                break;
            }
            case EventKind::KEYBOARD: {
                EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, false);
                dispatcher->dispatchEvent(&event);
                break;
            }
            case EventKind::ACCELERATION: {
                EventAcceleration event(Acceleration(0, 0, -1, 1));
                dispatcher->dispatchEvent(&event);
                break;
            }
            case EventKind::TOUCH_ONE_BY_ONE:
            case EventKind::TOUCH_ALL_AT_ONCE: {
                EventTouch event;
                event.setEventCode(EventTouch::EventCode::BEGAN);
                event.setTouches({&touch});
                dispatcher->dispatchEvent(&event);
                break;
            }
        }
    }

    Labels heardIn() {
        heard.clear();
        dispatch();
        return heard;
    }

public:
    // The changes a listener makes before it dispatches again.
    void lower(const std::string& name) { nodes.at(name)->setLocalZOrder(0); }
    void remove(const std::string& name) { dispatcher->removeEventListener(listeners.at(name)); }
    void removeAndAddAgain(const std::string& name) {
        remove(name);
        dispatcher->addEventListenerWithSceneGraphPriority(listeners.at(name), nodes.at(name));
    }
    void listenOnTop(const std::string& name) { listen(nodes[name] = addNode(scene, name, 5)); }

protected:
    EventKind kind = EventKind::CUSTOM;
    Scene* scene = nullptr;
    std::map<std::string, Node*> nodes;
    std::map<std::string, EventListener*> listeners;
    Touch touch;
};

using NestedDispatchTest = NestedDispatchStage;

TEST_P(NestedDispatchTest, TheOuterDispatchKeepsItsOrderAndEachListenerHearsEachDispatchOnce) {
    const NestedCase& c = *GetParam().scenario;
    bool changed = false;
    for (const std::string& name : c.listening) {
        Node* node = nodes.at(name);
        if (name != "T") {
            listen(node);
            continue;
        }
        listen(node, [this, &c, &changed] {
            if (changed) return;
            changed = true;
            c.change(*this);
            dispatch();
        });
    }

    EXPECT_EQ(heardIn(), c.first);
    EXPECT_EQ(heardIn(), c.next);
}

std::vector<NestedCase> nestedCases() {
    return {
        {"LowersItsNodeAndDispatchesAgain",
         {"T", "B"},
         [](NestedDispatchStage& s) { s.lower("T"); },
         {"T", "B", "T", "B"},
         {"B", "T"}},
        {"LowersItsNodeBelowTwoAndDispatchesAgain",
         {"T", "M", "B"},
         [](NestedDispatchStage& s) { s.lower("T"); },
         {"T", "M", "B", "T", "M", "B"},
         {"M", "B", "T"}},
        {"RemovesItselfAndDispatchesAgain",
         {"T", "M", "B"},
         [](NestedDispatchStage& s) { s.remove("T"); },
         {"T", "M", "B", "M", "B"},
         {"M", "B"}},
        {"RemovesOneStillToComeAndDispatchesAgain",
         {"T", "M", "B"},
         [](NestedDispatchStage& s) { s.remove("M"); },
         {"T", "T", "B", "B"},
         {"T", "B"}},
        {"AddsAListenerOnTopAndDispatchesAgain",
         {"T", "M", "B"},
         [](NestedDispatchStage& s) { s.listenOnTop("N"); },
         {"T", "T", "M", "B", "M", "B"},
         {"N", "T", "M", "B"}},
        {"RemovesAndAddsAgainOneStillToComeAndDispatchesAgain",
         {"T", "M", "B"},
         [](NestedDispatchStage& s) { s.removeAndAddAgain("B"); },
         {"T", "T", "M", "M"},
         {"T", "M", "B"}},
    };
}

const std::vector<NestedCase>& allNestedCases() {
    static const std::vector<NestedCase> cases = nestedCases();
    return cases;
}

std::vector<NestedRow> nestedRows() {
    std::vector<NestedRow> rows;
    for (const NestedCase& scenario : allNestedCases()) {
        for (EventKind kind : {EventKind::CUSTOM, EventKind::KEYBOARD, EventKind::ACCELERATION,
                               EventKind::TOUCH_ONE_BY_ONE, EventKind::TOUCH_ALL_AT_ONCE})
            rows.push_back({&scenario, kind});
    }
    return rows;
}

std::string rowName(const NestedRow& row) {
    static const char* const kinds[] = {"Custom", "Keyboard", "Acceleration", "TouchOneByOne",
                                        "TouchAllAtOnce"};
    return std::string(kinds[static_cast<int>(row.kind)]) + row.scenario->name;
}

void PrintTo(const NestedRow& row, std::ostream* out) {
    *out << rowName(row);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NestedDispatchTest, testing::ValuesIn(nestedRows()),
                         [](const testing::TestParamInfo<NestedRow>& info) { return rowName(info.param); });

}  // namespace
}  // namespace ember::test
