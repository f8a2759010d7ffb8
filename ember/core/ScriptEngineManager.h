#pragma once

#include <cstdint>

#include "ember/core/ScriptEngineProtocol.h"

namespace ember {

// Holds the optional script engine and relays node and action events to it. Without an engine every
// relay does nothing and reports the event as not handled.
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    // Deletes the registered engine, if any, then the manager.
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Takes ownership; a previously registered engine is deleted.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    // For engines of script type 2: a call that came from the script side clears that mark and is
    // not sent back.
    static bool sendNodeEventToScript(Node* node, int32_t action);
    // As above, but the from-script mark stays set.
    static bool sendNodeEventToScriptExtended(Node* node, int32_t action);
    // For engines of script type 1: no from-script check.
    static bool sendNodeEventToScriptUnchecked(Node* node, int32_t action);
    static bool sendActionEventToScript(Action* action, int32_t actionEvent, void* param);

    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace ember
