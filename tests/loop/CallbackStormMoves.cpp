/*
 * Random edits to a live scene, run from inside the scene's own callbacks to see whether the
 * engine survives them. The table pairs a name with a method, and each method takes the Site of
 * the running callback, picks a target, notes what it does and then acts through the engine's
 * calls. A move returns false when it finds nothing to act on or a limit is reached. Targets are
 * mostly carried as serial numbers and looked up again, because a call into the engine can run
 * further callbacks that move or free nodes. Nodes about to leave a parent go through markMoved
 * first, and the lists _stranded, _offstage and _tickers carry work from one move to a later one.
 */
#include <algorithm>
#include <iterator>

#include "ember/core/Timer.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Menu.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "tests/loop/CallbackStorm.h"

namespace ember::test::storm {

// ---- moves ----

const std::vector<CallbackStorm::Move>& CallbackStorm::moves() {
    // Built on the first call and shared by all later ones, so the reference returned stays valid
    // for the rest of the run. The methods are stored as member pointers and need an instance to
    // be called on. A method without a row here cannot be reached through the table.
    static const std::vector<Move> table = {
        {"replace-self", 6, false, false, true, &CallbackStorm::replaceSelf},
        {"clear-self", 3, false, false, true, &CallbackStorm::clearSelf},
        {"replace-other", 3, false, false, false, &CallbackStorm::replaceOther},
        {"add-prop", 5, false, false, false, &CallbackStorm::addPropMove},
        {"remove-node", 4, false, true, false, &CallbackStorm::removeNodeMove},
        {"remove-self", 3, false, false, true, &CallbackStorm::removeSelfMove},
        {"remove-self-action", 3, false, false, true, &CallbackStorm::removeSelfActionMove},
        {"strand", 2, false, false, true, &CallbackStorm::strandMove},
        {"sweep", 2, false, false, false, &CallbackStorm::sweepMove},
        {"remove-offered", 4, false, true, false, &CallbackStorm::removeOfferedMove},
        {"remove-by-name", 2, false, true, false, &CallbackStorm::removeByNameMove},
        {"remove-all", 1, false, false, false, &CallbackStorm::removeAllMove},
        {"reparent", 3, false, true, false, &CallbackStorm::reparentMove},
        {"detach", 2, false, false, false, &CallbackStorm::detachMove},
        {"attach", 2, false, false, false, &CallbackStorm::attachMove},
        {"add-ancestor", 2, false, false, false, &CallbackStorm::addAncestorMove},
        {"reorder", 4, true, true, false, &CallbackStorm::reorderMove},
        {"global-z", 2, true, false, false, &CallbackStorm::globalZMove},
        {"enumerate", 4, false, false, false, &CallbackStorm::enumerateMove},
        {"add-listener", 4, true, false, false, &CallbackStorm::addListenerMove},
        {"remove-listener", 2, true, false, false, &CallbackStorm::removeListenerMove},
        {"remove-own-listener", 2, true, false, true, &CallbackStorm::removeOwnListenerMove},
        {"remove-node-listeners", 1, false, false, false, &CallbackStorm::removeNodeListenersMove},
        {"toggle-listener", 1, false, false, false, &CallbackStorm::toggleListenerMove},
        {"pause", 1, false, false, false, &CallbackStorm::pauseMove},
        {"dispatch-again", 4, true, false, false, &CallbackStorm::dispatchAgainMove},
        {"pass-on", 2, true, false, true, &CallbackStorm::passOnMove},
        {"dispatch-other", 3, false, true, false, &CallbackStorm::dispatchOtherMove},
        {"stop-propagation", 1, false, false, false, &CallbackStorm::stopMove},
        {"schedule-per-frame", 3, false, false, false, &CallbackStorm::schedulePerFrameMove},
        {"unschedule-per-frame", 2, false, false, false, &CallbackStorm::unschedulePerFrameMove},
        {"unschedule-self", 3, false, false, true, &CallbackStorm::unscheduleSelfMove},
        {"node-update", 2, false, false, false, &CallbackStorm::nodeUpdateMove},
        {"schedule-timer", 3, false, false, false, &CallbackStorm::scheduleTimerMove},
        {"unschedule-timer", 2, false, false, false, &CallbackStorm::unscheduleTimerMove},
        {"ticker", 1, false, false, false, &CallbackStorm::tickerMove},
        {"unschedule-all", 1, false, false, false, &CallbackStorm::unscheduleAllMove},
        {"run-action", 3, false, false, false, &CallbackStorm::runActionMove},
        {"stop-actions", 1, false, false, false, &CallbackStorm::stopActionsMove},
        {"activate", 2, false, false, false, &CallbackStorm::activateMove},
        {"button", 2, false, false, false, &CallbackStorm::buttonMove},
    };
    return table;
}

bool CallbackStorm::replaceSelf(Site& site) { return changeOwnCallback(site, false); }

bool CallbackStorm::clearSelf(Site& site) { return changeOwnCallback(site, true); }

// The running callback replaces or clears itself through its owner's setter.
bool CallbackStorm::changeOwnCallback(Site& site, bool clear) {
    // The hook tells which slot and owner the running callback belongs to, so without one there is
    // nothing to change. Per-frame and call hooks are turned away as well.
    if (!site.hook || site.hook->slot == Slot::PerFrame || site.hook->slot == Slot::Call) return false;
    // Slot and owner are copied out first, so that nothing below reads the hook after the callback
    // it describes has been replaced or cleared.
    const Slot slot = site.hook->slot;
    const uint64_t owner = site.hook->owner;
    if (!setCallback(slot, owner, clear)) return false;
    note(site, "%s its own %s callback of %llu", clear ? "cleared" : "replaced", slotName(slot),
         static_cast<unsigned long long>(owner));
    return true;
}

bool CallbackStorm::replaceOther(Site& site) {
    if (_installed.empty()) return false;
    // The key of an entry is the pair of slot number and owner. pick(n) gives a value from 0 to n
    // - 1, so with three entries the walk goes at most two steps and stops short of end(); the
    // empty check above keeps n from being zero.
    auto it = std::next(_installed.begin(), static_cast<long>(pick(_installed.size())));
    // Copied for the same reason as in changeOwnCallback: a change to _installed during
    // setCallback must not leave the note reading through a stale iterator.
    const Slot slot = static_cast<Slot>(it->first.first);
    const uint64_t owner = it->first.second;
    const bool clear = chance(30);
    if (!setCallback(slot, owner, clear)) return false;
    note(site, "%s the %s callback of %llu", clear ? "cleared" : "replaced", slotName(slot),
         static_cast<unsigned long long>(owner));
    return true;
}

bool CallbackStorm::addPropMove(Site& site) {
    if (count(Role::Prop) >= kMaxProps) return false;
    Node* parent = nodeOf(pickParent());
    if (!parent) return false;
    const char* name = kNames[pick(3)];
    // Noted before the node is added. If adding it runs callbacks that make moves of their own,
    // their notes then follow this one, and the log reads as cause before effect.
    note(site, "adds a \"%s\" under #%llu", name, static_cast<unsigned long long>(serialOf(parent)));
    addProp(parent, name, static_cast<int>(pick(5)) - 2);
    return true;
}

bool CallbackStorm::removeNodeMove(Site& site) {
    Node* node = nodeOf(pickProp(true));
    if (!node) return false;
    note(site, "removes #%llu", static_cast<unsigned long long>(serialOf(node)));
    // The mark has to come before the removal, which may give up the last reference to the node;
    // after that the pointer can no longer be used.
    markMoved(node);
    node->removeFromParent();
    return true;
}

bool CallbackStorm::removeSelfMove(Site& site) {
    Node* node = ownedNode(site.node);
    // The stage, the menu and the scene stay in place even when the running callback belongs to
    // them. A node without a parent has nothing to be removed from.
    if (!node || !node->getParent() || node == _stage || node == _menu || node == _scene) return false;
    note(site, "removes its own node #%llu", static_cast<unsigned long long>(site.node));
    markMoved(node);
    node->removeFromParent();
    return true;
}

// The node, its own most of the time, removes itself through an action, at once or after a delay.
bool CallbackStorm::removeSelfActionMove(Site& site) {
    // Onstage only: the action of a node offstage waits, and holds the node once its parent lets it go.
    uint64_t serial = site.node && chance(70) ? site.node : 0;
    // Serial 0 stands for no node. A lost draw, a callback without a node, a node that has gone
    // and one that is offstage all end up here, and an onstage prop or button is picked in its
    // place.
    if (!ownedNode(serial) || !onstage(ownedNode(serial))) {
        serial = pickNode([this](const Tracked& t) {
            return (t.role == Role::Prop || t.role == Role::Button) && onstage(t.node);
        });
    }
    Node* node = ownedNode(serial);
    if (!node || !node->getParent() || node == _stage || node == _menu || node == _scene) return false;
    const bool delayed = chance(50);
    note(site, "runs a removal of #%llu by an action%s", static_cast<unsigned long long>(serial),
         delayed ? " after a delay" : "");
    FiniteTimeAction* remove = RemoveSelf::create(true);
    // The delay is one to three times kFrameSeconds, so a pick of 2 waits three frames' worth. It
    // moves the removal away from the callback that asked for it and lets other moves reach the
    // node first.
    node->runAction(
        delayed ? Sequence::create(DelayTime::create(kFrameSeconds * static_cast<float>(1 + pick(3))), remove)
                : remove);
    return true;
}

// A game takes a node off and drops it while an action of its runs: the action holds the only reference
// left. Activating, switching, stopping or cleaning it up (sweep) lets it go.
bool CallbackStorm::strandMove(Site& site) {
    // Half the time the callback's own node is tried. If there is none, or it has gone, any
    // tracked prop or button will do, and the checks below decide whether that one can be
    // stranded.
    uint64_t serial = site.node && chance(50) ? site.node : 0;
    if (!ownedNode(serial))
        serial = pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; });
    Node* node = ownedNode(serial);
    // A leaf, or a button (whose one child is its label): the children of a stranded node would be let
    // go with their actions paused, and kept by them.
    const bool leaf = node && (node->getChildrenCount() == 0 || dynamic_cast<Button*>(node));
    if (!node || !node->getParent() || !leaf || node == _stage || node == _menu || node == _scene ||
        _stranded.size() >= kMaxStranded) {
        return false;
    }
    note(site, "strands #%llu: off without a clean-up, held by its long delay",
         static_cast<unsigned long long>(serial));
    // The action has to start before the removal, since its reference is what keeps the node alive
    // once the parent lets go. In the other order the node could be freed first.
    node->runAction(DelayTime::create(5));
    markMoved(node);
    // The false leaves the node's actions in place. With a clean-up the delay would be stopped and
    // its reference given back at once.
    node->removeFromParentAndCleanup(false);
    // Remembered by serial and not by pointer, because this list holds no reference: the node may
    // be gone by the time sweepMove looks it up.
    _stranded.push_back(serial);
    return true;
}

