/*
 * Binds a timer to a member function of its target: the base class's update decides when trigger
 * runs, and calls cancel once the repeats are used up.
 */
#include "ember/core/TimerTargetSelector.h"

#include "ember/core/Scheduler.h"

namespace ember {

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

TimerTargetSelector::~TimerTargetSelector() = default;

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target,
                                           float seconds, uint32_t repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel() {
    // The scheduler is given the selector and target pair, not this timer's address.
    if (_scheduler) _scheduler->unschedule(_selector, _target);
}

}  // namespace ember
