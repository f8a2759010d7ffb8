/*
 * Drives a RunLoop by hand and checks when its work runs. Posted functions and due timers run when
 * a test calls drain(), while end-of-turn work waits for endTurn(). The fixture gives the loop a
 * ManualClock, so time moves only when a test advances it and the due times can be worked out
 * exactly. The last test uses no fixture and checks that work added from several threads runs on
 * the thread that drains.
 */
#include "ember/platform/host/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ember/platform/host/ManualClock.h"

namespace ember::host {
namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // The clock goes in before any timer exists, so due times are counted from 50.0.
    void SetUp() override { loop.setClock(clock); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50.0);
    RunLoop loop;
};

TEST_F(RunLoopTest, RunsPostedFunctionsInOrderAndKeepsLatePostsForTheNextDrain) {
    std::vector<int> ran;
    loop.post([&] {
        ran.push_back(1);
        // Posted while a drain is running, so it must wait for the next one; otherwise a function
        // that reposts itself would keep a drain from ending.
        loop.post([&] { ran.push_back(3); });
    });
    loop.post([&] { ran.push_back(2); });
    EXPECT_EQ(loop.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop.drain(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.drain(), 0u);
}

TEST_F(RunLoopTest, TimersFireByTheClock) {
    int once = 0, repeated = 0;
    loop.addTimer(1.0, false, [&] { ++once; });
    const RunLoop::TimerId every = loop.addTimer(0.5, true, [&] { ++repeated; });
    loop.drain();
    EXPECT_EQ(once + repeated, 0);
    clock->advance(0.5);
    loop.drain();
    EXPECT_EQ(repeated, 1);
    clock->advance(0.5);
    loop.drain();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 2);
    // A timer that fell far behind fires once and skips the periods it missed.
    clock->advance(10.0);
    loop.drain();
    EXPECT_EQ(repeated, 3);
    // The clock now reads 61.4. The repeating timer fired at 61.0 and keeps to its half-second
    // grid, so it is next due at 61.5.
    clock->advance(0.4);
    loop.drain();
    EXPECT_EQ(repeated, 3);
    loop.cancelTimer(every);
    clock->advance(5.0);
    loop.drain();
    EXPECT_EQ(repeated, 3);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(RunLoopTest, ARepeatingTimerKeepsItsScheduleWhenCheckedOnceATurn) {
    struct Case {
        double interval;
        int fires;  // in one second of turns of a 60 Hz display
    };
    // Turns are about 0.0167 s apart. A 0.02 s timer rearmed from the moment it fired would run on
    // every second turn, 30 times; keeping its original schedule gives 50.
    const Case cases[] = {{0.02, 50}, {0.05, 20}, {0.1, 10}, {0.03, 33}, {1.0 / 60, 60}};
    for (const Case& c : cases) {
        int fired = 0;
        const RunLoop::TimerId id = loop.addTimer(c.interval, true, [&] { ++fired; });
        for (int turn = 0; turn < 60; ++turn) {
            clock->advance(1.0 / 60);
            loop.drain();
        }
        EXPECT_NEAR(fired, c.fires, 1) << c.interval;
        // The callback refers to this pass's counter, so the timer must be gone before the counter
        // goes out of scope.
        loop.cancelTimer(id);
    }
    // Late by three and a half periods: one firing, then the next due time of the old schedule.
    int fired = 0;
    const double start = clock->now();
    loop.addTimer(1.0, true, [&] { ++fired; });
    clock->advance(4.5);
    loop.drain();
    EXPECT_EQ(fired, 1);
    // At start + 4.99, just short of the due time at 5. Rearming from the late firing would have
    // moved that to 5.5, and the check at 5.01 would fail.
    clock->advance(0.49);
    loop.drain();
    EXPECT_EQ(fired, 1);
    clock->advance(0.02);  // start + 5.01
    loop.drain();
    EXPECT_EQ(fired, 2);
    EXPECT_NEAR(clock->now() - start, 5.01, 1e-9);
    clock->advance(0.98);  // start + 5.99: the next is due at start + 6
    loop.drain();
    EXPECT_EQ(fired, 2);
    clock->advance(0.02);
    loop.drain();
    EXPECT_EQ(fired, 3);
}

TEST_F(RunLoopTest, ATimerCancelledByAnEarlierCallbackDoesNotFire) {
    int second = 0;
    // Declared before the first timer because that callback reads it by reference when it fires,
    // by which time the real id has been stored.
    RunLoop::TimerId victim = 0;
    loop.addTimer(1.0, false, [&] { loop.cancelTimer(victim); });
    victim = loop.addTimer(1.0, false, [&] { ++second; });
    clock->advance(1.0);
    loop.drain();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(loop.hasTimer(victim));
}

TEST_F(RunLoopTest, ChangingTheClockKeepsTheTimeLeft) {
    int fired = 0;
    loop.addTimer(2.0, false, [&] { ++fired; });
    clock->advance(1.5);
    auto other = std::make_shared<ManualClock>(7.0);
    // Half a second is left at the switch, so the timer becomes due at 7.5 on the new clock.
    // Keeping the old due time of 52 would delay it by 45 seconds.
    loop.setClock(other);
    other->advance(0.4);
    loop.drain();
    EXPECT_EQ(fired, 0);
    other->advance(0.1);
    loop.drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, WorkForTheEndOfTheTurnWaitsForIt) {
    std::vector<int> ran;
    loop.performAtEndOfTurn([&] {
        ran.push_back(1);
        loop.performAtEndOfTurn([&] { ran.push_back(3); });
        // Called from inside endTurn(), so it must return at once and leave the second function to
        // the outer call.
        EXPECT_EQ(loop.endTurn(), 0u);  // nested: nothing
    });
    loop.performAtEndOfTurn([&] { ran.push_back(2); });
    loop.post([&] { ran.push_back(0); });
    EXPECT_EQ(loop.drain(), 1u);  // draining is not the end of the turn
    EXPECT_EQ(ran, (std::vector<int>{0}));
    EXPECT_EQ(loop.endTurn(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // Work may be added from another thread. It queues behind the 3 added during the last
    // endTurn(), so the next call runs two.
    std::thread([&] { loop.performAtEndOfTurn([&] { ran.push_back(4); }); }).join();
    EXPECT_EQ(loop.endTurn(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(loop.endTurn(), 0u);
}

TEST_F(RunLoopTest, TheProcessThreadIsTheMainThread) {
    EXPECT_TRUE(RunLoop::isMainThread());
    // Starts as true, so the check fails if the worker never stores its answer; the join makes
    // reading it afterwards free of a race.
    bool onWorker = true;
    std::thread([&] { onWorker = RunLoop::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(RunLoopThreadTest, FunctionsPostedFromWorkersRunOnTheDrainingThread) {
    RunLoop loop;
    std::atomic<int> ran{0};
    std::atomic<int> offThread{0};
    const auto drainer = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                loop.post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != drainer) ++offThread;
                });
                // Holds for i = 0, 50, 100 and 150, so four timers per worker. With no delay they
                // are due by the time of the drain.
                if (i % 50 == 0) loop.addTimer(0.0, false, [&] { ++ran; });
            }
        });
    }
    // All posting has finished before the drain, so a single drain must run everything: 800
    // functions and 16 timers.
    for (auto& worker : workers) worker.join();
    loop.drain();
    EXPECT_EQ(ran.load(), 4 * 200 + 4 * 4);
    EXPECT_EQ(offThread.load(), 0);
}

}  // namespace
}  // namespace ember::host