bool CallbackStorm::sweepMove(Site& site) {
    if (_stranded.empty()) return false;
    const size_t i = pick(_stranded.size());
    const uint64_t serial = _stranded[i];
    // The entry goes before the lookup, so the serial of a node that has been freed meanwhile is
    // dropped from the list too. The move then returns false, though the list is one shorter and
    // has room for another.
    _stranded.erase(_stranded.begin() + static_cast<long>(i));
    Node* node = nodeOf(serial);
    if (!node) return false;
    note(site, "cleans up the stranded #%llu", static_cast<unsigned long long>(serial));
    // If the stopped actions held the last reference, the node is freed by this call. It must not
    // be touched afterwards, which is why the note comes first.
    node->cleanup();
    return true;
}

bool CallbackStorm::removeOfferedMove(Site& site) {
    // Works only where the site has its walk flag set, and then takes out the very node named in
    // offered. Elsewhere the null pointer makes the move return false.
    Node* node = site.walk ? nodeOf(site.offered) : nullptr;
    if (!node || !node->getParent()) return false;
    note(site, "removes the offered #%llu", static_cast<unsigned long long>(site.offered));
    markMoved(node);
    node->removeFromParent();
    return true;
}

bool CallbackStorm::removeByNameMove(Site& site) {
    Node* parent = nodeOf(pickNode([](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && t.node->getChildrenCount() > 0;
    }));
    if (!parent) return false;
    const std::string name = kNames[pick(3)];
    note(site, "removes the first \"%s\" of #%llu", name.c_str(),
         static_cast<unsigned long long>(serialOf(parent)));
    // Each child of that name is marked, though one at most is removed, so the marks do not depend
    // on which of them the engine finds first. If no child has the name, nothing is marked and the
    // move still counts as done.
    for (Node* child : parent->getChildren()) {
        if (child->getName() == name) markMoved(child);
    }
    parent->removeChildByName(name, true);
    return true;
}

