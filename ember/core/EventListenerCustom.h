#pragma once

#include <string>

#include "ember/core/EventListener.h"
#include "ember/core/HeldFunction.h"

namespace ember {

class EventCustom;

// Hears the custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = HeldFunction<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);

    bool hasRequiredCallback() const override;
    EventListenerCustom* clone() override;

    // Read at the time of each event, so replacing it after registration takes effect.
    CustomCallback onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const CustomCallback& callback);
};

}  // namespace ember
