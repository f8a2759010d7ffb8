/*
 * Delivers each event to its registered listeners in order: fixed priorities below zero, then
 * scene-graph listeners from the topmost node down, then the positive priorities. Listeners are
 * filed per listener id, and dirty flags postpone sorting until the next dispatch of that id.
 * While a dispatch runs, the walked vectors must keep their shape, so additions wait in one
 * pending list and removed listeners stay in place, unregistered, until the outermost dispatch
 * settles both. The dispatcher retains a listener once per registration and gives that reference
 * back only after its tables no longer need it.
 */
#include "ember/scene/EventDispatcher.h"

#include <algorithm>
#include <utility>

#include "ember/core/Assert.h"
#include "ember/core/Event.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/scene/Camera.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// Ids of event kinds whose listeners this engine does not have; only the id mapping needs them.
constexpr const char kMouseListenerId[] = "__em_mouse";
constexpr const char kFocusListenerId[] = "__em_focus_event";
constexpr const char kControllerListenerId[] = "__em_controller";

// Starting capacities only. The vectors grow past them, so neither number limits how many
// listeners can be registered.
constexpr size_t kListenerVectorCapacity = 100;
constexpr size_t kPendingListCapacity = 50;

using DirtyFlag = EventDispatcher::DirtyFlag;

// A scoped enum has no bitwise operators of its own, so the combination goes through the
// underlying integers. setDirty uses this to add a flag without losing one already set.
DirtyFlag operator|(DirtyFlag a, DirtyFlag b) {
    return static_cast<DirtyFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// True when the two values share at least one bit. Passing a combination as the second argument
// therefore asks for either flag, not for both.
bool hasFlag(DirtyFlag flags, DirtyFlag flag) {
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

// Counts one level of dispatch for as long as it lives, whichever way the dispatch ends.
class DispatchGuard {
public:
    // Holds a reference to the dispatcher's counter. A count of 0 lets additions and removals take
    // effect at once, while anything higher postpones them.
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// Marks a record as walked for as long as it lives.
class WalkGuard {
public:
    // Accepts null, because a touch dispatch guards two records and either of them may not exist.
    // While a record is marked, listenersToWalk gives nested dispatches of the same id a sorted
    // copy instead of reordering the vectors under the outer loop.
    explicit WalkGuard(EventDispatcher::ListenerVector* listeners) : _listeners(listeners) {
        if (_listeners) _listeners->beginWalk();
    }
    ~WalkGuard() {
        if (_listeners) _listeners->endWalk();
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

private:
    EventDispatcher::ListenerVector* _listeners;
};

// Gives back one reference per entry, so a listener that appears twice is released twice. Callers
// collect listeners first and call this last, since a release may delete the listener.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

}  // namespace

// ---- ListenerVector ----

EventDispatcher::ListenerVector::ListenerVector() = default;

// Frees the vectors but releases no listener. The references belong to the dispatcher, which must
// have released them or moved them to a release list before it deletes a record.
EventDispatcher::ListenerVector::~ListenerVector() {
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

// A vector that was never created counts the same as one with no entries. Unregistered listeners
// still waiting in place during a dispatch keep the record from being empty.
bool EventDispatcher::ListenerVector::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) &&
           (!_fixedListeners || _fixedListeners->empty());
}

// Priority 0 is what marks a scene-graph listener, so the priority must be set before the listener
// is filed. The new entry goes to the end whatever its priority, and the caller has to mark the id
// dirty to get it sorted.
void EventDispatcher::ListenerVector::pushBack(EventListener* listener) {
    std::vector<EventListener*>*& target =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    // Each vector is created on first use, so a missing vector is a normal state that every reader
    // of the record has to check for.
    if (!target) {
        target = new std::vector<EventListener*>();
        target->reserve(kListenerVectorCapacity);
    }
    target->push_back(listener);
}

// Copies the vectors but shares the listeners, without retaining them. That suffices for a nested
// dispatch, because removals made meanwhile leave the listeners' references in place until the
// outermost dispatch ends.
void EventDispatcher::ListenerVector::copyListenersOf(const ListenerVector& other) {
    auto copy = [](std::vector<EventListener*>*& target, const std::vector<EventListener*>* source) {
        delete target;
        target = source ? new std::vector<EventListener*>(*source) : nullptr;
    };
    copy(_fixedListeners, other._fixedListeners);
    copy(_sceneGraphListeners, other._sceneGraphListeners);
    // The boundary has to come along: if only the scene-graph part is dirty, the copy's fixed part
    // is not sorted again and nothing else would set its index.
    _gt0Index = other._gt0Index;
}

void EventDispatcher::ListenerVector::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

// The boundary index is reset together with the vector, since it counts entries that no longer
// exist.
void EventDispatcher::ListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    _gt0Index = 0;
}

// ---- EventDispatcher ----

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kPendingListCapacity);
    _toRemovedListeners.reserve(kPendingListCapacity);
    // The engine's own listeners for these survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

