#include "ember/scene/ActionManager.h"

#include <uthash.h>

#include <cstdlib>
#include <utility>

#include "ember/core/Log.h"
#include "ember/core/RefArray.h"
#include "ember/scene/Action.h"
#include "ember/scene/Node.h"

namespace ember {

// One per target node. Allocated zero-filled.
struct ActionTargetEntry {
    RefArray* actions;
    Node* target;
    int64_t actionIndex;
    Action* currentAction;
    // The current action was removed during its own step; the entry holds one reference to it until
    // the step is over.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr int64_t kActionsPerTarget = 4;

}  // namespace

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Each removal may take further entries with it, so always the first that is left.
    while (_targets) removeAllActionsFromTarget(_targets->target);
}

ActionTargetEntry* ActionManager::findEntry(const Node* target) const {
    ActionTargetEntry* entry = nullptr;
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

void ActionManager::releaseTarget(Node* target) {
    if (_walking) {
        _releasesAfterWalk.push_back(target);
    } else {
        target->release();
    }
}

void ActionManager::deleteEntry(ActionTargetEntry* entry) {
    RefArray* actions = entry->actions;
    Node* target = entry->target;
    HASH_DEL(_targets, entry);
    std::free(entry);
    // Releasing runs destructors, which may come back here: the entry is gone by then.
    RefArray::destroy(actions);
    releaseTarget(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction: refused, %s is missing", action ? "the target" : "the action");
        return;
    }
    if (isRunning(action)) {
        // Started again on the node it runs on, it would step twice a frame; on another node, it
        // would leave the first node's entry (and the node) behind for good.
        log("ActionManager::addAction: refused, the action runs on %s already",
            action->getFirstTarget() == target ? "this node" : "another node");
        return;
    }
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = static_cast<ActionTargetEntry*>(std::calloc(1, sizeof(ActionTargetEntry)));
        RefArray* actions = entry ? RefArray::create(kActionsPerTarget) : nullptr;
        if (!actions) {
            std::free(entry);
            log("ActionManager::addAction: out of memory");
            return;
        }
        entry->actions = actions;
        entry->paused = paused;
        target->retain();
        entry->target = target;
        HASH_ADD_PTR(_targets, target, entry);
    }
    if (!RefArray::appendWithResize(entry->actions, action)) {
        log("ActionManager::addAction: out of memory");
        if (entry->actions->count == 0 && entry != _currentTarget) deleteEntry(entry);
        return;
    }
    action->startWithTarget(target);
}

bool ActionManager::isRunning(const Action* action) const {
    // An action the manager holds is filed under its first target.
    const ActionTargetEntry* entry = findEntry(action->getFirstTarget());
    return entry && RefArray::contains(entry->actions, action);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) return;
    if (RefArray::contains(entry->actions, entry->currentAction) && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry == _currentTarget) {
        RefArray::removeAll(entry->actions);
        _currentTargetSalvaged = true;
    } else {
        deleteEntry(entry);
    }
}

void ActionManager::removeActionAtIndex(int64_t index, ActionTargetEntry* entry) {
    auto* action = static_cast<Action*>(entry->actions->items[index]);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        action->retain();
        entry->currentActionSalvaged = true;
    }
    RefArray::removeAt(entry->actions, index, false);
    // The stepping loop must not skip the action that moved into the freed place.
    if (entry->actionIndex >= index) entry->actionIndex--;
    if (entry->actions->count == 0) {
        if (entry == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            deleteEntry(entry);
        }
    }
    // Last: the release may run destructors that change the table.
    if (action) action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    ActionTargetEntry* entry = findEntry(action->getFirstTarget());
    if (!entry) return;
    const int64_t index = RefArray::indexOf(entry->actions, action);
    if (index != -1) removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) return;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action->getTag() == tag && action->getFirstTarget() == target) {
            removeActionAtIndex(i, entry);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    ActionTargetEntry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->items[i]);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

void ActionManager::pauseTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (ActionTargetEntry* entry = findEntry(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    if (_walking) {
        // The walk's bookkeeping (current entry, action index) belongs to the outer update.
        log("ActionManager::update: refused while the actions are being stepped");
        return;
    }
    _walking = true;
    for (ActionTargetEntry* entry = _targets; entry;) {
        _currentTarget = entry;
        _currentTargetSalvaged = false;
        if (!entry->paused) {
            // The count is read again every pass: actions come and go while they step.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                entry->currentAction = static_cast<Action*>(entry->actions->items[entry->actionIndex]);
                if (!entry->currentAction) continue;
                entry->currentActionSalvaged = false;
                entry->currentAction->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: the reference the removal kept goes now.
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    entry->currentAction->stop();
                    Action* action = entry->currentAction;
                    // Cleared first, so that the removal does not salvage it.
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }
        // Read after the stepping, so that entries added meanwhile are stepped in this frame. No
        // code of others runs between here and the next pass: the entry's deletion defers the
        // release of its target.
        ActionTargetEntry* next = static_cast<ActionTargetEntry*>(entry->hh.next);
        if (_currentTargetSalvaged && entry->actions->count == 0) deleteEntry(entry);
        entry = next;
    }
    _currentTarget = nullptr;
    _walking = false;
    // Released outside the walk: whatever the releases remove now goes at once.
    std::vector<Node*> releases;
    releases.swap(_releasesAfterWalk);
    for (Node* target : releases) target->release();
}

}  // namespace ember
