#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ember {

template <class Signature>
class HeldFunction;

// The function object the engine keeps for a callback it calls in place (a listener's callbacks, a
// node's life-cycle callbacks, a menu item's callback and the like). A call holds the function it
// runs until it returns, so the callback may replace or clear itself through its setter, or destroy
// the holder, while it runs; a new function takes effect from the next call. A call neither copies
// nor allocates: setting a function allocates once, and copies of a holder are independent copies.
template <class R, class... Args>
class HeldFunction<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    HeldFunction() noexcept = default;
    HeldFunction(std::nullptr_t) noexcept {}
    // Anything a std::function of this signature can hold: a lambda, a std::function, a pointer.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, HeldFunction> &&
                                                std::is_constructible_v<Function, F>>>
    HeldFunction(F&& function) {
        hold(Function(std::forward<F>(function)));
    }

    HeldFunction(const HeldFunction& other) {
        if (other._held) _held = std::make_shared<Function>(*other._held);
    }
    HeldFunction(HeldFunction&& other) noexcept = default;
    HeldFunction& operator=(const HeldFunction& other) {
        if (this != &other) HeldFunction(other).swap(*this);
        return *this;
    }
    HeldFunction& operator=(HeldFunction&& other) noexcept = default;
    HeldFunction& operator=(std::nullptr_t) noexcept {
        _held.reset();
        return *this;
    }
    ~HeldFunction() = default;

    void swap(HeldFunction& other) noexcept { _held.swap(other._held); }

    explicit operator bool() const noexcept { return _held != nullptr; }

    // Calls the function; an empty holder throws std::bad_function_call, as std::function does.
    R operator()(Args... args) const {
        // Held here, not read through this object: the call may reassign or destroy it.
        const std::shared_ptr<Function> running = _held;
        if (!running) throw std::bad_function_call();
        return (*running)(std::forward<Args>(args)...);
    }

    friend bool operator==(const HeldFunction& f, std::nullptr_t) noexcept { return !f; }
    friend bool operator==(std::nullptr_t, const HeldFunction& f) noexcept { return !f; }
    friend bool operator!=(const HeldFunction& f, std::nullptr_t) noexcept { return static_cast<bool>(f); }
    friend bool operator!=(std::nullptr_t, const HeldFunction& f) noexcept { return static_cast<bool>(f); }

private:
    void hold(Function function) {
        // An empty std::function or a null pointer makes an empty holder.
        if (function) _held = std::make_shared<Function>(std::move(function));
    }

    std::shared_ptr<Function> _held;  // null when empty; never an empty function
};

}  // namespace ember
