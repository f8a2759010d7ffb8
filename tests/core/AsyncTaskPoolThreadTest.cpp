/*
 * Exercises a shared pool of task threads through its singleton: the order of tasks and callbacks,
 * and what destruction does to running and queued work. For the second part a task blocks in a
 * Gate, the test thread waits until that has happened, and only then destroys the pool. Results
 * come back through atomics or through vectors and flags guarded by a mutex. Each test finishes by
 * destroying the instance, so that the next one starts without a pool.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ember/core/AsyncTaskPool.h"

using ember::AsyncTaskPool;

namespace {

// Holds a task thread until released, so that work queued behind it stays queued.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(_mutex);
        _entered = true;
        // The task and the test thread wait on the same condition variable with different
        // predicates, so all waiters are woken and each checks its own flag.
        _changed.notify_all();
        // The predicate is tested before sleeping, so an open() that came first is not lost. The
        // mutex is released during the wait, which lets open() take it.
        _changed.wait(lock, [this] { return _open; });
    }
    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _entered; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
};

}  // namespace

TEST(AsyncTaskPoolThreadTest, DestroyWithoutAPoolDoesNothing) {
    AsyncTaskPool::destroyInstance();
    AsyncTaskPool::destroyInstance();
    SUCCEED();
}

TEST(AsyncTaskPoolThreadTest, TasksRunInOrderWithTheirCallbacks) {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> order;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    ASSERT_EQ(pool, AsyncTaskPool::getInstance());
    for (int i = 0; i < 3; ++i) {
        pool->enqueue(
            AsyncTaskPool::TaskType::IO,
            [&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            },
            [&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(10 + i);
                done.notify_all();
            });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Six entries are three tasks plus three callbacks. The time limit turns a lost callback
        // into a failure rather than a hang.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 6; }));
    }
    // The callback of task i adds 10 + i and must come before task i + 1 starts, hence 0, 10, 1,
    // 11 and not 0, 1, 2, 10.
    EXPECT_EQ(order, (std::vector<int>{0, 10, 1, 11, 2, 12}));
    AsyncTaskPool::destroyInstance();
}

TEST(AsyncTaskPoolThreadTest, DestroyDropsQueuedWorkAndWaitsForTheRunningTask) {
    // Each thread is held in its first task until the queue behind it is dropped: the dropped work
    // owns the object whose destruction opens the gate.
    struct OpensWhenDropped {
        Gate* gate;
        ~OpensWhenDropped() { gate->open(); }
    };
    Gate gates[AsyncTaskPool::kThreadCount];
    std::atomic<int> finished{0};
    std::atomic<int> ran{0};
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    const AsyncTaskPool::TaskType types[] = {AsyncTaskPool::TaskType::IO, AsyncTaskPool::TaskType::NETWORK,
                                             AsyncTaskPool::TaskType::OTHER};
    for (size_t i = 0; i < AsyncTaskPool::kThreadCount; ++i) {
        Gate* gate = &gates[i];
        pool->enqueue(types[i], [gate, &finished] {
            gate->wait();
            ++finished;
        });
        // The local pointer ends with this iteration, so from then on the queued closure keeps the
        // opener alive. Its task cannot run while the gate is shut, so only dropping that closure
        // opens the gate.
        std::shared_ptr<OpensWhenDropped> opener(new OpensWhenDropped{gate});
        pool->enqueue(
            types[i], [opener, &ran] { ++ran; }, [&ran] { ++ran; });
        for (int j = 0; j < 4; ++j)
            pool->enqueue(
                types[i], [&ran] { ++ran; }, [&ran] { ++ran; });
    }
    // Every first task must be running before the pool is destroyed. One still queued would be
    // dropped with the rest, and finished would stay below 3.
    for (Gate& gate : gates) gate.waitUntilEntered();

    // The queues must be dropped before the threads are joined. In the opposite order the join
    // would wait for tasks whose gates nobody opens.
    AsyncTaskPool::destroyInstance();
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(ran.load(), 0);

    // A later use starts a fresh pool.
    std::atomic<bool> fresh{false};
    std::mutex mutex;
    std::condition_variable done;
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::OTHER, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        fresh = true;
        done.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return fresh.load(); }));
    }
    AsyncTaskPool::destroyInstance();
}
