#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ember/core/Ref.h"
#include "ember/core/Vector.h"

namespace ember {

class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class Scene;
class Scheduler;

// The scene-graph node. Children are kept in a retaining vector ordered by local z order and then
// by order of arrival; a node is running between its enter and its exit.
class Node : public Ref {
public:
    static Node* create();

    ~Node() override;

    virtual std::string getDescription() const;

    // Z order among siblings; a change re-sorts the parent's children and this node's listeners.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value and nothing else.
    virtual void setLocalZOrderRaw(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    // The render-order key; a change re-sorts this node's listeners.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setVisible(bool visible) { _visible = visible; }
    virtual bool isVisible() const { return _visible; }

    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent) { _parent = parent; }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Moves the child behind its siblings of equal z order.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when an add or reorder has marked them.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);

    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // The scene at the root of this node's tree, or null (also for a scene itself).
    virtual Scene* getScene() const;

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    virtual void resume();
    virtual void pause();
    // Hands the time step to the components.
    virtual void update(float delta);

    // A per-frame call of update at priority 0, paused while the node is not running.
    void scheduleUpdate();
    void unscheduleUpdate();

    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Which cameras draw this node and deliver touches to its listeners.
    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);
    uint16_t getCameraMask() const { return _cameraMask; }

    virtual bool init() { return true; }

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

protected:
    Node();

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);

    int32_t _localZOrder = 0;
    float _globalZOrder = 0.0f;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    int32_t _tag = -1;
    std::string _name;
    size_t _nameHash = 0;
    int32_t _orderOfArrival = 0;
    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;
    int32_t _scriptType = 0;
    ComponentContainer* _componentContainer = nullptr;
    uint16_t _cameraMask = 1;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;
};

}  // namespace ember
