#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace ember {

// Three background threads, each running its own queue of tasks in order. Nothing in the engine
// starts the pool; the director's reset shuts it down when someone has.
class AsyncTaskPool {
public:
    enum class TaskType : size_t {
        IO = 0,
        NETWORK = 1,
        OTHER = 2,
    };
    static constexpr size_t kThreadCount = 3;

    // Creates the pool and its threads on first use.
    static AsyncTaskPool* getInstance();
    // Shuts the threads down from the last to the first (queued work is dropped, running work
    // finishes), then frees the pool. Nothing when there is no pool.
    static void destroyInstance();

    // Runs task and then done on the thread of the type. Either may be empty.
    void enqueue(TaskType type, std::function<void()> task, std::function<void()> done = nullptr);

    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

private:
    // One thread and its queue of tasks, each with its completion callback.
    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();

        void enqueue(std::function<void()> task, std::function<void()> done);
        // Stops the thread: drops what is queued, wakes it and waits for it.
        void stop();

        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

    private:
        void run();

        std::queue<std::function<void()>> _tasks;
        std::queue<std::function<void()>> _taskCallbacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
        std::thread _thread;
    };

    AsyncTaskPool() = default;
    ~AsyncTaskPool();

    ThreadTasks _threadTasks[kThreadCount];
};

}  // namespace ember
