// The random player over tens of thousands of frames for each of a few seeds, going home every
// few thousand frames.
#include "tests/game/RandomPlayerTest.h"

namespace ember::test {
namespace {

class RandomPlayerLongTest : public RandomPlayerTest {};

TEST_P(RandomPlayerLongTest, ThirtyThousandFramesKeepEveryRule) {
    EXPECT_EQ(play(GetParam(), 30000, 3000), "");
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomPlayerLongTest, testing::Values(2u, 3u, 4u, 5u));

}  // namespace
}  // namespace ember::test
