/*
 * Starts queued operations in order of arrival on a pool of threads that grows with demand up to a
 * limit. Adding wakes a worker, which takes the front operation, runs it unlocked and signals the
 * idle condition once nothing is pending or running. One mutex guards all of this state.
 */
#include "ember/platform/host/OperationQueue.h"

#include <algorithm>

namespace ember::host {

namespace {

class FunctionOperation : public Operation {
public:
    explicit FunctionOperation(std::function<void()> fn) : _fn(std::move(fn)) {}
    void main() override {
        if (_fn) _fn();
    }

private:
    std::function<void()> _fn;
};

}  // namespace

OperationQueue::OperationQueue(int maxConcurrentOperations)
    : _maxThreads(std::max(1, maxConcurrentOperations)) {}

OperationQueue::~OperationQueue() {
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Waits for the queue to drain before stopping, so the woken workers find nothing pending
        // and return, which lets join() finish.
        _idle.wait(lock, [this] { return _pending.empty() && _running == 0; });
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& thread : _threads) thread.join();
}

void OperationQueue::addOperation(std::unique_ptr<Operation> operation) {
    if (!operation) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _pending.push_back(std::move(operation));
    // The new operation is already counted: with one idle thread 1 < 1 + 0 fails and it is reused,
    // with one busy thread 1 < 1 + 1 holds and a second starts if the limit allows.
    if (static_cast<int>(_threads.size()) < _maxThreads && _threads.size() < _pending.size() + _running) {
        _threads.emplace_back([this] { work(); });
    }
    _wake.notify_one();
}

void OperationQueue::addOperation(std::function<void()> fn) {
    addOperation(std::make_unique<FunctionOperation>(std::move(fn)));
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(_mutex);
    _idle.wait(lock, [this] { return _pending.empty() && _running == 0; });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _pending.size() + _running;
}

void OperationQueue::work() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_pending.empty(); });
        if (_pending.empty()) return;  // stopping, nothing left
        std::unique_ptr<Operation> operation = std::move(_pending.front());
        _pending.pop_front();
        ++_running;
        lock.unlock();
        operation->main();
        // Destroyed outside the lock and before the count drops, so whoever waits for idle also
        // waits for the destructor.
        operation.reset();
        lock.lock();
        --_running;
        if (_pending.empty() && _running == 0) _idle.notify_all();
    }
}

}  // namespace ember::host
