#pragma once

#include <cstdint>
#include <vector>

#include "ember/core/Event.h"

namespace ember {

class Touch;

// The touches of one phase. The touches belong to their producer (the GL view); the event holds
// plain pointers for the length of one dispatch.
class EventTouch : public Event {
public:
    // Touches tracked at once; the identifiers listeners see are slot numbers below this.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace ember
