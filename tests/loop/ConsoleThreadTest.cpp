/*
 * Checks how log lines and console commands cross from other threads to the main one. One test
 * drains forwarded lines while four threads log; the other runs commands on a second thread while
 * the main thread keeps updating the scheduler, then looks at the director. Commands get one end
 * of a socket pair, and replies are read from the other.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Console.h"
#include "ember/scene/EventDispatcher.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

class ConsoleThreadTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        attachView(800, 480, 800, 480);
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    }
    void TearDown() override {
        ::close(sockets[0]);
        ::close(sockets[1]);
        DirectorFixture::TearDown();
    }

    Console* console = nullptr;
    int sockets[2] = {-1, -1};
};

TEST_F(ConsoleThreadTest, LogLinesFromManyThreadsAreAllQueued) {
    // Forwarding goes on before a thread starts, so no line is logged too early to be queued.
    console->runCommand(sockets[0], "debugmsg", "on");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) ember::log("thread %d line %d", t, i);
        });
    }
    size_t taken = 0;
    // Drains while the writers still run: 4 threads x 25 lines = 100. The take after the join
    // would catch surplus lines.
    while (taken < 100) {
        taken += console->takeForwardedLines().size();
        if (taken >= 100) break;
        std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();
    taken += console->takeForwardedLines().size();
    EXPECT_EQ(taken, 100u);
}

TEST_F(ConsoleThreadTest, HandlersOnTheConsoleThreadLeaveTheWorkToTheMainThread) {
    int touches = 0;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) { touches += static_cast<int>(t.size()); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    std::atomic<bool> done{false};
    std::thread consoleThread([&] {
        console->runCommand(sockets[0], "fps", "on");
        console->runCommand(sockets[0], "projection", "2d");
        console->runCommand(sockets[0], "director", "pause");
        for (int i = 0; i < 20; ++i) console->runCommand(sockets[0], "touch", "tap 5 6");
        console->runCommand(sockets[0], "fps", "");
        done = true;
    });
    while (!done) director->getScheduler()->update(0.0f);
    consoleThread.join();
    // One more update runs work queued after the loop's last one.
    director->getScheduler()->update(0.0f);

    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(touches, 20);
    char reply[64] = {};
    // The reply is 11 bytes long. Without MSG_DONTWAIT a missing reply would block the test; a
    // second reply in the stream would make the count larger.
    EXPECT_EQ(::recv(sockets[1], reply, sizeof(reply) - 1, MSG_DONTWAIT), 11);
    EXPECT_STREQ(reply, "FPS is: on\n");
}

}  // namespace
}  // namespace ember::test