bool CallbackStorm::removeAllMove(Site& site) {
    Node* parent = nodeOf(pickNode([](const Tracked& t) {
        // Only props qualify here, while removeByNameMove may also pick the stage, so a single
        // move cannot empty the stage of its direct children.
        return t.role == Role::Prop && t.node->getChildrenCount() > 0;
    }));
    if (!parent) return false;
    note(site, "removes all children of #%llu", static_cast<unsigned long long>(serialOf(parent)));
    // The marks are made in a loop of their own, before the removal changes the list being walked.
    for (Node* child : parent->getChildren()) markMoved(child);
    parent->removeAllChildren();
    return true;
}

// Moves a prop under another node that is not in its subtree.
bool CallbackStorm::reparentMove(Site& site) {
    Node* node = nodeOf(pickProp(true));
    if (!node) return false;
    // The target may not be the node, its present parent or a node below it: the first and last
    // would close a cycle, and the second would change nothing. It is kept as a serial because the
    // removal below can run callbacks that free it.
    const uint64_t target = pickNode([&](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && t.node != node && t.node != node->getParent() &&
               !isAncestor(node, t.node);
    });
    if (!target) return false;
    note(site, "moves #%llu under #%llu", static_cast<unsigned long long>(serialOf(node)),
         static_cast<unsigned long long>(target));
    // The move keeps the node it moves, as a game that moves a node does.
    node->retain();
    markMoved(node);
    node->removeFromParentAndCleanup(false);
    // The exit callbacks may have moved either node, or taken the new parent off, meanwhile.
    Node* parent = ownedNode(target);
    // A null parent means the target has gone. A node that already has a parent was placed by a
    // callback in the meantime, and that placement is left alone.
    if (parent && !node->getParent() && !isAncestor(node, parent) && parent != node) {
        // The local z runs from -2 to 2.
        parent->addChild(node, static_cast<int>(pick(5)) - 2);
        markMoved(node);
    }
    // Dropped without a clean-up, its actions would keep it (and the action manager) alive for good.
    if (!node->getParent()) node->cleanup();
    // Gives back the reference taken before the removal. Without a parent or other holder the node
    // is freed here, so this has to be its last use.
    node->release();
    return true;
}

