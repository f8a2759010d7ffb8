#pragma once

#include "ember/core/EventListener.h"
#include "ember/core/HeldFunction.h"

namespace ember {

class Acceleration;

// Hears accelerometer samples.
class EventListenerAcceleration : public EventListener {
public:
    static constexpr const char LISTENER_ID[] = "__em_acceleration";

    using AccelerationCallback = HeldFunction<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    // False while the callback is empty: such a listener is refused rather than called.
    bool hasRequiredCallback() const override;
    EventListenerAcceleration* clone() override;

    AccelerationCallback onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const AccelerationCallback& callback);
};

}  // namespace ember
