/*
 * Declares a listener that receives touches as a list, with one callback for each phase of a
 * touch.
 */
#pragma once

#include <vector>

#include "ember/core/EventListener.h"
#include "ember/core/HeldFunction.h"

namespace ember {

class Touch;

// Hears the touches of a phase together: those no per-touch listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static constexpr const char LISTENER_ID[] = "__em_touch_all_at_once";

    using TouchesCallback = HeldFunction<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    // True as soon as one of the four callbacks is set.
    bool hasRequiredCallback() const override;
    EventListenerTouchAllAtOnce* clone() override;

    // Each callback also gets the event, through which it can stop further delivery.
    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace ember