bool CallbackStorm::detachMove(Site& site) {
    // The limit keeps the number of held nodes bounded, as each entry of _offstage costs a
    // reference until attachMove gives it back.
    if (_offstage.size() >= kMaxOffstage) return false;
    Node* node = nodeOf(pickNode([this](const Tracked& t) {
        return t.role == Role::Prop && t.node->getParent() && onstage(t.node);
    }));
    if (!node) return false;
    note(site, "takes #%llu off the stage", static_cast<unsigned long long>(serialOf(node)));
    // This reference keeps the node alive once its parent has let go. It passes to the _offstage
    // entry, or is given back below if no entry is made.
    node->retain();
    markMoved(node);
    node->removeFromParentAndCleanup(false);
    // An exit callback may have put the node under a parent again. It is not offstage then, and
    // the parent holds it, so the extra reference can go.
    if (node->getParent()) {
        node->release();
    } else {
        _offstage.push_back(node);
    }
    return true;
}

bool CallbackStorm::attachMove(Site& site) {
    if (_offstage.empty()) return false;
    const size_t i = pick(_offstage.size());
    Node* root = _offstage[i];
    Node* parent = nodeOf(pickNode([this](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && onstage(t.node);
    }));
    // A root that has a parent again or sits above the chosen parent is passed over, as addChild
    // would break the tree's rule of one parent and no cycles. The entry stays in the list for a
    // later try.
    if (!parent || isAncestor(root, parent) || root->getParent()) return false;
    note(site, "puts #%llu back under #%llu", static_cast<unsigned long long>(serialOf(root)),
         static_cast<unsigned long long>(serialOf(parent)));
    markMoved(root);
    parent->addChild(root, static_cast<int>(pick(5)) - 2);
    // Its enter callbacks may have taken it off again.
    for (size_t j = 0; j < _offstage.size(); ++j) {
        // The entry is searched for by pointer and not erased at i, since callbacks run by
        // addChild may have added or erased entries and shifted the positions. The reference is
        // released only while a parent holds the node; otherwise the entry and its reference stay
        // as they were.
        if (_offstage[j] == root && root->getParent()) {
            _offstage.erase(_offstage.begin() + static_cast<long>(j));
            root->release();
            break;
        }
    }
    return true;
}

