/*
 * Relays node and action events to at most one script engine, which a lazily created singleton
 * owns. A relay finds the engine through registeredEngine, wraps its arguments in a data struct
 * and a ScriptEvent on the stack, and turns a non-zero answer from sendEvent into true. The node
 * relays differ only in how they treat the from-script mark. Nothing here takes a lock.
 */
#include "ember/core/ScriptEngineManager.h"

#include <new>

namespace ember {

namespace {

// Constant-initialised: safe to reach from any file's static initialisers.
ScriptEngineManager* singleton = nullptr;

ScriptEngineProtocol* registeredEngine() {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    return manager ? manager->getScriptEngine() : nullptr;
}

// The engine must not be null. The event and its data live in this stack frame, so their pointers
// hold only until sendEvent returns.
bool sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int32_t action) {
    NodeScriptData data{node, action};
    ScriptEvent event{ScriptEventType::kNodeEvent, &data};
    return engine->sendEvent(&event) != 0;
}

}  // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!singleton) singleton = new (std::nothrow) ScriptEngineManager();
    return singleton;
}

// The singleton stays set while the manager is deleted, so an engine destructor that calls
// getInstance gets the old manager and creates no second one.
void ScriptEngineManager::destroyInstance() {
    delete singleton;
    singleton = nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this test, registering the same engine again would delete it and then store the
    // dangling pointer.
    if (engine == _scriptEngine) return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* engine = _scriptEngine;
    // Cleared before the delete, so a relay called from the engine's destructor finds no engine.
    _scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendNodeEventToScript(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = registeredEngine();
    if (!engine) return false;
    if (engine->isCalledFromScript()) {
        // One mark holds back one event; the next goes through unless the mark is set again.
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToScriptExtended(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = registeredEngine();
    if (!engine || engine->isCalledFromScript()) return false;
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToScriptUnchecked(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = registeredEngine();
    return engine && sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendActionEventToScript(Action* action, int32_t actionEvent, void* param) {
    ScriptEngineProtocol* engine = registeredEngine();
    if (!engine) return false;
    ActionScriptData data{action, actionEvent, param};
    ScriptEvent event{ScriptEventType::kActionEvent, &data};
    return engine->sendEvent(&event) != 0;
}

}  // namespace ember
