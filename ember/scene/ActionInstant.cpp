/*
 * Runs actions whose whole effect happens in one step. The step ignores the time passed, offers
 * progress 1 to a script engine and otherwise calls update, where each class changes its target or
 * calls a function. Clones and reverses are new autoreleased actions not yet bound to a target.
 * CallFunc's update goes through the virtual execute, so CallFuncN, which also passes the node,
 * replaces that method and inherits the handling of the retained selector target.
 */
#include "ember/scene/ActionInstant.h"

#include <new>

#include "ember/scene/Node.h"

namespace ember {

void ActionInstant::step(float) {
    // When the engine handles the event, the native update does not run at all.
    if (scriptHandlesUpdate(this, 1.0f)) return;
    update(1.0f);
}

// ---- Show, Hide, ToggleVisibility ----

Show* Show::create() {
    return autoreleaseNew(new (std::nothrow) Show());
}

Show* Show::clone() const {
    return Show::create();
}

// The reverse hides the node even if it was already visible before this action ran.
ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Show::update(float) {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() {
    return autoreleaseNew(new (std::nothrow) Hide());
}

Hide* Hide::clone() const {
    return Hide::create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() {
    return autoreleaseNew(new (std::nothrow) ToggleVisibility());
}

ToggleVisibility* ToggleVisibility::clone() const {
    return ToggleVisibility::create();
}

// A second flip restores the first state, so a toggle is its own reverse.
ToggleVisibility* ToggleVisibility::reverse() const {
    return ToggleVisibility::create();
}

void ToggleVisibility::update(float) {
    if (_target) _target->setVisible(!_target->isVisible());
}

// ---- RemoveSelf ----

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return autoreleaseNew(new (std::nothrow) RemoveSelf(cleanup));
}

RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(_cleanup);
}

// Removal is not undone: the reverse is an equal copy that removes the target again.
RemoveSelf* RemoveSelf::reverse() const {
    return RemoveSelf::create(_cleanup);
}

void RemoveSelf::update(float) {
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

// ---- CallFunc ----

CallFunc* CallFunc::create(const std::function<void()>& function) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (action) action->_function = function;
    return autoreleaseNew(action);
}

CallFunc* CallFunc::create(Ref* selectorTarget, SEL_CallFunc selector) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    // Retains the selector target, so it lives at least as long as this action. With a null target
    // the action is still created, but running it does nothing.
    action->initWithTarget(selectorTarget);
    action->_selector = selector;
    return autoreleaseNew(action);
}

CallFunc::~CallFunc() {
    if (_selectorTarget) _selectorTarget->release();
    _selectorTarget = nullptr;
}

bool CallFunc::initWithTarget(Ref* selectorTarget) {
    // Retaining first keeps the object alive when the same target is set again and this action
    // holds its last reference.
    if (selectorTarget) selectorTarget->retain();
    if (_selectorTarget) _selectorTarget->release();
    _selectorTarget = selectorTarget;
    return true;
}

CallFunc* CallFunc::clone() const {
    CallFunc* copy = new (std::nothrow) CallFunc();
    if (!copy) return nullptr;
    // The selector target decides what is copied. A selector without a target is left out, which
    // changes nothing: such an action does nothing when run, and neither does its copy.
    if (_selectorTarget) {
        copy->initWithTarget(_selectorTarget);
        copy->_selector = _selector;
    } else if (_function) {
        copy->_function = _function;
    }
    return autoreleaseNew(copy);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

void CallFunc::update(float) {
    execute();
}

void CallFunc::execute() {
    // A selector takes precedence, and without a target the call is dropped rather than passed on
    // to the function object.
    if (_selector) {
        if (_selectorTarget) (_selectorTarget->*_selector)();
    } else if (_function) {
        _function();
    }
}

// ---- CallFuncN ----

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    CallFuncN* action = new (std::nothrow) CallFuncN();
    if (action) action->_nodeFunction = function;
    return autoreleaseNew(action);
}

CallFuncN* CallFuncN::create(Ref* selectorTarget, SEL_CallFuncN selector) {
    CallFuncN* action = new (std::nothrow) CallFuncN();
    if (!action) return nullptr;
    action->initWithTarget(selectorTarget);
    // Kept apart from the inherited selector, which has another signature and stays null in
    // actions made here; CallFunc's own execute would find nothing to call.
    action->_nodeSelector = selector;
    return autoreleaseNew(action);
}

CallFuncN* CallFuncN::clone() const {
    CallFuncN* copy = new (std::nothrow) CallFuncN();
    if (!copy) return nullptr;
    if (_selectorTarget) {
        copy->initWithTarget(_selectorTarget);
        copy->_nodeSelector = _nodeSelector;
    } else if (_nodeFunction) {
        copy->_nodeFunction = _nodeFunction;
    }
    return autoreleaseNew(copy);
}

void CallFuncN::execute() {
    if (_nodeSelector) {
        // The node is passed without a test: if execute is called before the action has been
        // started, the function receives null.
        if (_selectorTarget) (_selectorTarget->*_nodeSelector)(_target);
    } else if (_nodeFunction) {
        _nodeFunction(_target);
    }
}

}  // namespace ember
