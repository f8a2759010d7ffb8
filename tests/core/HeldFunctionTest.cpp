/*
 * Exercises a holder for a callable that behaves like std::function but also lets the callable
 * replace, clear or destroy its own holder while it runs. The callbacks capture a long string by
 * value, so touching captured state after it was freed would be noticed. Further tests cover the
 * cost of a call, independence of copies, the empty state and argument forwarding.
 */
#include "ember/core/HeldFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/AllocationCounter.h"

using ember::HeldFunction;

namespace {

// Long enough to live on the heap, where reading it after it is freed is caught.
const std::string kState = "state captured by the callback, longer than a short string";

}  // namespace

TEST(HeldFunctionTest, ACallOutlivesTheHolderBeingReassignedClearedOrDestroyed) {
    enum class Change { REASSIGN, CLEAR, DESTROY };
    for (Change change : {Change::REASSIGN, Change::CLEAR, Change::DESTROY}) {
        SCOPED_TRACE(static_cast<int>(change));
        // Held through a unique_ptr so that the callback can destroy the holder itself, not just
        // its contents.
        auto holder = std::make_unique<HeldFunction<std::string(int)>>();
        int laterCalls = 0;
        *holder = [&, state = kState](int times) {
            // Changes the holder while its call operator is still on the stack.
            switch (change) {
                case Change::REASSIGN:
                    *holder = [&](int) {
                        ++laterCalls;
                        return std::string("later");
                    };
                    break;
                case Change::CLEAR:
                    *holder = nullptr;
                    break;
                case Change::DESTROY:
                    // Destroys the object whose operator() is running; the call must not touch its
                    // members when it returns.
                    holder.reset();
                    break;
            }
            std::string result;
            // Reads the captured string after the holder was changed. This works only if the
            // running callable is kept alive until its call ends.
            for (int i = 0; i < times; ++i) result += state;
            return result;
        };
        // The holder is read through a copy of the pointer: destroying it is the callback's business.
        HeldFunction<std::string(int)>* running = holder.get();
        EXPECT_EQ((*running)(2), kState + kState);
        switch (change) {
            case Change::REASSIGN:
                // The replacement takes effect from the next call on; the running call still
                // finished with the old callable's result.
                EXPECT_EQ((*holder)(1), "later");
                EXPECT_EQ(laterCalls, 1);
                break;
            case Change::CLEAR:
                EXPECT_FALSE(*holder);
                break;
            case Change::DESTROY:
                EXPECT_EQ(holder, nullptr);
                break;
        }
    }
}

TEST(HeldFunctionTest, ACallNeitherCopiesNorAllocates) {
    int copies = 0;
    struct Counted {
        int* copies;
        std::string state;
        Counted(int* c, std::string s) : copies(c), state(std::move(s)) {}
        // Counts copies through a pointer, so the copies held elsewhere report to the same
        // variable. Moves are defaulted and not counted.
        Counted(const Counted& other) : copies(other.copies), state(other.state) { ++*copies; }
        Counted(Counted&&) = default;
        size_t operator()(const std::string& text) const { return text.size() + state.size(); }
    };
    HeldFunction<size_t(const std::string&)> holder = Counted(&copies, kState);
    // Storing the callable may copy it, so the count is taken as a baseline here and must not grow
    // during the calls.
    const int copiesToSet = copies;
    const std::string text = "text";
    // Created after the holder and the text, so their own allocations stay out of the count.
    ember::test::AllocationCounter counter;
    size_t total = 0;
    for (int i = 0; i < 10; ++i) total += holder(text);
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(copies, copiesToSet);
    EXPECT_EQ(total, 10 * (text.size() + kState.size()));
}

TEST(HeldFunctionTest, CopiesAreIndependent) {
    // The mutable counter is state inside the callable, which shows whether two holders share it.
    HeldFunction<int()> original = [count = 0]() mutable { return ++count; };
    EXPECT_EQ(original(), 1);
    // The copy takes the count of 1 with it and goes on to 2 and 3, while the original still
    // continues with 2.
    HeldFunction<int()> copy = original;
    EXPECT_EQ(copy(), 2);
    EXPECT_EQ(copy(), 3);
    EXPECT_EQ(original(), 2);

    copy = nullptr;
    EXPECT_EQ(original(), 3);
    // Moving carries the state on: the original had reached 3, so the next call gives 4.
    HeldFunction<int()> moved = std::move(original);
    EXPECT_EQ(moved(), 4);
}

TEST(HeldFunctionTest, EmptyLikeAStandardFunction) {
    using Holder = HeldFunction<void(int)>;
    void (*none)(int) = nullptr;
    // An empty std::function and a null function pointer must count as empty as well, and not be
    // wrapped as a callable that fails later.
    for (const Holder& empty : {Holder(), Holder(nullptr), Holder(std::function<void(int)>()), Holder(none)}) {
        EXPECT_FALSE(empty);
        EXPECT_TRUE(empty == nullptr);
        EXPECT_FALSE(nullptr != empty);
        EXPECT_THROW(empty(1), std::bad_function_call);
    }
    int heard = 0;
    Holder set = std::function<void(int)>([&](int value) { heard = value; });
    EXPECT_TRUE(set);
    EXPECT_TRUE(set != nullptr);
    set(7);
    EXPECT_EQ(heard, 7);
}

TEST(HeldFunctionTest, ArgumentsAreForwardedAsTheSignatureNamesThem) {
    // The unique_ptr can only be moved through the holder, and the int& must reach the caller's
    // variable: 21 is written to out and 42 returned.
    HeldFunction<int(std::unique_ptr<int>, int&)> take = [](std::unique_ptr<int> owned, int& out) {
        out = *owned;
        return *owned * 2;
    };
    int out = 0;
    EXPECT_EQ(take(std::make_unique<int>(21), out), 42);
    EXPECT_EQ(out, 21);
}