// Asks a node to take one of its ancestors (or itself) as a child: it must refuse.
bool CallbackStorm::addAncestorMove(Site& site) {
    // In six of ten cases only offstage props qualify. There is no second try with the others, so
    // the move returns false when none is offstage.
    const bool offstageFirst = chance(60);
    Node* node = nodeOf(pickNode([&](const Tracked& t) {
        return t.role == Role::Prop && t.node->getParent() && (!offstageFirst || !onstage(t.node));
    }));
    if (!node) return false;
    // The candidates start with the node itself and go up to, but not including, the scene. For a
    // prop inside another prop on the stage these are the prop, the outer prop, the stage and
    // whatever lies between the stage and the scene.
    std::vector<Node*> ancestors{node};
    for (Node* n = node->getParent(); n && n != _scene; n = n->getParent()) ancestors.push_back(n);
    Node* ancestor = ancestors[pick(ancestors.size())];
    note(site, "asks #%llu to take its ancestor #%llu as a child", static_cast<unsigned long long>(serialOf(node)),
         static_cast<unsigned long long>(serialOf(ancestor)));
    // A refusal leaves the ancestor's parent as it was, so comparing it before and after the call
    // is enough to tell whether the node was taken. This also works for an offstage root, whose
    // parent is null on both sides.
    Node* parentBefore = ancestor->getParent();
    node->addChild(ancestor);
    if (ancestor->getParent() != parentBefore) {
        fail("#" + std::to_string(serialOf(node)) + " took its ancestor #" + std::to_string(serialOf(ancestor)) +
             " as a child: the tree is a cycle");
        // Undoes the cycle after the failure is recorded, since a walk up the parents, like the
        // loop above, would not end in it.
        node->removeChild(ancestor, false);
    }
    return true;
}

// Half the time the node whose callback runs, else any prop or button.
uint64_t CallbackStorm::siteOrAnyNode(const Site& site) {
    const uint64_t serial = site.node && chance(50) ? site.node : 0;
    // A site's node that has gone falls through to the random pick. The result can still name no
    // node when nothing qualifies, so callers look it up and check for null.
    if (ownedNode(serial)) return serial;
    return pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; });
}

bool CallbackStorm::reorderMove(Site& site) {
    const uint64_t serial = siteOrAnyNode(site);
    Node* node = ownedNode(serial);
    if (!node) return false;
    // A pick of 0 gives -2 and a pick of 4 gives 2. With only five values siblings often share
    // one, which brings the order among equals into play.
    const int z = static_cast<int>(pick(5)) - 2;
    note(site, "puts #%llu at local z %d", static_cast<unsigned long long>(serial), z);
    // The same change is made by two routes. A node without a parent can only use its own setter;
    // one with a parent is reordered through the parent about three times in ten.
    if (chance(70) || !node->getParent()) {
        node->setLocalZOrder(z);
    } else {
        node->getParent()->reorderChild(node, z);
    }
    return true;
}

bool CallbackStorm::globalZMove(Site& site) {
    uint64_t serial = site.node && chance(50) ? site.node : 0;
    if (!ownedNode(serial)) serial = pickProp(false);
    Node* node = ownedNode(serial);
    if (!node) return false;
    // One of -1, 0 and 1, so many nodes meet at the same global z.
    const float z = static_cast<float>(pick(3)) - 1.0f;
    note(site, "puts #%llu at global z %.0f", static_cast<unsigned long long>(serial), z);
    node->setGlobalZOrder(z);
    return true;
}

bool CallbackStorm::enumerateMove(Site& site) {
    Node* origin = nodeOf(pickNode([](const Tracked& t) { return t.role != Role::Button; }));
    // A callback of a walk can start another walk, so the depth is limited here; at the limit the
    // move returns false.
    if (!origin || _walkDepth >= kMaxWalkDepth) return false;
    // Only the first two names are searched for, while addPropMove hands out three. Props with the
    // third name are there but never match. In the note a leading "//" marks a recursive walk.
    const std::string name = kNames[pick(2)];
    const bool recursive = chance(50);
    const bool splitting = chance(30);
    note(site, "walks #%llu for \"%s%s\"%s", static_cast<unsigned long long>(serialOf(origin)), recursive ? "//" : "",
         name.c_str(), splitting ? ", splitting each" : "");
    enumerate(origin, name, recursive, splitting);
    return true;
}

bool CallbackStorm::addListenerMove(Site& site) {
    if (liveProbes() >= kMaxListeners) return false;
    const Kind kind = randomKind();
    // Serial 0 means a listener without a node. It comes from the lost draw but also from a pick
    // that finds no node, so the share at fixed priority can be above 35 in 100. The note then
    // ends in 0, which is the serial and not the priority.
    const uint64_t node = chance(65) ? pickNode([](const Tracked& t) {
        return t.role == Role::Prop || t.role == Role::Button || t.role == Role::Stage;
    }) : 0;
    note(site, "adds a %s listener %s %llu", kKindNames[static_cast<int>(kind)], node ? "on node" : "at fixed priority",
         static_cast<unsigned long long>(node));
    addListener(kind, node);
    return true;
}

