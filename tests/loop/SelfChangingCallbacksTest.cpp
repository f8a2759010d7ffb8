// Seeded runs of a small running scene whose callbacks of every kind change, at random, what is calling
// them: menu items, enter and exit callbacks, per-frame callbacks and timers, touch, key, acceleration
// and custom listeners and the calls of running actions replace or clear themselves, schedule and
// unschedule themselves and others (some through a captured handle whose destruction unschedules),
// add, remove (themselves too, at once or through a removal action), move and reorder nodes, listeners
// and items, take nodes off and let them go while an action of theirs is all that keeps them, walk
// children by name while changing them, dispatch the event they hear again, and try to make an
// ancestor of a node its child. Like a game, the run holds across a call only the node it moves: the
// engine keeps what it works on.
//
// After every dispatch, walk and frame the run checks what the engine promises: the tree has no cycle;
// after every frame, a node runs exactly when it is in the running scene, and an update or a timer of a
// node comes only while it runs there, a listener's only while it runs; a node exits only after it
// entered, and finishes each entry at most once; a listener hears a dispatch at
// most once, never one that was running when it was added, nothing after its removal, and is not
// skipped; a running callback keeps what it captured and a replaced one is not called again; a walk by
// name offers each child that stayed in place exactly once, never one added during the walk, and ends;
// and at the end every node and every callback is freed.
//
// A failure names the seed, the frame and the last things done. EMBER_CALLBACK_TEST_SEEDS (a comma
// list) picks the seeds, EMBER_CALLBACK_TEST_FRAMES the frames per seed, and EMBER_CALLBACK_TEST_AVOID
// (a comma list of move names, and "handles") leaves moves out, to narrow a failure down;
// EMBER_CALLBACK_TEST_TRACE prints everything done as it is done.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/loop/CallbackStorm.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

using storm::CallbackStorm;
using storm::kFrameSeconds;
using storm::kHeight;
using storm::kWidth;
using storm::splitList;

std::vector<uint64_t> seeds() {
    std::vector<uint64_t> chosen;
    for (const std::string& item : splitList(std::getenv("EMBER_CALLBACK_TEST_SEEDS"))) {
        chosen.push_back(std::strtoull(item.c_str(), nullptr, 10));
    }
    if (chosen.empty()) {
        for (uint64_t seed = 1; seed <= 8; ++seed) chosen.push_back(seed);
        // Seeds of long runs that met rarer faults within their first 1000 frames: a second finish from
        // a walk set off by a finish callback, a finish of a child still entering, a timer pass and a
        // timer's catch-up going on after they paused their node.
        for (uint64_t seed : {74, 168, 116, 188}) chosen.push_back(seed);
    }
    return chosen;
}

int framesPerSeed() {
    const char* text = std::getenv("EMBER_CALLBACK_TEST_FRAMES");
    const int frames = text ? std::atoi(text) : 0;
    return frames > 0 ? frames : 1000;
}

class SelfChangingCallbacksTest : public DirectorFixture, public testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        view = attachView(kWidth, kHeight, kWidth, kHeight);
    }
    void TearDown() override {
        if (storm) storm->shutdown();
        DirectorFixture::TearDown();
        if (storm) {
            EXPECT_EQ(storm->nodesAlive(), 0u) << "nodes outlived the director:" << storm->survivors();
            EXPECT_EQ(storm->hooksAlive(), 0u) << "callbacks outlived the director";
        }
        storm.reset();
    }

    FakeGLView* view = nullptr;
    std::unique_ptr<CallbackStorm> storm;
};

TEST_P(SelfChangingCallbacksTest, KeepsTheTreeTheDispatchesAndTheWalksSound) {
    storm = std::make_unique<CallbackStorm>(director, view, GetParam(), [this] {
        clock->advance(kFrameSeconds);
        director->mainLoop();
    });
    storm->build();
    const int frames = framesPerSeed();
    for (int frame = 0; frame < frames && !storm->failed(); ++frame) storm->step();
    storm->finale();
    EXPECT_FALSE(storm->failed()) << storm->report();
    if (std::getenv("EMBER_CALLBACK_TEST_STATS")) std::printf("%s\n", storm->stats().c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SelfChangingCallbacksTest, testing::ValuesIn(seeds()),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ember::test
