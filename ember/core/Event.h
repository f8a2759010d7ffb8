#pragma once

#include <cstdint>

#include "ember/core/Ref.h"

namespace ember {

class Node;

// What the event dispatcher delivers. Producers usually make events on the stack for one dispatch.
class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    ~Event() override;

    Type getType() const { return _type; }

    // Ends the delivery of this event after the listener that calls it.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called (set by the dispatcher before each call).
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    explicit Event(Type type);

private:
    friend class EventDispatcher;

    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

}  // namespace ember
