#pragma once

#include <cstdint>
#include <vector>

namespace ember {

class Ref;
class Node;
class Action;
class Touch;

// What an engine's getScriptType reports; engine objects copy it at construction.
enum ScriptType : int32_t {
    kScriptTypeNone = 0,
    // Receives node events without the from-script check.
    kScriptTypeDirect = 1,
    // Receives node events after the from-script check, and action events.
    kScriptTypeChecked = 2,
};

enum class ScriptEventType : int32_t {
    kNodeEvent = 0,          // NodeScriptData
    kMenuItemEvent = 1,      // BasicScriptData: the menu item
    kUpdateEvent = 3,        // BasicScriptData: the node, and a pointer to the time step
    kTouchEvent = 4,         // TouchScriptData
    kTouchesEvent = 5,       // TouchesScriptData
    kKeyEvent = 6,           // KeyScriptData
    kAccelerationEvent = 7,  // BasicScriptData: the layer, and the acceleration
    kRestartEvent = 11,      // no data
    kActionEvent = 12,       // ActionScriptData
};

struct ScriptEvent {
    ScriptEventType type;
    void* data;
};

struct BasicScriptData {
    void* object;
    void* value;
};

// The node action of a node event.
enum NodeScriptEvent : int32_t {
    kNodeEnter = 0,
    kNodeExit = 1,
    kNodeEnterTransitionDidFinish = 2,
    kNodeExitTransitionDidStart = 3,
    kNodeCleanup = 4,
};

struct NodeScriptData {
    Node* node;
    int32_t action;
};

struct ActionScriptData {
    Action* action;
    int32_t event;
    void* param;
};

// Touch phases: 0 began, 1 moved, 2 ended, 3 cancelled.
struct TouchScriptData {
    int32_t phase;
    void* node;
    Touch* touch;
};

struct TouchesScriptData {
    int32_t phase;
    void* node;
    const std::vector<Touch*>* touches;
};

struct KeyScriptData {
    int32_t keyCode;
    void* node;
};

// A script engine that the script-engine manager relays node and action events to.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual int32_t getScriptType() = 0;
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    // Non-zero when the engine handled the event.
    virtual int32_t sendEvent(ScriptEvent* event) = 0;
    // Marks that the current call into the engine came from the script side.
    virtual void setCalledFromScript(bool called) = 0;
    virtual bool isCalledFromScript() = 0;
};

}  // namespace ember
