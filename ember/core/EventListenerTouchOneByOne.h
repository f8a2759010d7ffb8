#pragma once

#include <vector>

#include "ember/core/EventListener.h"
#include "ember/core/HeldFunction.h"

namespace ember {

class Touch;

// Hears each touch on its own. A touch it claims in began is followed by it to its end; with
// swallowing on, a claimed touch is kept from the listeners after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char LISTENER_ID[] = "__em_touch_one_by_one";

    using TouchBeganCallback = HeldFunction<bool(Touch*, Event*)>;
    using TouchCallback = HeldFunction<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    bool hasRequiredCallback() const override;
    EventListenerTouchOneByOne* clone() override;

    // True claims the touch; without a claim the listener hears nothing more of it.
    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

protected:
    EventListenerTouchOneByOne();
    bool init();

private:
    friend class EventDispatcher;

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

}  // namespace ember