// The internal ids are cleared first because removeAllEventListeners skips whatever is in that
// set. The loops afterwards free records and node vectors that are still in the maps, and they
// release no listeners.
EventDispatcher::~EventDispatcher() {
    // None is spared at the end.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    for (auto& entry : _listenerMap) delete entry.second;
    for (auto& entry : _nodeListenersMap) delete entry.second;
}

// Returns null for an id without a record. Looking up with find rather than operator[] keeps a
// mere query from creating an entry.
EventDispatcher::ListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second;
}

// Returns a reference, which for a custom event points at the event's own name, so the result must
// not be used after the event is gone.
const EventListener::ListenerID& EventDispatcher::getListenerIdForEvent(const Event* event) {
    // Held once: a frame dispatches several events, and naming their listeners must not allocate.
    static const EventListener::ListenerID keyboard = EventListenerKeyboard::LISTENER_ID;
    static const EventListener::ListenerID acceleration = EventListenerAcceleration::LISTENER_ID;
    static const EventListener::ListenerID mouse = kMouseListenerId;
    static const EventListener::ListenerID focus = kFocusListenerId;
    static const EventListener::ListenerID controller = kControllerListenerId;
    static const EventListener::ListenerID none;
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return keyboard;
        case Event::Type::ACCELERATION:
            return acceleration;
        case Event::Type::MOUSE:
            return mouse;
        case Event::Type::FOCUS:
            return focus;
        case Event::Type::GAME_CONTROLLER:
            return controller;
        case Event::Type::CUSTOM:
            return static_cast<const EventCustom*>(event)->getEventName();
        // Touch events are served by two listener ids, so one id cannot stand for them. Both
        // callers here branch off touch events before asking.
        case Event::Type::TOUCH:
            break;
    }
    return none;
}

// ---- Adding ----

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    EMBER_ASSERT(listener && node, "a scene-graph listener needs a listener and a node");
    EMBER_ASSERT(!listener || !listener->isRegistered(), "the listener is registered already");
    // The asserted conditions are tested again, so a call that gets past the assertions leaves the
    // listener and the tables unchanged.
    if (!listener || !node || listener->isRegistered()) return;
    if (!listener->hasRequiredCallback()) return;

    // The node is kept as a plain pointer and is not retained here. It has to be taken out with
    // removeEventListenersForTarget before it goes away, or the node tables would keep a dangling
    // key.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    // Set before filing, so a second add is refused even while the listener is still waiting in
    // the pending list.
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    EMBER_ASSERT(listener, "a fixed-priority listener needs a listener");
    EMBER_ASSERT(fixedPriority != 0, "fixed priority 0 is reserved for scene-graph listeners");
    EMBER_ASSERT(!listener || !listener->isRegistered(), "the listener is registered already");
    if (!listener || fixedPriority == 0 || listener->isRegistered()) return;
    if (!listener->hasRequiredCallback()) return;

    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // Pausing and resuming work through nodes, and this listener has none. A paused state left
    // from an earlier registration would otherwise silence it, as no node could resume it.
    listener->setPaused(false);
    addEventListener(listener);
}

// Registers at fixed priority 1, so the callback runs after the scene-graph listeners, and among
// equal priorities in the order of adding. The listener is returned even if it lacks a callback
// and was therefore not registered.
EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener && listener->hasRequiredCallback()) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Files the listener at once when no dispatch runs; otherwise it waits, because growing a vector
// could make the running dispatch visit it too early. updateListeners files the waiting ones.
void EventDispatcher::addEventListener(EventListener* listener) {
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    // One reference per registration, whether filed or pending. Each path that ends a registration
    // puts the listener on a release list to balance it.
    listener->retain();
}

// Must run only when no vector is being walked: either outside a dispatch or from updateListeners,
// after the outermost walk is over. It takes no reference, since addEventListener has done so.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    ListenerVector*& record = _listenerMap[listenerID];
    if (!record) record = new ListenerVector();
    record->pushBack(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        // The node link must exist before the resume below, which finds the node's listeners
        // through this table.
        associateNodeAndEventListener(node, listener);
        // Paused until its node runs; entering the scene resumes it.
        if (node->isRunning()) resumeEventListenersForTarget(node);
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

// Records the reverse direction, from node to listeners, which pausing, removal by node and the
// numbering of nodes rely on. It does not look for duplicates.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    std::vector<EventListener*>*& listeners = _nodeListenersMap[node];
    if (!listeners) listeners = new std::vector<EventListener*>();
    listeners->push_back(listener);
}

// Erases the node's entry together with its last listener, since visitTarget takes the mere
// presence of an entry to mean that the node has listeners. The vector may thus be deleted here,
// so no caller may be iterating over it.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    std::vector<EventListener*>* listeners = found->second;
    auto position = std::find(listeners->begin(), listeners->end(), listener);
    if (position != listeners->end()) listeners->erase(position);
    if (listeners->empty()) {
        delete listeners;
        _nodeListenersMap.erase(found);
    }
}

