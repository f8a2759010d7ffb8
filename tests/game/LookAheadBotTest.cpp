/*
 * Runs the bot against real stages on the headless director, where it plays by sending touches to
 * the view. Each test starts a stage with a fixed seed, builds a bot on the resulting scene and
 * alternates one bot decision with one frame. The outcome is then read from the hero and the
 * scene. Some tests first swap the stage's chunks for a handmade layout that repeats.
 */
#include "LookAheadBot.h"

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "ember/loop/Director.h"

namespace {

using ember::test::PlayTest;
using ember::test::TestChunks;

class LookAheadBotTest : public PlayTest {
protected:
    // Plays until the run is over or the frames run out; the frames played.
    int playWithBot(LookAheadBot& bot, int limit) {
        int f = 0;
        // The bot acts before the frame is stepped; a result equal to the limit can mean the run
        // never ended.
        for (; f < limit && !play->_runOver; ++f) {
            bot.play(view);
            frame();
        }
        return f;
    }
};

TEST_F(LookAheadBotTest, TheBotWinsStageZero) {
    ASSERT_NE(start(0, 1), nullptr);
    LookAheadBot bot(play);
    const int frames = playWithBot(bot, 6000);
    EXPECT_TRUE(play->_taskMet);
    EXPECT_TRUE(play->_runOver);
    EXPECT_GE(hero->_jewels, 1600);
    EXPECT_LT(frames, 4000);
    EXPECT_TRUE(prefs->getBoolForKey("isTask0Done", false));
    EXPECT_GT(bot.getJumps(), 5);
    RecordProperty("frames", frames);
    RecordProperty("hearts", hero->_lives);
}

TEST_F(LookAheadBotTest, ItJumpsPitsAndWallsItWouldOtherwiseDieOrBeHurtBy) {
    struct Case {
        const char* name;
        std::vector<std::string> layout;
    };
    std::vector<std::string> wall = TestChunks::flat();
    // Row 12 is the top ground row, and the writer puts ground under a wall there.
    wall[12][8] = 'W';
    wall[12][20] = 'W';
    std::vector<std::string> wide = TestChunks::pit(6, 8);  // needs the double jump
    const Case cases[] = {{"pit of 5", TestChunks::pit(10, 5)}, {"pit of 8", wide}, {"walls", wall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new start replaces the scene and resets play and hero, so each case needs its own bot.
        ASSERT_NE(start(0, 3), nullptr);
        followWith(chunks.write(std::string(c.name) + ".tmx", c.layout));
        play->_hurtFlash = false;
        LookAheadBot bot(play);
        // Four chunks of it.
        playWithBot(bot, 420);
        EXPECT_FALSE(play->_runOver);
        EXPECT_EQ(hero->_lives, 3);
    }
}

TEST_F(LookAheadBotTest, ItAttacksEnemiesInReach) {
    std::vector<std::string> rows = TestChunks::flat();
    // Enemies at columns 3, 9, 15 and 21 stand on row 12, four per chunk.
    rows[11] = "...E.....E.....E.....E...";
    ASSERT_NE(start(0, 5), nullptr);
    followWith(chunks.write("enemies.tmx", rows));
    play->_hurtFlash = false;
    LookAheadBot bot(play);
    playWithBot(bot, 200);
    EXPECT_GE(hero->_kills, 4);
    EXPECT_GE(bot.getAttacks(), 1);
    EXPECT_EQ(hero->_lives, 3);
}

TEST_F(LookAheadBotTest, TapsGoWhereAFingerWould) {
    EXPECT_EQ(LookAheadBot::pointOf(LookAheadBot::Move::JUMP), ember::Vec2(700, 240));
    EXPECT_EQ(LookAheadBot::pointOf(LookAheadBot::Move::ATTACK), ember::Vec2(100, 240));
    ASSERT_NE(start(0), nullptr);
    // Grounded means a jump count of 0, so the 1 below comes from this tap, with no frame in
    // between.
    ASSERT_TRUE(untilGrounded());
    LookAheadBot::tap(view, LookAheadBot::pointOf(LookAheadBot::Move::JUMP));
    EXPECT_EQ(hero->_jumpCount, 1);
}

}  // namespace
