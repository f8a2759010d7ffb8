#include "GameRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "LookAheadBot.h"
#include "PlayTestSupport.h"
#include "ember/scene/Node.h"

namespace ember::test {
namespace {

TEST(GameRandomTest, TheSequenceIsTheCLibrarysRandAsAProcessStartsIt) {
    GameRandom::seed(1);
    // The first numbers rand() gives in a fresh process.
    const int fresh[] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386};
    for (int expected : fresh) EXPECT_EQ(GameRandom::next(), expected);
    for (unsigned seed : {1u, 7u, 12345u}) {
        GameRandom::seed(seed);
        std::srand(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(GameRandom::next(), std::rand()) << "seed " << seed << ", draw " << i;
    }
}

// A run of the bot on a stage with fires, enemies and drops, frame by frame. Between two frames
// `between` runs, as a library's work would.
class GameRandomRunTest : public PlayTest {
protected:
    std::vector<uint64_t> run(int stage, int frameCount, const std::function<void()>& between) {
        std::vector<uint64_t> trace;
        // The run before goes first, so that its last frame draws nothing from this one's numbers.
        if (director->getRunningScene()) {
            director->replaceScene(Scene::create());
            frame();
        }
        if (!start(stage)) return trace;
        LookAheadBot bot(play);
        for (int i = 0; i < frameCount && !play->_runOver && !play->_revivePanelShown; ++i) {
            between();
            bot.play(view);
            frame();
            trace.push_back(signature(scene));
        }
        return trace;
    }

    // What the numbers decide, and nothing that the frames' times move by a hair: which nodes there
    // are (chunks and their enemies, fires, pieces, drops, clouds), what shows, and the hero's counts.
    uint64_t signature(const Node* root) const {
        uint64_t hash = 1469598103934665603ull;
        const auto mix = [&hash](int64_t value) { hash = (hash ^ static_cast<uint64_t>(value)) * 1099511628211ull; };
        const std::function<void(const Node*)> walk = [&](const Node* node) {
            mix(node->getTag());
            mix(node->isVisible());
            mix(static_cast<int64_t>(node->getChildrenCount()));
            for (const Node* child : node->getChildren()) walk(child);
        };
        walk(root);
        for (int count : {hero->_jewels, hero->_distance, hero->_kills, hero->_lives}) mix(count);
        return hash;
    }
};

TEST_F(GameRandomRunTest, ALibraryDrawingFromRandBetweenTheFramesChangesNothing) {
    constexpr int kStage = 11;
    constexpr int kFrames = 1500;
    const std::vector<uint64_t> alone = run(kStage, kFrames, [] {});
    ASSERT_GT(alone.size(), 600u);
    // As the sound library does at its start, and more: rand() drawn before the run and every frame.
    for (int i = 0; i < 40; ++i) std::rand();
    const std::vector<uint64_t> beside = run(kStage, kFrames, [] { std::rand(); });
    ASSERT_EQ(beside.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i) ASSERT_EQ(beside[i], alone[i]) << "frame " << i + 1;
}

}  // namespace
}  // namespace ember::test