// ---- Removing ----

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // Held until the end: dropping the dispatcher's reference may delete it while we still look at it.
    listener->retain();
    std::vector<EventListener*> released;

    const EventListener::ListenerID listenerID = listener->getListenerID();
    auto record = _listenerMap.find(listenerID);
    if (record != _listenerMap.end()) {
        ListenerVector* listeners = record->second;
        // Takes the listener out of one vector and tells whether it was there. The node link is
        // cut at once even during a dispatch, so a node going away is not reached through a
        // listener that waits for its removal.
        auto removeFrom = [&](std::vector<EventListener*>* vector) -> bool {
            if (!vector) return false;
            auto position = std::find(vector->begin(), vector->end(), listener);
            if (position == vector->end()) return false;
            // Read before the flag is cleared. A listener removed twice in one dispatch is still
            // found in the vector the second time, and this keeps it from being queued again.
            const bool wasRegistered = listener->isRegistered();
            listener->setRegistered(false);
            if (Node* node = listener->getAssociatedNode()) {
                dissociateNodeAndEventListener(node, listener);
                listener->setAssociatedNode(nullptr);
            }
            if (_inDispatch == 0) {
                vector->erase(position);
                released.push_back(listener);
            } else if (wasRegistered) {
                // Stays in place, unregistered, until the outermost dispatch ends.
                _toRemovedListeners.push_back(listener);
            }
            return true;
        };
        // The fixed vector is searched only when the listener was not among the scene-graph ones.
        if (removeFrom(listeners->getSceneGraphPriorityListeners())) {
            setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (removeFrom(listeners->getFixedPriorityListeners())) {
            // Taking out a negative priority moves the boundary. With priorities -5, -2 and 1 the
            // index is 2, and once -5 is gone it has to become 1, which the next sort works out.
            setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        }
        // During a dispatch the removed listener is still in its vector, so the record stays for
        // the walk that may be using it.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(listenerID);
            delete listeners;
            _listenerMap.erase(record);
        }
    }

    // Added during this dispatch and not filed yet (also after a remove and re-add in one dispatch).
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(pending);
        released.push_back(listener);
    }

    // Comes after the tables are up to date, because releasing may run a listener's destructor.
    releaseAll(released);
    listener->release();
}

template <class Matches>
void EventDispatcher::dropPendingAdditions(Matches matches, std::vector<EventListener*>* released) {
    for (auto position = _toAddedListeners.begin(); position != _toAddedListeners.end();) {
        EventListener* listener = *position;
        // The predicate runs before the node is cleared, since one of the callers matches by node.
        // The listener is handed to the caller's list and not released here, so nothing is
        // destroyed while the pending list is being walked.
        if (matches(listener)) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            released->push_back(listener);
            position = _toAddedListeners.erase(position);
        } else {
            ++position;
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    // Both containers are keyed by the plain node pointer, so the node is taken out even if it has
    // no listeners.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // Works on a copy, because each removal edits the node's vector and the last one deletes
        // it. The extra references keep the copied pointers valid until the loop is done.
        std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners) listener->retain();
        for (EventListener* listener : listeners) removeEventListener(listener);
        releaseAll(listeners);
    }

    std::vector<EventListener*> released;
    // Listeners added for this node during the running dispatch are not in the node table yet, so
    // the loop above cannot find them.
    dropPendingAdditions(
        [target](EventListener* listener) { return listener->getAssociatedNode() == target; }, &released);
    releaseAll(released);

    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) removeEventListenersForTarget(children.at(i), true);
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    std::vector<EventListener*> released;

    auto record = _listenerMap.find(listenerID);
    if (record != _listenerMap.end()) {
        ListenerVector* listeners = record->second;
        // Empties one vector, or during a dispatch only unregisters its entries and steps over
        // them, so that a running walk keeps its indexes.
        auto removeAllIn = [&](std::vector<EventListener*>* vector) {
            if (!vector) return;
            for (auto position = vector->begin(); position != vector->end();) {
                EventListener* listener = *position;
                const bool wasRegistered = listener->isRegistered();
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    position = vector->erase(position);
                    released.push_back(listener);
                } else {
                    // Leaves the tables with the other removals when the outermost dispatch ends.
                    if (wasRegistered) _toRemovedListeners.push_back(listener);
                    ++position;
                }
            }
        };
        removeAllIn(listeners->getSceneGraphPriorityListeners());
        removeAllIn(listeners->getFixedPriorityListeners());
        _priorityDirtyFlagMap.erase(listenerID);
        // A running dispatch may hold a pointer to this record. It is deleted only outside one;
        // otherwise removeEmptyListenerRecords frees it later.
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(record);
        }
    }

    dropPendingAdditions(
        [&listenerID](EventListener* listener) { return listener->getListenerID() == listenerID; },
        &released);

    releaseAll(released);
}

