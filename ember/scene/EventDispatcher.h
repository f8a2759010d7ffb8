#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/EventListener.h"
#include "ember/core/Ref.h"

namespace ember {

class Event;
class EventCustom;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class EventTouch;
class Node;
class Scene;
class Touch;

// Keeps every registered listener under its listener id and delivers events in priority order:
// fixed priorities below 0, then scene-graph listeners (the node drawn on top first), then fixed
// priorities above 0. Listeners may be added and removed from inside callbacks; such changes are
// carried out when the outermost dispatch ends. A callback may dispatch again: a dispatch keeps the
// order it began with, and a listener hears each dispatch at most once. Main thread only.
class EventDispatcher : public Ref {
public:
    enum class DirtyFlag : uint32_t {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    EventDispatcher();
    ~EventDispatcher() override;

    // The listener follows the node: paused until the node runs, ordered by where the node is drawn.
    // Refused when the listener lacks its required callback.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower priorities hear first; 0 is reserved for scene-graph listeners and refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener for the event name at fixed priority 1.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // The listener stops hearing at once; during a dispatch it leaves the tables when the outermost
    // dispatch ends. Null does nothing.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    // Every listener but those of the engine's internal custom events.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    // Called when a node's local or global z order changes: its listeners (and its descendants')
    // are re-sorted before the next delivery.
    void setDirtyForNode(Node* node);

    void dispatchEvent(Event* event);

    // Nothing is delivered while disabled.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    static const EventListener::ListenerID& getListenerIdForEvent(const Event* event);

    // The listeners of one id: fixed ones sorted by priority with the index of the first that is
    // not negative, and scene-graph ones sorted by their nodes.
    class ListenerVector {
    public:
        ListenerVector();
        ~ListenerVector();

        bool empty() const;

        void pushBack(EventListener* listener);
        // The same listeners in the same order, in vectors of this record's own.
        void copyListenersOf(const ListenerVector& other);
        void clearSceneGraphListeners();
        void clearFixedListeners();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        int64_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(int64_t index) { _gt0Index = index; }

        // Dispatches walking these vectors; while any does, they are not changed.
        void beginWalk() { ++_walks; }
        void endWalk() { --_walks; }
        bool isWalked() const { return _walks > 0; }

        ListenerVector(const ListenerVector&) = delete;
        ListenerVector& operator=(const ListenerVector&) = delete;

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        int64_t _gt0Index = 0;
        int _walks = 0;
    };

private:
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    // Takes the listeners waiting to be added that match out of the queue, unregistered, into
    // `released` (the caller releases them).
    template <class Matches>
    void dropPendingAdditions(Matches matches, std::vector<EventListener*>* released);

    // Listeners added during a dispatch wait for the next one, also when they were filed before and
    // removed in this dispatch.
    bool isDeliverable(const EventListener* listener) const;
    void dispatchEventToListeners(ListenerVector* listeners,
                                  const std::function<bool(EventListener*)>& onEvent);
    // Following claims, each scene-graph listener is offered the event once, also when no visible
    // camera admits its node any more.
    void dispatchTouchEventToListeners(ListenerVector* listeners,
                                       const std::function<bool(EventListener*)>& onEvent,
                                       bool followingClaims = false);
    // The scene-graph step of the walk above; whether a listener stopped it.
    bool deliverThroughCameras(const std::vector<EventListener*>& sceneGraph, Scene* scene,
                               const std::function<bool(EventListener*)>& onEvent, bool followingClaims);
    void dispatchTouchEvent(EventTouch* event);
    // The touches one by one to the one-by-one listeners; a swallowed touch leaves `remaining` (when
    // given), which the all-at-once listeners read next.
    void dispatchTouchesOneByOne(ListenerVector* listeners, EventTouch* event,
                                 std::vector<Touch*>* remaining);
    void walkTouchesOneByOne(ListenerVector* listeners, EventTouch* event,
                             const std::vector<Touch*>& originalTouches, std::vector<Touch*>* remaining);
    // Takes the touches out of the claims of every listener of the vector.
    static void dropClaims(const std::vector<EventListener*>* listeners, const std::vector<Touch*>& touches);
    void dispatchTouchesAllAtOnce(ListenerVector* listeners, EventTouch* event, std::vector<Touch*>& touches);
    // One touch to one listener in the event's phase; whether the listener claims (or had claimed) it.
    static bool deliverTouch(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event);

    void updateListeners(Event* event);
    void cleanToRemovedListeners(std::vector<EventListener*>& released);
    void removeEmptyListenerRecords();

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();
    // The id's listeners sorted for a walk, or null. A record that a dispatch is walking keeps the
    // order that walk began with: when it needs sorting, the sorted order goes into `sortedCopy`,
    // which is returned, and the record is sorted by the first dispatch after the walks.
    ListenerVector* listenersToWalk(const EventListener::ListenerID& listenerID, ListenerVector* sortedCopy);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    // Sorts as the flags ask; returns the flags still to do (scene-graph order waits for a scene).
    DirtyFlag sortListeners(ListenerVector* listeners, DirtyFlag flags);
    static void sortEventListenersOfFixedPriority(ListenerVector* listeners);
    void sortEventListenersOfSceneGraphPriority(ListenerVector* listeners, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);

    ListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;

    std::unordered_map<EventListener::ListenerID, ListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace ember