bool CallbackStorm::removeListenerMove(Site& site) {
    Probe* probe = anyLiveProbe();
    if (!probe) return false;
    note(site, "removes listener %llu", static_cast<unsigned long long>(probe->id));
    removeProbe(*probe);
    return true;
}

bool CallbackStorm::removeOwnListenerMove(Site& site) {
    Probe* probe = ownProbe(site);
    if (!probe) return false;
    note(site, "removes its own listener %llu", static_cast<unsigned long long>(probe->id));
    removeProbe(*probe);
    return true;
}

bool CallbackStorm::removeNodeListenersMove(Site& site) {
    Node* node = nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; }));
    if (!node) return false;
    const bool recursive = chance(50);
    note(site, "removes the listeners of #%llu%s", static_cast<unsigned long long>(serialOf(node)),
         recursive ? " and its subtree" : "");
    // The nodes the removal reaches: this one and, recursively, what the children lists hold now (a
    // child on its way out may still name the node as its parent).
    std::set<uint64_t> reached;
    // A stack of nodes still to visit. Without recursion the loop stops after the first, so
    // reached holds just the node itself.
    std::vector<const Node*> pending{node};
    while (!pending.empty() && reached.size() <= kMaxProps * 4) {
        const Node* n = pending.back();
        pending.pop_back();
        reached.insert(serialOf(n));
        if (!recursive) break;
        for (const Node* child : n->getChildren()) pending.push_back(child);
    }
    // The probes are this test's own record of its listeners. They are set to removed before the
    // dispatcher is called, so that the record already agrees if anything is heard during the
    // call. Listeners at fixed priority have node 0 and are left out.
    for (auto& [id, probe] : _probes) {
        if (!probe.removed && probe.node && reached.count(probe.node)) {
            probe.removed = true;
            disturb(probe);
        }
    }
    _dispatcher->removeEventListenersForTarget(node, recursive);
    return true;
}

bool CallbackStorm::toggleListenerMove(Site& site) {
    Probe* found = anyLiveProbe();
    if (!found) return false;
    Probe& probe = *found;
    note(site, "%s listener %llu", probe.listener->isEnabled() ? "disables" : "enables",
         static_cast<unsigned long long>(probe.id));
    // Both the note and the call below read isEnabled before it flips, so the word in the log and
    // the change agree.
    disturb(probe);
    probe.listener->setEnabled(!probe.listener->isEnabled());
    return true;
}

// A prop that runs in the running scene: one resumed while it exits, or after, would tick offstage, as
// the game asked.
bool CallbackStorm::pauseMove(Site& site) {
    Node* node = nodeOf(pickNode(
        [this](const Tracked& t) { return t.role == Role::Prop && onstage(t.node) && t.node->isRunning(); }));
    if (!node) return false;
    const bool pause = chance(50);
    note(site, "%s #%llu", pause ? "pauses" : "resumes", static_cast<unsigned long long>(serialOf(node)));
    disturbNode(serialOf(node), false);
    // The choice ignores the present state, so a paused node can be paused again and a running one
    // resumed.
    if (pause) {
        node->pause();
    } else {
        node->resume();
    }
    return true;
}

bool CallbackStorm::dispatchAgainMove(Site& site) {
    if (!site.event) return false;
    note(site, "dispatches the event it hears again");
    // The same event object goes out while its first dispatch is still under way, so the listeners
    // it reaches run nested inside this callback.
    dispatch(site.event);
    return true;
}

// A dialog's listener that closes the dialog (its listener goes, or its node sinks) and passes the
// event on by dispatching it again.
bool CallbackStorm::passOnMove(Site& site) {
    Probe* probe = ownProbe(site);
    if (!probe || !site.event) return false;
    // A listener at fixed priority has no node to sink, so it always takes the branch that removes
    // the listener.
    Node* node = ownedNode(probe->node);
    if (node && chance(60)) {
        note(site, "sinks its node #%llu and passes the event on", static_cast<unsigned long long>(probe->node));
        // Lowers the local z by 1 to 3: from 2, a pick of 1 gives 2 - 1 - 1 = 0.
        node->setLocalZOrder(node->getLocalZOrder() - 1 - static_cast<int>(pick(3)));
    } else {
        note(site, "removes its own listener %llu and passes the event on", static_cast<unsigned long long>(probe->id));
        removeProbe(*probe);
    }
    // Comes after the sinking or removal, so the nested dispatch starts with the listeners already
    // changed. The probe is not used any more from here on.
    dispatch(site.event);
    return true;
}

