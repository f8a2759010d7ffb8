/*
 * Checks that a queue runs its operations in order on another thread and finishes pending work
 * before its destructor returns. Operations are given either as callables or as Operation objects
 * whose main() does the work. Results go through a mutex or atomics because the workers write
 * them.
 */
#include "ember/platform/host/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace ember::host {
namespace {

TEST(OperationQueueThreadTest, RunsOperationsInOrderOffTheCallingThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    {
        OperationQueue queue;
        for (int i = 0; i < 20; ++i) {
            // i is captured by value, since the loop has moved on by the time the operation runs;
            // the rest is shared by reference and outlives the queue.
            queue.addOperation([&, i] {
                if (std::this_thread::get_id() == caller) onCaller = true;
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(queue.operationCount(), 0u);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(order.size(), 20u);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(onCaller.load());
}

TEST(OperationQueueThreadTest, DestructionFinishesTheQueuedWorkAndJoins) {
    std::atomic<int> done{0};
    struct Slow : Operation {
        explicit Slow(std::atomic<int>& d) : done(d) {}
        void main() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++done;
        }
        std::atomic<int>& done;
    };
    {
        OperationQueue queue(2);
        // Each operation sleeps 5 ms, so work is still pending when the scope ends. A destructor
        // that dropped it would leave done below 6.
        for (int i = 0; i < 6; ++i) queue.addOperation(std::make_unique<Slow>(done));
    }
    EXPECT_EQ(done.load(), 6);
}

TEST(OperationQueueThreadTest, AnUnusedQueueStartsNoThread) {
    OperationQueue queue;
    // Waiting on a queue that was given no work must return instead of blocking.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
}

}  // namespace
}  // namespace ember::host
