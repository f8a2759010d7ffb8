/*
 * Runs queued closures on a fixed set of threads, one queue per task type, so work of one type
 * keeps its order while different types run side by side. The pool picks a ThreadTasks by type,
 * which pushes the task and its callback under the queue mutex. Its run loop pops the pair and
 * calls both outside the lock, until stop sets the flag and joins the thread.
 */
#include "ember/core/AsyncTaskPool.h"

#include <new>
#include <utility>

namespace ember {

namespace {

AsyncTaskPool* sharedPool = nullptr;

}  // namespace

AsyncTaskPool* AsyncTaskPool::getInstance() {
    if (!sharedPool) sharedPool = new (std::nothrow) AsyncTaskPool();
    return sharedPool;
}

void AsyncTaskPool::destroyInstance() {
    delete sharedPool;
    sharedPool = nullptr;
}

AsyncTaskPool::~AsyncTaskPool() {
    for (size_t i = kThreadCount; i-- > 0;) _threadTasks[i].stop();
}

void AsyncTaskPool::enqueue(TaskType type, std::function<void()> task, std::function<void()> done) {
    const auto index = static_cast<size_t>(type);
    // The type is the array index, so NETWORK (1) goes to _threadTasks[1]; a value cast from
    // outside the enum, such as 3, is dropped.
    if (index >= kThreadCount) return;
    _threadTasks[index].enqueue(std::move(task), std::move(done));
}

// _thread is the last member declared, so the mutex, condition and queues that run uses exist
// before the thread starts.
AsyncTaskPool::ThreadTasks::ThreadTasks() : _thread(&ThreadTasks::run, this) {}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    // After the pool's destructor has stopped this thread, it is no longer joinable and this
    // second call joins nothing.
    stop();
}

void AsyncTaskPool::ThreadTasks::enqueue(std::function<void()> task, std::function<void()> done) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return;
        _tasks.push(std::move(task));
        _taskCallbacks.push(std::move(done));
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::stop() {
    {
        // Destroyed after the lock is released: a task's captures may run arbitrary code as they go.
        std::queue<std::function<void()>> droppedTasks;
        std::queue<std::function<void()>> droppedCallbacks;
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            _stop = true;
            droppedTasks.swap(_tasks);
            droppedCallbacks.swap(_taskCallbacks);
        }
    }
    _condition.notify_all();
    if (_thread.joinable()) _thread.join();
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> task;
        std::function<void()> done;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            // Tested before taking a task, so stopping wins over queued work.
            if (_stop) return;
            task = std::move(_tasks.front());
            _tasks.pop();
            done = std::move(_taskCallbacks.front());
            _taskCallbacks.pop();
        }
        // The mutex is free here, so a task may enqueue more work on its own thread without
        // deadlocking.
        if (task) task();
        if (done) done();
    }
}

}  // namespace ember