// Removes by id, in two phases: the ids are gathered first, because each removal may erase an
// entry of the map being read. Ids in the internal set are left alone and keep the map from being
// cleared.
void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    std::vector<EventListener::ListenerID> listenerIDs;
    auto collect = [&](const EventListener::ListenerID& listenerID) {
        if (_internalCustomListenerIDs.count(listenerID) != 0) {
            cleanMap = false;
        } else if (std::find(listenerIDs.begin(), listenerIDs.end(), listenerID) == listenerIDs.end()) {
            listenerIDs.push_back(listenerID);
        }
    };
    for (const auto& entry : _listenerMap) collect(entry.first);
    // Listeners added during this dispatch count too, even when their id has no record yet.
    for (EventListener* listener : _toAddedListeners) collect(listener->getListenerID());

    for (const auto& listenerID : listenerIDs) removeEventListenersForListenerID(listenerID);

    if (_inDispatch == 0 && cleanMap) {
        for (auto& entry : _listenerMap) delete entry.second;
        _listenerMap.clear();
    }
}

// ---- Pausing and order ----

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(true);
    }
    // Pending listeners are not in the node table yet. Without this loop, one added and then
    // paused in the same dispatch would be filed unpaused.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(true);
    }
    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) pauseEventListenersForTarget(children.at(i), true);
    }
}

// Also marks the order as stale, since a node that starts running may have been placed elsewhere
// in the tree since the last sort.
void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(false);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(false);
    }
    // Covers the whole subtree even when recursive is false, because a node's place in the drawing
    // order determines that of its descendants.
    setDirtyForNode(target);
    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) resumeEventListenersForTarget(children.at(i), true);
    }
}

// Only nodes with an entry in the listener table are noted, but the walk goes on below nodes
// without one, since their children may have listeners.
void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) return;
    if (_nodeListenersMap.count(node) != 0) _dirtyNodes.insert(node);
    const auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) setDirtyForNode(children.at(i));
}

// Adds to what is already marked. An id dirty for its fixed part that is then marked for its
// scene-graph part needs both sorts, so the flags are combined and not replaced.
void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        found->second = found->second | flag;
    }
}

// Turns dirty nodes into dirty listener ids. It is put off until a dispatch, so moving many nodes
// in one frame leads to at most one sort for each id that is dispatched.
void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        // A node may have lost its listeners after it was marked. Its pointer is only used as a
        // key here and is not followed.
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : *found->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

EventDispatcher::ListenerVector* EventDispatcher::listenersToWalk(const EventListener::ListenerID& listenerID,
                                                                  ListenerVector* sortedCopy) {
    // Null when the id has no record. A record that nobody is walking can be sorted in place.
    ListenerVector* listeners = getListeners(listenerID);
    if (!listeners || !listeners->isWalked()) {
        sortEventListeners(listenerID);
        return listeners;
    }
    // A nested dispatch of the same id: the outer walk reads these vectors by index.
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE) return listeners;
    // The dirty flag is left set, as only the copy gets sorted. The record itself is sorted at the
    // next dispatch that finds it unwalked.
    sortedCopy->copyListenersOf(*listeners);
    sortListeners(sortedCopy, found->second);
    return sortedCopy;
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE) return;
    const DirtyFlag flags = found->second;
    // Cleared before sorting, and whatever could not be sorted is put back below. An id without a
    // record also loses its flag here; filing a listener sets it again.
    found->second = DirtyFlag::NONE;
    ListenerVector* listeners = getListeners(listenerID);
    if (!listeners) return;
    const DirtyFlag left = sortListeners(listeners, flags);
    if (left != DirtyFlag::NONE) setDirty(listenerID, left);
}

// Returns the part of the work that is still to be done, so the caller decides whether to keep it
// as a flag.
DirtyFlag EventDispatcher::sortListeners(ListenerVector* listeners, DirtyFlag flags) {
    if (hasFlag(flags, DirtyFlag::FIXED_PRIORITY)) sortEventListenersOfFixedPriority(listeners);
    if (!hasFlag(flags, DirtyFlag::SCENE_GRAPH_PRIORITY)) return DirtyFlag::NONE;
    SceneDirector* director = SceneDirector::getInstance();
    Node* rootNode = director ? director->getRunningScene() : nullptr;
    // Without a running scene, sorted once one runs.
    if (!rootNode) return DirtyFlag::SCENE_GRAPH_PRIORITY;
    sortEventListenersOfSceneGraphPriority(listeners, rootNode);
    return DirtyFlag::NONE;
}

