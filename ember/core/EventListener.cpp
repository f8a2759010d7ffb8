/*
 * Sets up the state shared by listener kinds, whose own init calls this one.
 */
#include "ember/core/EventListener.h"

namespace ember {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    // Fixed priority and node are not reset here; they keep their current values.
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

}  // namespace ember
