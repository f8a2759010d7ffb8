// A short run of the random player, which the sanitizer stage runs too; the long runs are in
// tests/long.
#include "RandomPlayerTest.h"

namespace ember::test {
namespace {

// Besides seed 1, seeds whose quick taps came early on a board that had answered, when boards
// still took such taps: 72 the day's gift taken twice, 62 a detail panel's buy taken twice, 7 the
// app ended in a box's opening, 58 the revive panel's buy and close in one frame, and 140 (its runs
// come later) a continue in the frame the pause board was left.
TEST_P(RandomPlayerTest, AFewThousandFramesKeepEveryRule) {
    EXPECT_EQ(play(GetParam(), GetParam() == 140u ? 5400 : 3000, 3000), "");
}

INSTANTIATE_TEST_SUITE_P(Seed, RandomPlayerTest, testing::Values(1u, 7u, 58u, 62u, 72u, 140u));

// The player's own judgement, over legitimate play: the day's gift taken while the stage chooser
// still slides in is one the screen offered, and a button partly beyond the screen's edge is
// tapped on its part on the screen.
TEST_F(RandomPlayerTest, AGiftTakenWhileTheChooserSlidesInIsOneTheScreenOffered) {
    ASSERT_TRUE(launch(31337));
    step();
    auto* title = dynamic_cast<GameStartScene*>(director->getRunningScene());
    ASSERT_NE(title, nullptr);
    tapAt(Vec2(120, 140), "the title's start");
    Node* take = itemOf(title->_stageLayer->_giftPanel, 1);
    ASSERT_NE(take, nullptr);
    // Its panel at rest in the chooser, the take button half beyond the right edge.
    for (int i = 0; i < 40 && (worldBox(take).getMinX() + worldBox(take).getMaxX()) / 2 > 800; ++i) step();
    ASSERT_GT(title->_stageLayer->getPositionX(), 0) << "the chooser still slides in";
    ASSERT_GT(worldBox(take).getMaxX(), 800);
    ASSERT_LT(worldBox(take).getMinX(), 800);
    const Vec2 point = pointIn(take, Vec2(1, 0.5f));
    EXPECT_LT(point.x, 800);
    tapAt(point, "the gift's take button");
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 110000);
}

}  // namespace
}  // namespace ember::test
