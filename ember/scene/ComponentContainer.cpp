/*
 * Keeps a node's components by name and passes the node's enter, exit and update calls on to them.
 * Each entry holds a reference taken on adding, released only after the component has been told of
 * its removal and has lost its owner. Calls to all components walk a retained snapshot, so
 * callbacks may change the map. The destructor releases nothing, so the components must be removed
 * before it runs.
 */
#include "ember/scene/ComponentContainer.h"

#include <utility>

#include "ember/core/Assert.h"
#include "ember/core/Component.h"
#include "ember/scene/Node.h"

namespace ember {

ComponentContainer::ComponentContainer(Node* node) : _owner(node) {
    _componentMap.max_load_factor(1.0f);
}

ComponentContainer::~ComponentContainer() = default;

bool ComponentContainer::add(Component* component) {
    EMBER_ASSERT(component != nullptr, "add needs a component");
    if (!component) return false;
    const std::string& name = component->getName();
    if (_componentMap.count(name) != 0) return false;
    _componentMap.emplace(name, component);
    // The reference and the owner are in place before the callback, which can therefore use the
    // node or even remove the component again.
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    auto found = _componentMap.find(name);
    if (found == _componentMap.end()) return false;
    Component* component = found->second;
    // Erased before the callback, so a nested removal of the same name returns false instead of
    // releasing twice; the map's reference keeps the component alive until the release below.
    _componentMap.erase(found);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!component) return false;
    // A copy: the name lives in the component, which the removal may delete.
    const std::string name = component->getName();
    return remove(name);
}

void ComponentContainer::removeAll() {
    // An empty container returns here and leaves the owner's update scheduled.
    if (_componentMap.empty()) return;
    // Taken out first, so that an on-remove callback finds the container already empty instead of
    // invalidating the walk.
    std::unordered_map<std::string, Component*> components;
    components.swap(_componentMap);
    _componentMap.max_load_factor(1.0f);
    for (auto& entry : components) {
        Component* component = entry.second;
        component->onRemove();
        component->setOwner(nullptr);
        component->release();
    }
    if (_owner) _owner->unscheduleUpdate();
}

template <typename Fn>
void ComponentContainer::forEachComponent(Fn fn) {
    std::vector<Component*> components;
    components.reserve(_componentMap.size());
    for (auto& entry : _componentMap) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    for (Component* component : components) {
        // Comparing the pointer as well as the name skips a component that was replaced by another
        // of the same name during the walk.
        auto found = _componentMap.find(component->getName());
        if (found != _componentMap.end() && found->second == component) fn(component);
    }
    for (Component* component : components) component->release();
}

void ComponentContainer::visit(float delta) {
    if (_componentMap.empty()) return;
    Node* owner = _owner;
    // An update may drop the last outside reference to the node, which would delete this container
    // in the middle of the walk.
    if (owner) owner->retain();
    forEachComponent([delta](Component* component) { component->update(delta); });
    if (owner) owner->release();
}

void ComponentContainer::onEnter() {
    forEachComponent([](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachComponent([](Component* component) { component->onExit(); });
}

}  // namespace ember