void EventDispatcher::sortEventListenersOfFixedPriority(ListenerVector* listeners) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    if (!fixed) return;
    // A stable sort keeps listeners of equal priority in the order they were added.
    std::stable_sort(fixed->begin(), fixed->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // Counts the negative priorities, which gives the index of the first listener to run after the
    // scene graph. Priorities 3, -2, 1, -5 sort to -5, -2, 1, 3, and the loop stops at index 2.
    int64_t index = 0;
    for (const EventListener* listener : *fixed) {
        if (listener->getFixedPriority() >= 0) break;
        ++index;
    }
    listeners->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(ListenerVector* listeners, Node* rootNode) {
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (!sceneGraph) return;

    // The numbering is rebuilt for each sort, because nodes may have moved. Counting starts at 1,
    // which leaves 0 for nodes that were not reached.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    _nodePriorityMap.reserve(_nodeListenersMap.size());
    visitTarget(rootNode, true);

    // Each node's priority looked up once rather than in every comparison.
    std::vector<std::pair<int, EventListener*>> keyed;
    keyed.reserve(sceneGraph->size());
    for (EventListener* listener : *sceneGraph) {
        auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        // A node outside the running scene gets 0 and so comes after all the numbered nodes.
        keyed.emplace_back(found == _nodePriorityMap.end() ? 0 : found->second, listener);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) (*sceneGraph)[i] = keyed[i].second;
}

// Numbers the nodes that have listeners in drawing order: global z first, then tree order, with
// children of negative local z before their parent.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The split below depends on this: the first loop stops at the first child whose local z is
    // not negative, so the negative ones have to be in front.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    const ssize_t childrenCount = children.size();
    const bool hasListeners = _nodeListenersMap.count(node) != 0;

    if (childrenCount > 0) {
        ssize_t i = 0;
        for (; i < childrenCount; ++i) {
            Node* child = children.at(i);
            if (!child || child->getLocalZOrder() >= 0) break;
            visitTarget(child, false);
        }
        // The parent is entered between its negative and its other children. With equal global z,
        // a parent P with children A at local z -1 and B at 0 yields A=1, P=2, B=3, and listeners
        // then hear in the order B, P, A.
        if (hasListeners) _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
        for (; i < childrenCount; ++i) {
            if (Node* child = children.at(i)) visitTarget(child, false);
        }
    } else if (hasListeners) {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    // Numbers can be given only after the whole tree has been collected, as a node met early may
    // have a high global z. The recursive calls therefore just fill the groups, and the root call
    // numbers them from the lowest z up.
    if (isRootNode) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap) globalZOrders.push_back(entry.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float globalZOrder : globalZOrders) {
            for (Node* member : _globalZOrderNodeMap[globalZOrder])
                _nodePriorityMap[member] = ++_nodePriorityIndex;
        }
        // Emptied for the next sort, which would otherwise number these nodes again, including any
        // that have gone by then.
        _globalZOrderNodeMap.clear();
    }
}

// ---- Delivering ----

bool EventDispatcher::isDeliverable(const EventListener* listener) const {
    if (!listener->isEnabled() || listener->isPaused() || !listener->isRegistered()) return false;
    // A listener removed and added again in one dispatch is registered, yet its old entry is still
    // in the walked vector. Being on the pending list marks it as not due until it has been filed
    // anew.
    return _toAddedListeners.empty() ||
           std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener) == _toAddedListeners.end();
}

// Walks by index; nothing changes the vectors while a dispatch walks them.
void EventDispatcher::dispatchEventToListeners(ListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    // Shared by both fixed loops: the second one carries on where the first stopped. With a
    // boundary of 2 and four fixed listeners, 0 and 1 run before the scene graph, 2 and 3 after
    // it.
    size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<int64_t>(i) < listeners->getGt0Index(); ++i) {
            EventListener* listener = (*fixed)[i];
            // Whether the listener still hears is asked right before its turn, since an earlier
            // callback may have paused, disabled or removed it. A true result from onEvent ends
            // the whole walk, including the later groups.
            if (isDeliverable(listener) && onEvent(listener)) return;
        }
    }
    if (sceneGraph) {
        for (size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (isDeliverable(listener) && onEvent(listener)) return;
        }
    }
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isDeliverable(listener) && onEvent(listener)) return;
        }
    }
}

// As above, but scene-graph listeners hear through the running scene's cameras, the last camera
// first, each listener only through cameras its node's camera mask admits. Following claims, each
// scene-graph listener hears at most once, and those no visible camera admits any more hear after the
// cameras, with no visiting camera: a touch claimed through a camera that went still ends at its
// listener.
void EventDispatcher::dispatchTouchEventToListeners(ListenerVector* listeners,
                                                    const std::function<bool(EventListener*)>& onEvent,
                                                    bool followingClaims) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<int64_t>(i) < listeners->getGt0Index(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isDeliverable(listener) && onEvent(listener)) return;
        }
    }

    // Without a running scene the scene-graph listeners are passed over, and the fixed ones still
    // hear the event.
    SceneDirector* director = SceneDirector::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (sceneGraph && scene && deliverThroughCameras(*sceneGraph, scene, onEvent, followingClaims)) return;

    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isDeliverable(listener) && onEvent(listener)) return;
        }
    }
}

