#pragma once

#include <functional>
#include <utility>

namespace ember::test {

// Runs its action when it is destroyed, as an RAII handle does: held through a shared pointer in a
// callback, it acts when the last copy of the callback goes.
class ReleaseHandle {
public:
    explicit ReleaseHandle(std::function<void()> action) : _action(std::move(action)) {}
    ~ReleaseHandle() {
        if (_action) _action();
    }
    ReleaseHandle(const ReleaseHandle&) = delete;
    ReleaseHandle& operator=(const ReleaseHandle&) = delete;

private:
    std::function<void()> _action;
};

}  // namespace ember::test
