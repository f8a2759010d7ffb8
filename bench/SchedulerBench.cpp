// Cost of one scheduler update: per-frame entries and interval timers, per entry.
#include <benchmark/benchmark.h>

#include <vector>

#include "ember/core/Ref.h"
#include "ember/core/Scheduler.h"

using ember::Ref;
using ember::Scheduler;
using ember::ScheduleSelector;

namespace {

// Both members take a float and return nothing, so either can be handed to the scheduler as a
// selector, and both add to the same total.
class Ticker : public Ref {
public:
    Ticker() = default;
    void update(float dt) { _total += dt; }
    void tick(float dt) { _total += dt; }
    float total() const { return _total; }

private:
    float _total = 0.0f;
};

// Holds the creation reference of each ticker and gives it back on destruction, so the tickers
// live at least as long as this object.
struct Targets {
    explicit Targets(int count) {
        for (int i = 0; i < count; ++i) tickers.push_back(new Ticker());
    }
    ~Targets() {
        for (Ticker* ticker : tickers) ticker->release();
    }
    std::vector<Ticker*> tickers;
};

// The rate divides the entry count by the run's CPU time and the inversion turns that into seconds
// per entry: 100 updates of 10,000 entries in 0.01 s give 0.01 / 1,000,000, or 10 ns.
void perEntry(benchmark::State& state, int entries) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entries);
    state.counters["ns_per_entry"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * entries,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Node updates: priority 0, in scheduling order.
static void BM_SchedulerUpdatePerFrame(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Targets targets(entries);
    auto* scheduler = new Scheduler();
    for (Ticker* ticker : targets.tickers) scheduler->scheduleUpdate(ticker, 0, false);
    for (auto _ : state) scheduler->update(1.0f / 60);
    benchmark::DoNotOptimize(targets.tickers.front()->total());
    perEntry(state, entries);
    // Released by hand while the targets still exist, as their destructor only runs when the
    // function returns.
    scheduler->release();
}
BENCHMARK(BM_SchedulerUpdatePerFrame)->Arg(10000);

// The same spread over priorities, which walks three lists.
static void BM_SchedulerUpdatePerFrameMixedPriorities(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Targets targets(entries);
    auto* scheduler = new Scheduler();
    // The priorities cycle through -2, -1, 0, 1 and 2, so 10,000 entries give 4,000 below zero,
    // 2,000 at zero and 4,000 above.
    for (int i = 0; i < entries; ++i) scheduler->scheduleUpdate(targets.tickers[i], i % 5 - 2, false);
    for (auto _ : state) scheduler->update(1.0f / 60);
    perEntry(state, entries);
    scheduler->release();
}
BENCHMARK(BM_SchedulerUpdatePerFrameMixedPriorities)->Arg(10000);

// 10,000 interval timers firing every update: one on each of 10,000 targets, or two (two members) on
// each of 5,000.
static void BM_SchedulerUpdateTimers(benchmark::State& state) {
    const int targetCount = static_cast<int>(state.range(0));
    const int timersEach = static_cast<int>(state.range(1));
    Targets targets(targetCount);
    auto* scheduler = new Scheduler();
    const ScheduleSelector tick = static_cast<ScheduleSelector>(&Ticker::tick);
    const ScheduleSelector update = static_cast<ScheduleSelector>(&Ticker::update);
    const ScheduleSelector selectors[] = {tick, update};
    for (Ticker* ticker : targets.tickers) {
        // One timer each uses tick alone, two use tick and update. A third would repeat a selector
        // on the same target.
        for (int t = 0; t < timersEach; ++t) scheduler->schedule(selectors[t % 2], ticker, 0.0f, false);
    }
    scheduler->update(0.0f);  // the timers start counting
    for (auto _ : state) scheduler->update(1.0f / 60);
    // Both argument pairs come to 10,000 timers, so their figures per entry compare directly.
    perEntry(state, targetCount * timersEach);
    scheduler->release();
}
BENCHMARK(BM_SchedulerUpdateTimers)->Args({10000, 1})->Args({5000, 2});

// A frame with nothing handed over must not pay for the lock.
static void BM_SchedulerUpdateEmpty(benchmark::State& state) {
    auto* scheduler = new Scheduler();
    // Nothing is scheduled, so the plain time per iteration is the result and there is no entry
    // count to divide by.
    for (auto _ : state) scheduler->update(1.0f / 60);
    scheduler->release();
}
BENCHMARK(BM_SchedulerUpdateEmpty);