bool EventDispatcher::deliverThroughCameras(const std::vector<EventListener*>& sceneGraph, Scene* scene,
                                            const std::function<bool(EventListener*)>& onEvent,
                                            bool followingClaims) {
    // Each listener is asked whether it still hears when its turn comes, as one before it may switch
    // it off.
    std::vector<bool> heard(followingClaims ? sceneGraph.size() : 0, false);
    // A listener may remove a camera; the copy keeps each alive until the walk is over.
    std::vector<Camera*> cameras = scene->getCameras();
    for (Camera* camera : cameras) camera->retain();

    bool stopped = false;
    for (auto position = cameras.rbegin(); position != cameras.rend() && !stopped; ++position) {
        Camera* camera = *position;
        if (!camera->isVisible()) continue;
        // Set before the callbacks, so that they can find out through which camera they are being
        // called.
        Camera::setVisitingCamera(camera);
        const uint16_t cameraFlag = camera->getCameraFlag();
        for (size_t k = 0; k < sceneGraph.size(); ++k) {
            if (followingClaims && heard[k]) continue;
            EventListener* listener = sceneGraph[k];
            if (!isDeliverable(listener)) continue;
            Node* node = listener->getAssociatedNode();
            // One common bit is enough. A node mask of 3 admits a camera flag of 2, while a mask
            // of 1 does not, and the listener is skipped for that camera.
            if (!node || (node->getCameraMask() & cameraFlag) == 0) continue;
            // Marked before the call, so the listener is not called again through another camera,
            // whatever the callback returns.
            if (followingClaims) heard[k] = true;
            if (onEvent(listener)) {
                stopped = true;
                break;
            }
        }
    }
    Camera::setVisitingCamera(nullptr);
    for (Camera* camera : cameras) camera->release();

    // Runs only if claims are followed and nothing stopped the walk. The condition also ends the
    // loop as soon as one of these listeners returns true.
    for (size_t k = 0; followingClaims && !stopped && k < sceneGraph.size(); ++k) {
        EventListener* listener = sceneGraph[k];
        if (heard[k] || !isDeliverable(listener) || !listener->getAssociatedNode()) continue;
        stopped = onEvent(listener);
    }
    return stopped;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;

    // Has to come before listenersToWalk, which sorts only ids that are marked dirty.
    updateDirtyFlagForSceneGraph();

    // Lives until the function returns and so also covers updateListeners, which sees a count of 1
    // in the outermost dispatch and more in a nested one.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    ListenerVector sortedCopy;
    if (ListenerVector* listeners = listenersToWalk(getListenerIdForEvent(event), &sortedCopy)) {
        WalkGuard walking(listeners);
        auto onEvent = [event](EventListener* listener) -> bool {
            // Set for each listener in turn, and null for fixed-priority listeners, which have no
            // node.
            event->setCurrentTarget(listener->getAssociatedNode());
            // Touch listeners have no on-event callback; a custom event may still carry their id.
            if (listener->_onEvent) listener->_onEvent(event);
            return event->isStopped();
        };
        // Mouse events go through the cameras as touches do; the other kinds reach scene-graph
        // listeners directly.
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(listeners, onEvent);
        } else {
            dispatchEventToListeners(listeners, onEvent);
        }
    }

    // The walk guard's scope has closed by now, so the vectors may change again.
    updateListeners(event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    ListenerVector oneByOneCopy;
    ListenerVector allAtOnceCopy;
    ListenerVector* oneByOneListeners =
        listenersToWalk(EventListenerTouchOneByOne::LISTENER_ID, &oneByOneCopy);
    ListenerVector* allAtOnceListeners =
        listenersToWalk(EventListenerTouchAllAtOnce::LISTENER_ID, &allAtOnceCopy);
    // With neither record no callback runs, so this dispatch leaves nothing to file or to drop.
    if (!oneByOneListeners && !allAtOnceListeners) return;
    {
        WalkGuard walkingOneByOne(oneByOneListeners);
        WalkGuard walkingAllAtOnce(allAtOnceListeners);
        // Swallowed touches leave this list only when all-at-once listeners will read it.
        std::vector<Touch*> touches = event->getTouches();
        if (oneByOneListeners) {
            dispatchTouchesOneByOne(oneByOneListeners, event, allAtOnceListeners ? &touches : nullptr);
        }
        // One-by-one listeners go first and may swallow every touch or stop the event. In either
        // case the all-at-once listeners hear nothing.
        if (!event->isStopped() && allAtOnceListeners && !touches.empty()) {
            dispatchTouchesAllAtOnce(allAtOnceListeners, event, touches);
        }
    }
    updateListeners(event);
}

