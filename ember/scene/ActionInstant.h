#pragma once

#include <functional>

#include "ember/scene/FiniteTimeAction.h"

namespace ember {

// An action that completes in its first step: the step applies the end state at once, whatever the
// time step.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return true; }
    void step(float dt) override;

protected:
    ActionInstant() = default;
};

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

// Flips the target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();

    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float t) override;

protected:
    ToggleVisibility() = default;
};

// Takes the target out of its parent, cleaning it up (its actions and timers stopped) when asked.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float t) override;

    bool isCleanup() const { return _cleanup; }

protected:
    explicit RemoveSelf(bool cleanup) : _cleanup(cleanup) {}

    bool _cleanup;
};

// A member function without arguments, of the selector target's class. Pass it as
// static_cast<SEL_CallFunc>(&Class::member).
using SEL_CallFunc = void (Ref::*)();
// A member function taking the action's target node. Pass it as
// static_cast<SEL_CallFuncN>(&Class::member).
using SEL_CallFuncN = void (Ref::*)(Node*);

// Calls a function once: a member function of a retained selector target or a function object.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    static CallFunc* create(Ref* selectorTarget, SEL_CallFunc selector);

    ~CallFunc() override;

    CallFunc* clone() const override;
    // An equal copy: calling again undoes nothing.
    CallFunc* reverse() const override;
    void update(float t) override;
    virtual void execute();

    // Retains the new selector target and releases the old one.
    bool initWithTarget(Ref* selectorTarget);
    Ref* getSelectorTarget() const { return _selectorTarget; }

protected:
    CallFunc() = default;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _selector = nullptr;
    std::function<void()> _function;
};

// Calls a function once with the action's target node.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    static CallFuncN* create(Ref* selectorTarget, SEL_CallFuncN selector);

    CallFuncN* clone() const override;
    CallFuncN* reverse() const override { return clone(); }
    void execute() override;

protected:
    CallFuncN() = default;

    SEL_CallFuncN _nodeSelector = nullptr;
    std::function<void(Node*)> _nodeFunction;
};

}  // namespace ember
