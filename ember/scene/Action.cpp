/*
 * Supplies the root behaviour of actions: binding to a target, and defaults that do nothing and
 * report done at once, for derived classes to override. Composite and wrapping actions can run an
 * inner action through updateInner, which offers the progress to a script engine of the checked
 * type and runs the native update when the engine does not handle it.
 */
#include "ember/scene/Action.h"

#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"

namespace ember {

namespace {

// The action event that carries an update's progress to a script engine.
constexpr int32_t kActionEventUpdate = 0;

}  // namespace

Action::Action() {
    // The script type is read once, here: an engine set later does not change how this action
    // behaves.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Action::~Action() = default;

std::string Action::getDescription() const {
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _firstTarget = _target = target;
}

void Action::stop() {
    _target = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

bool Action::scriptHandlesUpdate(Action* action, float t) const {
    if (_scriptType != kScriptTypeChecked) return false;
    return ScriptEngineManager::sendActionEventToScript(action, kActionEventUpdate, &t);
}

void Action::updateInner(Action* inner, float t) const {
    if (!scriptHandlesUpdate(inner, t)) inner->update(t);
}

}  // namespace ember
