#pragma once

#include <functional>
#include <string>

#include "ember/core/EventListener.h"

namespace ember {

class EventCustom;

// Hears the custom events of one name; the name is its listener id.
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    bool hasRequiredCallback() const override;
    EventListenerCustom* clone() override;

    // Read at the time of each event, so replacing it after registration takes effect.
    std::function<void(EventCustom*)> onCustomEvent;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);
};

}  // namespace ember
