#pragma once

#include "ember/core/Ref.h"

namespace ember {

class Action;
class Node;

// Keeps, for every node that has actions, the list of its running actions and advances them once
// per frame. These are the operations the node tree calls; the stepping manager implements them.
class ActionManager : public Ref {
public:
    ~ActionManager() override = default;

    // The target's entry, when it is new, starts with the given paused flag; an existing entry keeps
    // its own. The action is started on the target.
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAllActionsFromTarget(Node* target) = 0;
    // Looks the action up under its first target.
    virtual void removeAction(Action* action) = 0;
    // The first action of the target with the tag.
    virtual void removeActionByTag(int tag, Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual void pauseTarget(Node* target) = 0;
    virtual void resumeTarget(Node* target) = 0;
    // The per-frame step.
    virtual void update(float dt) = 0;

protected:
    ActionManager() = default;
};

}  // namespace ember
