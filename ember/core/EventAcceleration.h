#pragma once

#include "ember/core/Acceleration.h"
#include "ember/core/Event.h"

namespace ember {

// Carries one accelerometer sample to the acceleration listeners.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration);

    const Acceleration& getAcceleration() const { return _acc; }

private:
    friend class EventListenerAcceleration;

    Acceleration _acc;
};

}  // namespace ember
