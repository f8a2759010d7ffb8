#pragma once

#include <string>

#include "ember/core/Ref.h"

namespace ember {

class Node;

// A named part of a node, updated with it every frame and told when the node enters or exits and
// when the component is added or removed. The engine itself defines none.
class Component : public Ref {
public:
    ~Component() override;

    virtual void setOwner(Node* owner) { _owner = owner; }
    virtual void update(float delta);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    Node* getOwner() const { return _owner; }
    const std::string& getName() const { return _name; }
    // The container files a component under its name when it is added.
    void setName(const std::string& name) { _name = name; }

protected:
    Component();

private:
    std::string _name;
    Node* _owner = nullptr;
};

}  // namespace ember
