#pragma once

#include <cstdint>

#include "ember/core/Ref.h"
#include "ember/core/Timer.h"

namespace ember {

// A member function of a reference-counted object taking the time step; a subclass's member is
// passed as static_cast<SEL_SCHEDULE>(&Class::member).
using SEL_SCHEDULE = void (Ref::*)(float);

// A timer that calls a member function of its target. Neither the target nor the scheduler is
// retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();
    ~TimerTargetSelector() override;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          uint32_t repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    // Asks the scheduler to drop this timer.
    void cancel() override;

private:
    Ref* _target;
    SEL_SCHEDULE _selector;
};

}  // namespace ember
