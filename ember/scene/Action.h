#pragma once

#include <cstdint>
#include <string>

#include "ember/core/Clonable.h"
#include "ember/core/Ref.h"

namespace ember {

class Node;

// A timed change of one node. A node runs it through the action manager, which binds it to the node,
// steps it once per frame with the frame's time step and removes it once it reports that it is done.
// Composite actions drive their inner actions through the same operations.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    // "<Action | Tag = %d" with the tag.
    virtual std::string getDescription() const;
    // A new autoreleased copy; null from this root.
    Action* clone() const override;
    // A new autoreleased action that undoes this one; null when there is none.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Binds the action to the node, which becomes its first target too.
    virtual void startWithTarget(Node* target);
    // Unbinds the action; the first target stays.
    virtual void stop();
    // One frame's time step.
    virtual void step(float dt);
    // Applies the progress t, 0 at the start and 1 at the end.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action was started on; the action manager finds the action under it.
    Node* getFirstTarget() const { return _firstTarget; }
    void setFirstTarget(Node* target) { _firstTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    uint32_t getFlags() const { return _flags; }
    void setFlags(uint32_t flags) { _flags = flags; }

protected:
    Action();

    // Hands the progress of `action`'s update to a script engine that takes action events; true when
    // the engine handled it, so that the update itself is skipped.
    bool scriptHandlesUpdate(Action* action, float t) const;
    // The update of an inner action, through the script engine first when there is one.
    void updateInner(Action* inner, float t) const;

    Node* _firstTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    uint32_t _flags = 0;
    int32_t _scriptType = 0;
};

// The last step of the factories that need no initialiser: the new action, when allocated, goes to
// the current autorelease pool.
template <class T>
T* autoreleaseNew(T* action) {
    if (action) action->autorelease();
    return action;
}

}  // namespace ember
