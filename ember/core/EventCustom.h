#pragma once

#include <string>

#include "ember/core/Event.h"

namespace ember {

// An event known by its name; listeners register for that name.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace ember
