#pragma once

#include <vector>

#include "ember/core/Ref.h"

namespace ember {

class Action;
class Node;
struct ActionTargetEntry;

// Keeps, for every node that has actions, the list of its running actions (in the order they were
// added) and advances them once per frame; the director schedules the update before every other
// per-frame update. Actions may remove themselves, other actions or whole targets, and add actions,
// while they are being stepped: a removed action lives until its step returns, the entry being
// stepped is deleted only once its stepping is over, and the references to targets whose entries go
// during the update are dropped when the update ends. Main thread only.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // The target's entry, when it is new, starts with the given paused flag and holds the target; an
    // existing entry keeps its own flag. The action is retained and started on the target. An action
    // that runs already (on any node) is refused until it has ended or been stopped.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActionsFromTarget(Node* target);
    // Looks the action up under its first target.
    virtual void removeAction(Action* action);
    // The first action of the target with the tag (and the target as its first target).
    virtual void removeActionByTag(int tag, Node* target);
    // The first action of the target with the tag, or null.
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // The per-frame step of every action of every target that is not paused.
    virtual void update(float dt);

private:
    ActionTargetEntry* findEntry(const Node* target) const;
    bool isRunning(const Action* action) const;
    void removeActionAtIndex(int64_t index, ActionTargetEntry* entry);
    void deleteEntry(ActionTargetEntry* entry);
    void releaseTarget(Node* target);

    ActionTargetEntry* _targets = nullptr;
    ActionTargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    // While the update walks the table, targets whose entries went are released only once the walk is
    // over: a release can destroy nodes whose clean-up removes other entries, the next one among them.
    bool _walking = false;
    std::vector<Node*> _releasesAfterWalk;
};

}  // namespace ember