bool CallbackStorm::dispatchOtherMove(Site& site) {
    // A key and an acceleration event take a quarter of the draws each; 2 and 3 both fall to the
    // default, which makes custom events half of them.
    switch (pick(4)) {
        case 0: dispatchKey(site); break;
        case 1: dispatchAcceleration(site); break;
        default: dispatchCustom(site, kEvents[pick(2)]); break;
    }
    return true;
}

bool CallbackStorm::stopMove(Site& site) {
    if (!site.event) return false;
    note(site, "stops the event's propagation");
    site.event->stopPropagation();
    return true;
}

bool CallbackStorm::schedulePerFrameMove(Site& site) {
    const int key = static_cast<int>(pick(kKeys));
    const int priority = static_cast<int>(pick(3)) - 1;
    const bool handle = chance(40);
    note(site, "schedules a per-frame callback for key %d at priority %d%s", key, priority,
         handle ? " with a handle" : "");
    // The scheduler knows the entry by the address of the key's element, not by its value.
    // unschedulePerFrameMove has to pass the same address, and _keys must not move while entries
    // exist. The priority is -1, 0 or 1.
    _scheduler->schedulePerFrame(perFrameCallback(key, handle ? unscheduler() : nullptr), &_keys[key], priority, false);
    return true;
}

bool CallbackStorm::unschedulePerFrameMove(Site& site) {
    const int key = static_cast<int>(pick(kKeys));
    note(site, "unschedules the per-frame callback of key %d", key);
    // The key may have no entry at the moment; the move counts as done either way.
    _scheduler->unscheduleUpdate(&_keys[key]);
    return true;
}

// The callback's own entry: its per-frame callback, update or timer.
bool CallbackStorm::unscheduleSelfMove(Site& site) {
    // A per-frame entry is known by its key alone, a timer by selector and target together. A site
    // with neither, such as that of an event listener, makes the move return false.
    if (site.frameKey) {
        note(site, "unschedules its own per-frame entry");
        _scheduler->unscheduleUpdate(site.frameKey);
        return true;
    }
    if (site.timerTarget) {
        const bool all = chance(30);
        note(site, "unschedules its own %s", all ? "timers" : "timer");
        if (all) {
            _scheduler->unscheduleAllForTarget(site.timerTarget);
        } else {
            _scheduler->unschedule(site.selector, site.timerTarget);
        }
        return true;
    }
    return false;
}

bool CallbackStorm::nodeUpdateMove(Site& site) {
    Node* node = nodeOf(pickProp(false));
    if (!node) return false;
    const bool on = chance(60);
    note(site, "%s the update of #%llu", on ? "schedules" : "unschedules", static_cast<unsigned long long>(serialOf(node)));
    if (on) {
        node->scheduleUpdate();
    } else {
        node->unscheduleUpdate();
    }
    return true;
}

bool CallbackStorm::scheduleTimerMove(Site& site) {
    const bool onTicker = !_tickers.empty() && chance(50);
    Ref* target = nullptr;
    ScheduleSelector selector = nullptr;
    bool paused = false;
    if (onTicker) {
        target = _tickers[pick(_tickers.size())];
        // Members of both Ticker and Prop go into one selector type, and a member pointer of a
        // derived class needs an explicit cast to become one of its base. The target must
        // therefore be an object of the class the member came from.
        selector = chance(50) ? static_cast<ScheduleSelector>(&Ticker::tickA) : static_cast<ScheduleSelector>(&Ticker::tickB);
    } else {
        // The unchecked cast relies on pickProp finding nothing but props. A null node stays null
        // through it and is caught below.
        auto* prop = static_cast<Prop*>(nodeOf(pickProp(false)));
        if (!prop) return false;
        target = prop;
        // The timer of a prop that is not running starts paused, so it does not tick offstage. A
        // ticker has no such state and starts at once.
        paused = !prop->isRunning();
        selector = chance(50) ? static_cast<ScheduleSelector>(&Prop::tickA) : static_cast<ScheduleSelector>(&Prop::tickB);
    }
    const float intervals[] = {0.0f, kFrameSeconds, 0.05f, 0.2f};
    const uint32_t repeats[] = {REPEAT_FOREVER, 0, 3};
    const float interval = intervals[pick(4)];
    const uint32_t repeat = repeats[pick(3)];
    const float delay = chance(30) ? 0.1f : 0.0f;
    note(site, "schedules a timer on a %s every %.3f s", onTicker ? "ticker" : "prop", interval);
    _scheduler->schedule(selector, target, interval, repeat, delay, paused);
    return true;
}

