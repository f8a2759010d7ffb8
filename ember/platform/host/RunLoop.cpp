/*
 * Runs posted functions and timers in batches on the thread that calls drain() or endTurn(). Each
 * batch is taken out under _mutex and run with the mutex released, because the mutex is not
 * recursive and a callback may post, add or cancel. The same mutex guards the queues, the timers
 * and the clock. One flag for each kind of batch makes a nested call return 0.
 */
#include "ember/platform/host/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace ember::host {

namespace {

// Dynamic initialisation of this object runs on the thread that starts the process.
const std::thread::id g_mainThreadId = std::this_thread::get_id();

}  // namespace

RunLoop::RunLoop() : _clock(std::make_shared<SteadyClock>()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // never destroyed: worker threads may still post at exit
    return *loop;
}

bool RunLoop::isMainThread() {
    return std::this_thread::get_id() == g_mainThreadId;
}

void RunLoop::post(std::function<void()> fn) {
    // An empty function is dropped here, since calling it in drain() would throw.
    if (!fn) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _posted.push_back(std::move(fn));
}

RunLoop::TimerId RunLoop::addTimer(double interval, bool repeats, std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_mutex);
    Timer timer;
    // A negative interval counts as 0, which makes the timer due at once.
    timer.interval = std::max(0.0, interval);
    timer.fireTime = _clock->now() + timer.interval;
    timer.repeats = repeats;
    timer.fn = std::make_shared<std::function<void()>>(std::move(fn));
    const TimerId id = _nextTimerId++;
    _timers.emplace(id, std::move(timer));
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    std::lock_guard<std::mutex> lock(_mutex);
    _timers.erase(id);
}

bool RunLoop::hasTimer(TimerId id) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _timers.count(id) != 0;
}

std::size_t RunLoop::timerCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _timers.size();
}

double RunLoop::nextFireTime(const Timer& timer, double now) {
    // A repeating timer without an interval is due again immediately, yet fires once a drain
    // because drain() works from a fixed list of ids.
    if (!(timer.interval > 0.0)) return now;
    // The next due time after now on the timer's own schedule: a late timer fires once and skips the
    // periods it missed, so that a timer checked once a turn does not lose time at every firing.
    double next = timer.fireTime + timer.interval;
    // With fireTime 10, interval 2 and now 15, next starts at 12, floor(3 / 2 + 1) adds two
    // periods, and the timer is due at 16.
    if (next <= now) next += std::floor((now - next) / timer.interval + 1.0) * timer.interval;
    if (next <= now) next = now + timer.interval;  // rounding
    return next;
}

std::size_t RunLoop::drain() {
    std::vector<std::function<void()>> posted;
    std::vector<TimerId> due;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_draining) return 0;
        _draining = true;
        posted.swap(_posted);
    }
    std::size_t ran = 0;
    for (auto& fn : posted) {
        fn();
        ++ran;
    }
    {
        // The due list is made after the posted functions have run, so it reflects timers they
        // added or cancelled. It follows the map's order, by id and not by due time.
        std::lock_guard<std::mutex> lock(_mutex);
        const double now = _clock->now();
        for (const auto& [id, timer] : _timers) {
            if (timer.fireTime <= now) due.push_back(id);
        }
    }
    for (TimerId id : due) {
        std::shared_ptr<std::function<void()>> fn;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            auto it = _timers.find(id);
            if (it == _timers.end()) continue;  // cancelled by an earlier callback
            // This shared copy keeps the function alive while it runs, even if it cancels its own
            // timer or was erased below as a one-shot.
            fn = it->second.fn;
            if (it->second.repeats) {
                it->second.fireTime = nextFireTime(it->second, _clock->now());
            } else {
                _timers.erase(it);
            }
        }
        (*fn)();
        ++ran;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _draining = false;
    return ran;
}

void RunLoop::performAtEndOfTurn(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _atEndOfTurn.push_back(std::move(fn));
}

std::size_t RunLoop::endTurn() {
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_endingTurn) return 0;
        _endingTurn = true;
        // Work queued by these functions lands in the emptied member and waits for the next turn.
        queued.swap(_atEndOfTurn);
    }
    for (auto& fn : queued) fn();
    std::lock_guard<std::mutex> lock(_mutex);
    _endingTurn = false;
    return queued.size();
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<SteadyClock>();
    std::lock_guard<std::mutex> lock(_mutex);
    const double oldNow = _clock->now();
    const double newNow = clock->now();
    for (auto& [id, timer] : _timers) {
        // A timer due at 105 when the old clock reads 100 is due at 5 on a new clock reading 0. An
        // overdue one becomes due at once.
        timer.fireTime = newNow + std::max(0.0, timer.fireTime - oldNow);
    }
    _clock = std::move(clock);
}

double RunLoop::now() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _clock->now();
}

}  // namespace ember::host
