// The random player over tens of thousands of frames for each of a few seeds, going home every
// few thousand frames; and over the seed of EMBER_RANDOM_PLAYER_SEED, for a look at another seed
// (EMBER_RANDOM_PLAYER_FRAMES frames, 30,000 unless given).
#include <cstdlib>

#include "tests/game/RandomPlayerTest.h"

namespace ember::test {
namespace {

class RandomPlayerLongTest : public RandomPlayerTest {};

TEST_P(RandomPlayerLongTest, ThirtyThousandFramesKeepEveryRule) {
    EXPECT_EQ(play(GetParam(), 30000, 3000), "");
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomPlayerLongTest, testing::Values(2u, 3u, 4u, 5u, 31337u));

TEST_F(RandomPlayerLongTest, TheSeedOfTheEnvironmentKeepsEveryRule) {
    const char* seed = std::getenv("EMBER_RANDOM_PLAYER_SEED");
    if (!seed || !*seed) GTEST_SKIP() << "no EMBER_RANDOM_PLAYER_SEED";
    const char* frames = std::getenv("EMBER_RANDOM_PLAYER_FRAMES");
    EXPECT_EQ(play(unsigned(std::strtoul(seed, nullptr, 10)), frames ? std::atoi(frames) : 30000, 3000), "");
}

}  // namespace
}  // namespace ember::test
