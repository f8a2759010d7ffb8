// A short run of the random player, which the sanitizer stage runs too; the long runs are in
// tests/long.
#include "RandomPlayerTest.h"

namespace ember::test {
namespace {

TEST_P(RandomPlayerTest, AFewThousandFramesKeepEveryRule) {
    EXPECT_EQ(play(GetParam(), 3000, 1500), "");
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomPlayerTest, testing::Values(1u));

}  // namespace
}  // namespace ember::test
