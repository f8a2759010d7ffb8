#include "ember/scene/Node.h"

#include <algorithm>
#include <new>

#include "ember/core/Assert.h"
#include "ember/core/ComponentContainer.h"
#include "ember/core/Director.h"
#include "ember/core/EventDispatcher.h"
#include "ember/core/Scheduler.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"
#include "ember/scene/Scene.h"

namespace ember {

namespace {

// Stamped on every add and reorder, so siblings never share one. Constant-initialised.
int32_t globalOrderOfArrival = 1;

enum NodeScriptEvent : int32_t {
    kNodeEnter = 0,
    kNodeExit = 1,
    kNodeEnterTransitionDidFinish = 2,
    kNodeExitTransitionDidStart = 3,
    kNodeCleanup = 4,
};

bool nodeComparisonLess(const Node* a, const Node* b, int32_t arrivalA, int32_t arrivalB) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && arrivalA < arrivalB);
}

}  // namespace

Node* Node::create() {
    return createAutoreleased(new (std::nothrow) Node(), &Node::init);
}

Node::Node() : _director(Director::getInstance()) {
    _scheduler = _director->getScheduler();
    if (_scheduler) _scheduler->retain();
    _eventDispatcher = _director->getEventDispatcher();
    if (_eventDispatcher) _eventDispatcher->retain();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    // Children outlive their parent only through references of their own; they must not reach back.
    for (Node* child : _children) child->_parent = nullptr;

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }

    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

std::string Node::getDescription() const {
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---- Z order ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

// ---- Children ----

void Node::addChild(Node* child) {
    EMBER_ASSERT(child != nullptr, "addChild needs a child");
    if (!child) return;
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    EMBER_ASSERT(child != nullptr, "addChild needs a child");
    if (!child) return;
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    EMBER_ASSERT(child != nullptr, "addChild needs a child");
    EMBER_ASSERT(!child || child->_parent == nullptr, "the child already has a parent");
    EMBER_ASSERT(child != this, "a node cannot be its own child");
    if (!child || child->_parent != nullptr || child == this) return;

    if (_children.empty()) _children.reserve(4);
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->_orderOfArrival = globalOrderOfArrival++;

    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (_children.empty()) return nullptr;
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_nameHash == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::setName(const std::string& name) {
    _name = name;
    _nameHash = std::hash<std::string>()(name);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    const ssize_t index = _children.getIndex(child);
    if (index >= 0) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    // The exit callbacks may have changed the children; erase the child where it is now.
    if (index >= _children.size() || _children.at(index) != child) index = _children.getIndex(child);
    if (index >= 0) _children.erase(index);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    _children.clear();
}

void Node::reorderChild(Node* child, int localZOrder) {
    EMBER_ASSERT(child != nullptr, "reorderChild needs a child");
    if (!child) return;
    _reorderChildDirty = true;
    child->_orderOfArrival = globalOrderOfArrival++;
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return nodeComparisonLess(a, b, a->_orderOfArrival, b->_orderOfArrival);
    });
    _reorderChildDirty = false;
}

Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---- Life cycle ----

void Node::onEnter() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScript(this, kNodeEnter))
        return;

    if (_onEnterCallback) _onEnterCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onEnter();

    _isTransitionFinished = false;
    // By index: a child's enter may add or remove its siblings.
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onEnter();

    resume();
    _running = true;

    if (_scriptType == kScriptTypeDirect)
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScript(this, kNodeEnterTransitionDidFinish)) {
        return;
    }
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    _isTransitionFinished = true;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onEnterTransitionDidFinish();
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeEnterTransitionDidFinish);
    }
}

void Node::onExitTransitionDidStart() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScript(this, kNodeExitTransitionDidStart)) {
        return;
    }
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onExitTransitionDidStart();
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeExitTransitionDidStart);
    }
}

void Node::onExit() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScript(this, kNodeExit))
        return;

    if (_onExitCallback) _onExitCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onExit();

    // Pauses before the children exit, the reverse of enter.
    pause();
    _running = false;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onExit();

    if (_scriptType == kScriptTypeDirect)
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeExit);
}

void Node::cleanup() {
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeCleanup);
    } else if (_scriptType == kScriptTypeChecked &&
               ScriptEngineManager::sendNodeEventToScript(this, kNodeCleanup)) {
        return;
    }
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->cleanup();
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this);
}

// ---- Scheduling ----

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    if (scheduler) scheduler->retain();
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

void Node::scheduleUpdate() {
    if (_scheduler) _scheduler->scheduleUpdate(this, 0, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
}

void Node::update(float delta) {
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

// ---- Events ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this);
    if (dispatcher) dispatcher->retain();
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

// ---- Components ----

bool Node::addComponent(Component* component) {
    if (!_componentContainer) _componentContainer = new ComponentContainer(this);
    // The components are updated through the node's own per-frame update.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

// ---- Cameras ----

void Node::setCameraMask(uint16_t mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) child->setCameraMask(mask, applyChildren);
    }
}

}  // namespace ember
