#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class Component;
class Node;

// The components of one node, by name; each holds one reference. Owned by its node.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* node);
    // The node removes every component before it deletes the container.
    ~ComponentContainer();

    // False, changing nothing, when a component of that name is present.
    bool add(Component* component);
    // False when no component has the name.
    bool remove(const std::string& name);
    bool remove(Component* component);
    // Also stops the owner's per-frame update.
    void removeAll();

    // Every component's update with the time step.
    void visit(float delta);
    void onEnter();
    void onExit();

    bool isEmpty() const { return _componentMap.empty(); }

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

private:
    // Calls fn for each component present when the walk starts and still present when its turn
    // comes, so that callbacks may add or remove components.
    template <typename Fn>
    void forEachComponent(Fn fn);

    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;
};

}  // namespace ember
