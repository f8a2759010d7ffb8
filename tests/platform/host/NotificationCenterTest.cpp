/*
 * Checks who receives a posted notification, when and on which thread. A post from the main thread
 * calls the observers before post() returns, while one from a worker waits until the main run loop
 * is drained. Observers can be removed by id, by owner and name, or by owner alone.
 */
#include "ember/platform/host/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

#include "ember/platform/host/RunLoop.h"

namespace ember::host {
namespace {

TEST(NotificationCenterTest, DeliversOnTheMainThreadAtOnceToObserversOfTheName) {
    NotificationCenter center;
    int a = 0, b = 0;
    const void* seen = nullptr;
    center.addObserver("a", [&](const Notification& n) {
        ++a;
        seen = n.object;
    });
    center.addObserver("b", [&](const Notification&) { ++b; });
    int sender = 0;
    center.post("a", &sender);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(seen, &sender);
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalled) {
    NotificationCenter center;
    int owned = 0, single = 0, other = 0;
    int owner = 0;
    // The address of owner serves only as a key that groups two observers for removal.
    center.addObserver(
        "n", [&](const Notification&) { ++owned; }, &owner);
    center.addObserver(
        "m", [&](const Notification&) { ++owned; }, &owner);
    const auto id = center.addObserver("n", [&](const Notification&) { ++single; });
    center.addObserver("n", [&](const Notification&) { ++other; });
    center.removeObserver(id);
    // Drops the owner's "m" observer but keeps its "n" one, so the two posts below raise owned to
    // 1, not 2.
    center.removeObserver(&owner, "m");
    center.post("n");
    center.post("m");
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(other, 1);
    center.removeObserver(&owner);
    center.post("n");
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(center.observerCount("n"), 1u);
}

TEST(NotificationCenterTest, AnObserverRemovedByAnEarlierOneIsNotCalled) {
    NotificationCenter center;
    int second = 0;
    // Captured by reference, because the first observer is added before the second one's id
    // exists. The removal must take effect while the post is still under way.
    NotificationCenter::ObserverId victim = 0;
    center.addObserver("n", [&](const Notification&) { center.removeObserver(victim); });
    victim = center.addObserver("n", [&](const Notification&) { ++second; });
    center.post("n");
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenterThreadTest, APostFromAWorkerIsDeliveredOnTheMainThreadAtTheNextDrain) {
    NotificationCenter center;
    int calls = 0;
    bool onMain = false;
    center.addObserver("done", [&](const Notification&) {
        ++calls;
        onMain = RunLoop::isMainThread();
    });
    // Clears work left in the shared main loop, so the later drain accounts for this post.
    RunLoop::main().drain();
    // Joining first means the post has finished, so a zero count shows deferral and not a slow
    // thread.
    std::thread([&] { center.post("done"); }).join();
    EXPECT_EQ(calls, 0);
    RunLoop::main().drain();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace ember::host
