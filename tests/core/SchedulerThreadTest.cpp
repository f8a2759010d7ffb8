#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "ember/core/Scheduler.h"

using ember::Scheduler;

namespace {

// Stands in for a node's update on the main thread.
struct Frame {
    int calls = 0;
    void update(float) { ++calls; }
};

}  // namespace

TEST(SchedulerThreadTest, FunctionsFromManyThreadsRunOnceEachOnTheMainThreadInTheirOrder) {
    constexpr int kProducers = 4;
    constexpr int kFunctionsEach = 3000;
    auto* scheduler = new Scheduler();
    Frame frame;
    scheduler->scheduleUpdate(&frame, 0, false);

    const std::thread::id mainThread = std::this_thread::get_id();
    // Touched only by the queued functions, so only on the main thread.
    std::vector<std::vector<int>> ran(kProducers);
    int offThread = 0;
    std::atomic<int> producersDone{0};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kFunctionsEach; ++i) {
                scheduler->performInMainLoop([&, p, i] {
                    if (std::this_thread::get_id() != mainThread) ++offThread;
                    ran[p].push_back(i);
                    // A function may hand over another one without deadlock; it waits a frame.
                    if (i == kFunctionsEach - 1) {
                        scheduler->performInMainLoop([&, p] { ran[p].push_back(-1); });
                    }
                });
                if (i % 500 == 0) std::this_thread::yield();
            }
            producersDone.fetch_add(1);
        });
    }

    int frames = 0;
    while (producersDone.load() < kProducers) {
        scheduler->update(1.0f / 60);
        ++frames;
    }
    for (std::thread& producer : producers) producer.join();
    scheduler->update(1.0f / 60);  // what came after the last frame above
    scheduler->update(1.0f / 60);  // what those functions handed over
    frames += 2;

    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(frame.calls, frames);
    for (int p = 0; p < kProducers; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(ran[p].size(), static_cast<size_t>(kFunctionsEach + 1));
        for (int i = 0; i < kFunctionsEach; ++i) ASSERT_EQ(ran[p][i], i);
        EXPECT_EQ(ran[p].back(), -1);
    }
    scheduler->release();
}