void EventDispatcher::dispatchTouchesOneByOne(ListenerVector* listeners, EventTouch* event,
                                              std::vector<Touch*>* remaining) {
    // Touches and code are taken before any callback runs, so the cleanup below works with the
    // values the walk started from.
    const std::vector<Touch*> originalTouches = event->getTouches();
    const EventTouch::EventCode code = event->getEventCode();
    walkTouchesOneByOne(listeners, event, originalTouches, remaining);
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        // A listener that missed the end (switched off meanwhile, or behind one that stopped the
        // event) keeps no claim on a touch that is over.
        dropClaims(listeners->getFixedPriorityListeners(), originalTouches);
        dropClaims(listeners->getSceneGraphPriorityListeners(), originalTouches);
    }
}

// Claims are compared by pointer. If a claim outlived its touch and the same object began again,
// deliverTouch would take it for claimed and not call the listener.
void EventDispatcher::dropClaims(const std::vector<EventListener*>* listeners,
                                 const std::vector<Touch*>& touches) {
    if (!listeners) return;
    for (EventListener* base : *listeners) {
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(base)->_claimedTouches;
        for (Touch* touch : touches) {
            auto position = std::find(claimed.begin(), claimed.end(), touch);
            if (position != claimed.end()) claimed.erase(position);
        }
    }
}

void EventDispatcher::walkTouchesOneByOne(ListenerVector* listeners, EventTouch* event,
                                          const std::vector<Touch*>& originalTouches,
                                          std::vector<Touch*>* remaining) {
    // After began only the listeners that claimed a touch act on it.
    const bool followingClaims = event->getEventCode() != EventTouch::EventCode::BEGAN;
    // Index of the current touch within the shrinking list. For touches A, B, C with B swallowed,
    // A moves it to 1, erasing B leaves A and C, and C is then found at the unchanged index 1.
    size_t cursor = 0;
    for (Touch* touch : originalTouches) {
        bool isSwallowed = false;
        auto onTouchEvent = [&](EventListener* base) -> bool {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
            if (!listener->isRegistered()) return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            const bool isClaimed = deliverTouch(listener, touch, event);
            if (event->isStopped()) return true;
            // A claim stops the walk for this touch only if the listener swallows touches and did
            // not remove itself in its callback. Otherwise the listeners behind it are asked as
            // well.
            if (!isClaimed || !listener->isRegistered() || !listener->isSwallowTouches()) return false;
            // Skipped when no all-at-once listeners need the list. The touch is still kept from
            // the remaining one-by-one listeners by the true result below.
            if (remaining && cursor < remaining->size()) {
                remaining->erase(remaining->begin() + static_cast<ptrdiff_t>(cursor));
                isSwallowed = true;
            }
            return true;
        };
        dispatchTouchEventToListeners(listeners, onTouchEvent, followingClaims);
        // A stopped event also ends delivery of the touches that have not been walked yet.
        if (event->isStopped()) return;
        if (!isSwallowed) ++cursor;
    }
}

// Returns whether the listener holds the touch. On began its callback decides that, and later
// events reach only listeners that claimed the touch then. A listener without a began callback can
// therefore never claim one.
bool EventDispatcher::deliverTouch(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event) {
    const EventTouch::EventCode code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        // Claimed already (through another camera that shows the node): one claim a touch.
        auto& claimed = listener->_claimedTouches;
        if (!listener->onTouchBegan || std::find(claimed.begin(), claimed.end(), touch) != claimed.end())
            return false;
        const bool isClaimed = listener->onTouchBegan(touch, event);
        // A listener that removed itself in its callback gets no claim, which would otherwise
        // still be there if it were registered again.
        if (isClaimed && listener->isRegistered()) listener->_claimedTouches.push_back(touch);
        return isClaimed;
    }

    // The reference outlives the callbacks below even if the listener removes itself, because
    // during a dispatch a removal only queues it and its release waits.
    auto& claimed = listener->_claimedTouches;
    if (std::find(claimed.begin(), claimed.end(), touch) == claimed.end()) return false;
    switch (code) {
        case EventTouch::EventCode::MOVED:
            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
            break;
        case EventTouch::EventCode::ENDED:
            if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
            break;
        case EventTouch::EventCode::CANCELLED:
            if (listener->onTouchCancelled) listener->onTouchCancelled(touch, event);
            break;
        case EventTouch::EventCode::BEGAN:
            break;
    }
    // The end of a touch ends its claim, whether or not a callback was set. A move keeps it, so
    // that later moves and the end still arrive.
    if (code != EventTouch::EventCode::MOVED && listener->isRegistered()) {
        // Looked up again: the callback may have dispatched touches itself.
        auto position = std::find(claimed.begin(), claimed.end(), touch);
        if (position != claimed.end()) claimed.erase(position);
    }
    return true;
}