bool CallbackStorm::unscheduleTimerMove(Site& site) {
    Ref* target = nullptr;
    if (!_tickers.empty() && chance(50)) {
        target = _tickers[pick(_tickers.size())];
        note(site, "unschedules a ticker's timers");
        // A single timer taken off a ticker here is tickA's. In this move tickB's goes only with
        // the call that drops them all.
        if (chance(50)) {
            _scheduler->unscheduleAllForTarget(target);
        } else {
            _scheduler->unschedule(static_cast<ScheduleSelector>(&Ticker::tickA), target);
        }
        return true;
    }
    auto* prop = static_cast<Prop*>(nodeOf(pickProp(false)));
    if (!prop) return false;
    note(site, "unschedules a timer of #%llu", static_cast<unsigned long long>(serialOf(prop)));
    prop->unschedule(chance(50) ? static_cast<ScheduleSelector>(&Prop::tickA) : static_cast<ScheduleSelector>(&Prop::tickB));
    return true;
}

// Drops a ticker (whose destruction unschedules its timers) or makes a new one.
bool CallbackStorm::tickerMove(Site& site) {
    // With no ticker one is always made, and at kMaxTickers one is always dropped; in between it
    // is an even chance.
    if (!_tickers.empty() && (chance(50) || _tickers.size() >= kMaxTickers)) {
        const size_t i = pick(_tickers.size());
        Ticker* ticker = _tickers[i];
        // Taken off the list before the release, so that no later pick can return a ticker that
        // has been freed.
        _tickers.erase(_tickers.begin() + static_cast<long>(i));
        note(site, "drops a ticker");
        ticker->release();
        return true;
    }
    note(site, "makes a ticker");
    // The list owns the reference a new ticker starts with, and the release above gives it back.
    _tickers.push_back(new Ticker(this, _scheduler));
    return true;
}

bool CallbackStorm::unscheduleAllMove(Site& site) {
    note(site, "unschedules everything but the system's");
    // The minimum is one above PRIORITY_SYSTEM, so entries at that priority itself stay and the
    // rest, which includes the storm's own per-frame callbacks, go.
    _scheduler->unscheduleAllWithMinPriority(Scheduler::PRIORITY_SYSTEM + 1);
    return true;
}

bool CallbackStorm::runActionMove(Site& site) {
    const uint64_t serial = siteOrAnyNode(site);
    Node* node = ownedNode(serial);
    if (!node) return false;
    runActionOn(node, site);
    return true;
}

// Any prop or button there is: stopping the actions of one they alone keep lets it go.
bool CallbackStorm::stopActionsMove(Site& site) {
    Node* node = nodeOf(
        pickAliveNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; }));
    if (!node) return false;
    note(site, "stops the actions of #%llu", static_cast<unsigned long long>(serialOf(node)));
    node->stopAllActions();
    return true;
}

// Any button there is, in the menu or one only its actions keep.
bool CallbackStorm::activateMove(Site& site) {
    auto* button =
        dynamic_cast<Button*>(nodeOf(pickAliveNode([](const Tracked& t) { return t.role == Role::Button; })));
    if (!button) return false;
    note(site, "activates button #%llu", static_cast<unsigned long long>(serialOf(button)));
    button->activate();
    return true;
}

// Adds, removes, relabels or switches a button.
bool CallbackStorm::buttonMove(Site& site) {
    auto* button = dynamic_cast<Button*>(nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Button; })));
    const int what = static_cast<int>(pick(4));
    // Without a button each draw turns into an add, so the other three cases can rely on one
    // having been found. At kMaxButtons an add makes the move return false.
    if (what == 0 || !button) {
        if (count(Role::Button) >= kMaxButtons) return false;
        note(site, "adds a button");
        addButton();
        return true;
    }
    const unsigned long long serial = serialOf(button);
    if (what == 1) {
        if (!button->getParent()) return false;
        note(site, "removes button #%llu", serial);
        markMoved(button);
        button->removeFromParent();
    } else if (what == 2) {
        note(site, "relabels button #%llu", serial);
        button->setLabel(makeLabel());
    } else {
        // Any button there is, as activate.
        auto* any = dynamic_cast<Button*>(
            nodeOf(pickAliveNode([](const Tracked& t) { return t.role == Role::Button; })));
        if (!any) return false;
        note(site, "%s button #%llu", any->isEnabled() ? "disables" : "enables",
             static_cast<unsigned long long>(serialOf(any)));
        any->setEnabled(!any->isEnabled());
    }
    return true;
}

}  // namespace ember::test::storm
