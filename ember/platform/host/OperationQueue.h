#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ember::host {

// One piece of work for an OperationQueue.
class Operation {
public:
    virtual ~Operation() = default;
    virtual void main() {}
};

// Runs operations on worker threads that it owns: started on the first operation, joined when the queue
// is destroyed, after every operation already added has run.
class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperations = 1);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::unique_ptr<Operation> operation);
    void addOperation(std::function<void()> fn);

    // Blocks until every operation added so far has run.
    void waitUntilAllOperationsAreFinished();
    // Operations added and not finished yet.
    std::size_t operationCount() const;

private:
    void work();

    const int _maxThreads;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::unique_ptr<Operation>> _pending;
    std::size_t _running = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace ember::host
