#include "ember/core/Timer.h"

#include <cmath>

namespace ember {

Timer::Timer()
    : _scheduler(nullptr),
      _elapsed(-1.0f),
      _runForever(false),
      _useDelay(false),
      _timesExecuted(0),
      _repeat(0),
      _delay(0.0f),
      _interval(0.0f),
      _aborted(false) {}

Timer::~Timer() = default;

void Timer::setupTimerWithInterval(float seconds, uint32_t repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
    _timesExecuted = 0;
}

void Timer::update(float dt, const bool* held) {
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    // An infinite or undefined step carries no usable time and would poison elapsed for good.
    if (!std::isfinite(dt)) return;
    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay) return;
        trigger(_delay);
        if (_aborted) return;
        _elapsed -= _delay;
        _timesExecuted += 1;
        _useDelay = false;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return;
        }
        if (held && *held) return;
    }

    const float step = _interval > 0.0f ? _interval : _elapsed;
    uint32_t fired = 0;
    while (_elapsed >= step) {
        if (fired == MAX_CATCH_UP_TRIGGERS) {
            // Past this point subtracting the step may not even change a float elapsed; keep only
            // the part of an interval that is left.
            _elapsed = std::fmod(_elapsed, step);
            if (!std::isfinite(_elapsed)) _elapsed = 0.0f;
            return;
        }
        trigger(step);
        if (_aborted) return;
        _elapsed -= step;
        _timesExecuted += 1;
        ++fired;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return;
        }
        if (_elapsed <= 0.0f || (held && *held)) return;
    }
}

}  // namespace ember
