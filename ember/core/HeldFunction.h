#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace ember {

template <class Signature>
class HeldFunction;

// The function object the engine keeps for a callback it calls in place (a listener's callbacks, a
// node's life-cycle callbacks, a menu item's callback and the like). A running call holds the
// function it runs until it returns, so the callback may replace or clear itself through its setter,
// or destroy the holder, while it runs; a new function takes effect from the next call. A call
// neither copies nor allocates: setting a function allocates once, and copies of a holder are
// independent copies. Calls and changes of one holder belong to one thread, as the callbacks of the
// engine's objects do.
template <class R, class... Args>
class HeldFunction<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    HeldFunction() noexcept = default;
    HeldFunction(std::nullptr_t) noexcept {}
    // Anything a std::function of this signature can hold: a lambda, a std::function, a pointer.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, HeldFunction> &&
                                                std::is_constructible_v<Function, F>>>
    HeldFunction(F&& function) : _box(boxed(Function(std::forward<F>(function)))) {}

    HeldFunction(const HeldFunction& other) : _box(other._box ? new Box{other._box->function} : nullptr) {}
    HeldFunction(HeldFunction&& other) noexcept : _box(std::exchange(other._box, nullptr)) {}
    HeldFunction& operator=(const HeldFunction& other) {
        if (this != &other) HeldFunction(other).swap(*this);
        return *this;
    }
    HeldFunction& operator=(HeldFunction&& other) noexcept {
        HeldFunction(std::move(other)).swap(*this);
        return *this;
    }
    HeldFunction& operator=(std::nullptr_t) noexcept {
        drop(std::exchange(_box, nullptr));
        return *this;
    }
    ~HeldFunction() { drop(_box); }

    void swap(HeldFunction& other) noexcept { std::swap(_box, other._box); }

    explicit operator bool() const noexcept { return _box != nullptr; }

    // Calls the function; an empty holder throws std::bad_function_call, as std::function does.
    R operator()(Args... args) const {
        // Read through this box, not through the holder: the call may reassign or destroy it.
        Box* box = _box;
        if (!box) throw std::bad_function_call();
        const Call call(box);
        return box->function(std::forward<Args>(args)...);
    }

    friend bool operator==(const HeldFunction& f, std::nullptr_t) noexcept { return !f; }
    friend bool operator==(std::nullptr_t, const HeldFunction& f) noexcept { return !f; }
    friend bool operator!=(const HeldFunction& f, std::nullptr_t) noexcept { return static_cast<bool>(f); }
    friend bool operator!=(std::nullptr_t, const HeldFunction& f) noexcept { return static_cast<bool>(f); }

private:
    // The function with the calls running it; a box its holder let go of while a call ran is
    // deleted by the last of those calls.
    struct Box {
        Function function;
        int calls = 0;
        bool dropped = false;
    };

    class Call {
    public:
        explicit Call(Box* box) : _box(box) { ++_box->calls; }
        ~Call() {
            if (--_box->calls == 0 && _box->dropped) delete _box;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        Box* _box;
    };

    // An empty std::function or a null pointer makes an empty holder.
    static Box* boxed(Function function) { return function ? new Box{std::move(function)} : nullptr; }

    static void drop(Box* box) noexcept {
        if (!box) return;
        if (box->calls > 0) {
            box->dropped = true;
        } else {
            delete box;
        }
    }

    Box* _box = nullptr;  // null when empty; never an empty function
};

}  // namespace ember
