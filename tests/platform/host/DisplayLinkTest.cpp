/*
 * Drives display links by calling the static refresh() by hand, so callbacks fire at known moments
 * without a screen. The links share one static registry, which is why the count of active links is
 * exact only if earlier tests left none behind. The tests cover the frame interval and links that
 * are added, invalidated or destroyed, some of them while a refresh is under way.
 */
#include "ember/platform/host/DisplayLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ember::host {
namespace {

TEST(DisplayLinkTest, FiresEveryIntervalthRefreshFromTheNextOne) {
    int calls = 0;
    DisplayLink link([&] { ++calls; });
    link.setFrameInterval(15);
    DisplayLink::refresh();
    EXPECT_EQ(calls, 0);  // not added yet
    link.addToRunLoop();
    EXPECT_EQ(DisplayLink::activeCount(), 1u);
    // 60 refreshes at an interval of 15 give 4 calls.
    for (int i = 0; i < 60; ++i) DisplayLink::refresh();
    EXPECT_EQ(calls, 4);
    // Zero is raised to 1, so the next three refreshes each fire: 4 + 3 = 7.
    link.setFrameInterval(0);
    EXPECT_EQ(link.getFrameInterval(), 1);
    for (int i = 0; i < 3; ++i) DisplayLink::refresh();
    EXPECT_EQ(calls, 7);
}

TEST(DisplayLinkTest, ALinkInvalidatedOrDestroyedInsideACallbackFiresNoMore) {
    std::vector<char> order;
    auto first = std::make_unique<DisplayLink>([&] { order.push_back('a'); });
    std::unique_ptr<DisplayLink> second;
    std::unique_ptr<DisplayLink> self;
    // Each refresh: the first link invalidates the second (already made), the third destroys itself.
    second = std::make_unique<DisplayLink>([&] { order.push_back('b'); });
    self = std::make_unique<DisplayLink>([&] {
        order.push_back('c');
        self.reset();
    });
    first->addToRunLoop();
    self->addToRunLoop();
    second->addToRunLoop();
    DisplayLink::refresh();
    // Links fire in the order they were added, not made, and "c" destroying itself must not make
    // the walk skip "b".
    EXPECT_EQ(std::string(order.begin(), order.end()), "acb");
    EXPECT_EQ(self, nullptr);
    order.clear();
    second->invalidate();
    EXPECT_FALSE(second->isValid());
    DisplayLink::refresh();
    EXPECT_EQ(std::string(order.begin(), order.end()), "a");
    first.reset();
    EXPECT_EQ(DisplayLink::activeCount(), 0u);
}

TEST(DisplayLinkTest, ALinkAddedDuringARefreshStartsWithTheNext) {
    int later = 0;
    std::unique_ptr<DisplayLink> added;
    DisplayLink adder([&] {
        // Only the first refresh makes a link; replacing it on the second would keep it from
        // firing.
        if (!added) {
            added = std::make_unique<DisplayLink>([&] { ++later; });
            added->addToRunLoop();
        }
    });
    adder.addToRunLoop();
    DisplayLink::refresh();
    EXPECT_EQ(later, 0);
    DisplayLink::refresh();
    EXPECT_EQ(later, 1);
    added.reset();
}

}  // namespace
}  // namespace ember::host