// Calls each listener once with all the remaining touches. They share one vector, so a change made
// by one callback is seen by the next.
void EventDispatcher::dispatchTouchesAllAtOnce(ListenerVector* listeners, EventTouch* event,
                                               std::vector<Touch*>& touches) {
    auto onTouchesEvent = [&](EventListener* base) -> bool {
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
        if (!listener->isRegistered()) return false;
        event->setCurrentTarget(listener->getAssociatedNode());
        switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan) listener->onTouchesBegan(touches, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved) listener->onTouchesMoved(touches, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded) listener->onTouchesEnded(touches, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled) listener->onTouchesCancelled(touches, event);
                break;
        }
        return event->isStopped();
    };
    dispatchTouchEventToListeners(listeners, onTouchesEvent);
}

// ---- After a dispatch ----

void EventDispatcher::updateListeners(Event* event) {
    // A nested dispatch must leave the tables alone, as an outer walk may be reading them. Its
    // changes stay queued for the outermost one.
    if (_inDispatch > 1) return;

    std::vector<EventListener*> released;
    // Sweeps the records of the event just delivered, the likeliest place for removed listeners.
    // Removals under other ids are handled later through the queue.
    auto dropUnregistered = [&](const EventListener::ListenerID& listenerID) {
        ListenerVector* listeners = getListeners(listenerID);
        if (!listeners) return;
        auto sweep = [&](std::vector<EventListener*>* vector) {
            if (!vector) return;
            for (auto position = vector->begin(); position != vector->end();) {
                EventListener* listener = *position;
                if (listener->isRegistered()) {
                    ++position;
                    continue;
                }
                // The listener is released here, so its place in the queue has to go. Otherwise
                // cleanToRemovedListeners would release it a second time.
                auto queued = std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener);
                if (queued != _toRemovedListeners.end()) _toRemovedListeners.erase(queued);
                released.push_back(listener);
                position = vector->erase(position);
            }
        };
        sweep(listeners->getSceneGraphPriorityListeners());
        sweep(listeners->getFixedPriorityListeners());
        if (listeners->getSceneGraphPriorityListeners() &&
            listeners->getSceneGraphPriorityListeners()->empty()) {
            listeners->clearSceneGraphListeners();
        }
        if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty()) {
            listeners->clearFixedListeners();
        }
    };

    if (event->getType() == Event::Type::TOUCH) {
        dropUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
        dropUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        dropUnregistered(getListenerIdForEvent(event));
    }

    removeEmptyListenerRecords();

    if (!_toAddedListeners.empty()) {
        // By index: filing a listener reads this list (resuming its node's pending listeners).
        for (size_t i = 0; i < _toAddedListeners.size(); ++i) {
            EventListener* listener = _toAddedListeners[i];
            if (listener->isRegistered()) {
                // The reference taken when the listener was added passes on to the tables, so
                // nothing is retained or released here.
                forceAddEventListener(listener);
            } else {
                released.push_back(listener);
            }
        }
        _toAddedListeners.clear();
    }

    // What is left in the queue belongs to other listener ids, or to listeners that were added
    // again and so looked registered to the sweep.
    if (!_toRemovedListeners.empty()) cleanToRemovedListeners(released);
    // Needed a second time, since clearing the queue can empty records of ids that the first pass
    // found occupied.
    removeEmptyListenerRecords();

    // Last of all, when neither the tables nor the queues refer to the removed registrations any
    // more.
    releaseAll(released);
}

void EventDispatcher::cleanToRemovedListeners(std::vector<EventListener*>& released) {
    for (EventListener* listener : _toRemovedListeners) {
        // One release per queued removal, even if the id has no record left.
        released.push_back(listener);
        ListenerVector* listeners = getListeners(listener->getListenerID());
        if (!listeners) continue;
        auto takeOut = [listener](std::vector<EventListener*>* vector) -> bool {
            if (!vector) return false;
            // Finds the earliest entry. If the listener was removed and added again to the same
            // vector, the old entry goes and the new one, appended behind it, stays.
            auto position = std::find(vector->begin(), vector->end(), listener);
            if (position == vector->end()) return false;
            vector->erase(position);
            return true;
        };
        if (!takeOut(listeners->getSceneGraphPriorityListeners()))
            takeOut(listeners->getFixedPriorityListeners());
        if (listeners->getSceneGraphPriorityListeners() &&
            listeners->getSceneGraphPriorityListeners()->empty()) {
            listeners->clearSceneGraphListeners();
        }
        if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty()) {
            listeners->clearFixedListeners();
        }
    }
    _toRemovedListeners.clear();
}

void EventDispatcher::removeEmptyListenerRecords() {
    // The iterator moves on through the return value of erase, since the erased entry's own
    // iterator is no longer valid.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        if (entry->second->empty()) {
            // The flag goes first, while the entry's key can still be read. A later listener of
            // this id gets a new record and is marked dirty again when filed.
            _priorityDirtyFlagMap.erase(entry->first);
            delete entry->second;
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace ember
