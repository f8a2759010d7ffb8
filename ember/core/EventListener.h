#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ember/core/Ref.h"

namespace ember {

class Event;
class Node;

// Base of the five listener kinds. The dispatcher files listeners under their listener id and
// manages their priority, node, registered and paused state; the enabled flag is the user's.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the callbacks this kind cannot work without are set; the dispatcher refuses the
    // listener otherwise.
    virtual bool hasRequiredCallback() const = 0;
    // A new autoreleased listener of the same kind with the same callbacks (not registered), or null.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for a listener with scene-graph priority.
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();

    // Stores the kind, the id and the on-event callback; the listener starts unregistered, paused
    // and enabled.
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;

private:
    friend class EventDispatcher;

    void setRegistered(bool registered) { _isRegistered = registered; }
    void setPaused(bool paused) { _paused = paused; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }

    Type _type = Type::CUSTOM;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
};

}  // namespace ember
