#pragma once

#include <cstdint>

#include "ember/core/Ref.h"
#include "ember/core/Timer.h"

namespace ember {

// A member function of a reference-counted object taking the time step; a subclass's member is
// passed as static_cast<ScheduleSelector>(&Class::member).
using ScheduleSelector = void (Ref::*)(float);

// A timer that calls a member function of its target. Neither the target nor the scheduler is
// retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();
    ~TimerTargetSelector() override;

    bool initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float seconds,
                          uint32_t repeat, float delay);

    ScheduleSelector getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    // Asks the scheduler to drop this timer.
    void cancel() override;

private:
    Ref* _target;
    ScheduleSelector _selector;
};

}  // namespace ember
