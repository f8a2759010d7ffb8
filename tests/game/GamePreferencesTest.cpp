/*
 * Checks the rules for the player's saved counts and flags: first-run grant, pet revive, stage
 * gift, run reward, task index and the limits of an int, and also the sound switch. The tests
 * share one preference store, so each case opens its own ScopedPreferences, sets the keys it
 * needs, calls a static function and reads the keys back. The second argument of a read is the
 * value for a missing key, often chosen to differ from the expected one. Changes stay in memory
 * until the run loop's turn ends, which one test follows to the file.
 */
#include "GamePreferences.h"

#include <gtest/gtest.h>

#include <climits>

#include "GameSound.h"
#include "GameTestSupport.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"

namespace {

using ember::test::ScopedPreferences;

TEST(GamePreferences, FirstRunDefaultsAreWrittenOnce) {
    ScopedPreferences prefs;
    EXPECT_TRUE(GamePreferences::writeFirstRunDefaults());
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 30000);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 1);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 1);
    // Read with a default of true, so the false has to come from a stored value.
    EXPECT_FALSE(prefs->getBoolForKey("isPetHava", true));
    // Stands for a balance the player has since changed; a second grant would put it back to
    // 30000.
    prefs->setIntegerForKey("moneyCount", 12);
    EXPECT_FALSE(GamePreferences::writeFirstRunDefaults());
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 12);
}

// Each group of keys the game changes together is made in one call, so within one frame: it reaches
// the disk in one write at the end of the run loop's turn, whole.
TEST(GamePreferences, EachGroupReachesTheDiskInOneWriteAtTheEndOfTheTurn) {
    // The lambdas capture nothing, so they convert to plain function pointers. The first win
    // starts from the default 500, adds 2000 for three hearts and half of 1622 jewels, 811, which
    // makes 3311.
    const struct {
        const char* group;
        void (*make)();
        std::vector<std::pair<const char*, int64_t>> saved;  // booleans as 0 and 1
    } cases[] = {
        {"first-run grant", [] { GamePreferences::writeFirstRunDefaults(); },
         {{"firstPlay", 0}, {"bolus", 1}, {"defense", 1}, {"moneyCount", 30000}, {"isPetHava", 0}}},
        {"first win", [] { GamePreferences::payRunReward(0, 3, 1622, true); },
         {{"moneyCount", 500 + 2000 + 811}, {"isTask0Done", 1}}},
        {"stage-2 gift", [] { GamePreferences::grantStageTwoGift(1); },
         {{"moneyCount", 2000}, {"bolus", 3}, {"defense", 3}, {"gameKey", 1}}},
    };
    ember::host::RunLoop& loop = ember::host::RunLoop::main();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        ScopedPreferences prefs;
        // Ends the turn after the preferences are set up, so that changes still pending cannot
        // join the single write counted below.
        loop.endTurn();
        ember::host::UserDefaults& store = ember::host::UserDefaults::standardUserDefaults();
        c.make();
        EXPECT_EQ(store.writeCount(), 0u);  // kept in memory until the turn ends
        loop.endTurn();
        EXPECT_EQ(store.writeCount(), 1u);
        // Reads the file itself, since the preferences would answer from memory and prove nothing
        // about the disk.
        const auto onDisk = ember::host::propertyListFromFile(store.storePath());
        // Fatal, because the loop below dereferences the result.
        ASSERT_TRUE(onDisk);
        for (const auto& [key, value] : c.saved) {
            const ember::host::PlistObject* saved = onDisk->find(key);
            ASSERT_TRUE(saved) << key;
            EXPECT_EQ(saved->integerValue(), value) << key;
        }
    }
}

TEST(GamePreferences, ThePetRevivesOncePerStageEntry) {
    ScopedPreferences prefs;
    // Refused without a pet, and the refusal does not use up the revive: the first call after the
    // pet is owned still succeeds.
    EXPECT_FALSE(GamePreferences::takePetRevive());  // no pet
    prefs->setBoolForKey("isPetHava", true);
    EXPECT_TRUE(GamePreferences::takePetRevive());
    EXPECT_FALSE(GamePreferences::takePetRevive());
    prefs->setBoolForKey("relive", true);  // entering the stage again
    EXPECT_TRUE(GamePreferences::takePetRevive());
}

TEST(GamePreferences, TheSecondStageGivesItsGiftOnce) {
    ScopedPreferences prefs;
    // Stages count from 0, so only index 1 earns the gift; asking for a neighbour neither pays nor
    // spends it.
    EXPECT_FALSE(GamePreferences::grantStageTwoGift(0));
    EXPECT_FALSE(GamePreferences::grantStageTwoGift(2));
    EXPECT_TRUE(GamePreferences::grantStageTwoGift(1));
    // The default 500 plus a gift of 1500. The same sum after the second call shows that nothing
    // was added again.
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 2000);
    EXPECT_EQ(prefs->getIntegerForKey("bolus", 0), 3);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 3);
    EXPECT_FALSE(GamePreferences::grantStageTwoGift(1));
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 2000);
}

TEST(GamePreferences, RewardByHeartsUnlessTheStageWasWonBefore) {
    struct Case {
        int lives;
        bool doneBefore;
        bool win;
        int bonus;
    };
    // The bonus depends on hearts left, not on winning: a lost run with two hearts still pays
    // 1500. A stage done before pays no bonus, whatever the hearts.
    const Case cases[] = {{0, false, false, 0},   {1, false, true, 800}, {2, false, false, 1500},
                          {3, false, true, 2000}, {3, true, true, 0},    {2, true, false, 0}};
    for (const Case& c : cases) {
        // Fresh for every row, or the done flag of one win would cancel the bonus of the rows
        // after it.
        ScopedPreferences prefs;
        prefs->setIntegerForKey("moneyCount", 1000);
        if (c.doneBefore) prefs->setBoolForKey("isTask5Done", true);
        EXPECT_EQ(GamePreferences::payRunReward(5, c.lives, 301, c.win), c.bonus);
        // Half of 301 jewels is 150, the odd one dropped, and it is paid even without a bonus. One
        // heart gives 1000 + 800 + 150 = 1950.
        EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), 1000 + c.bonus + 150) << c.lives;
        // A loss never sets the flag, and never clears one set earlier.
        EXPECT_EQ(prefs->getBoolForKey("isTask5Done", false), c.win || c.doneBefore) << c.lives;
    }
}

TEST(GamePreferences, TaskIndexDuringARunAndAtItsEnd) {
    ScopedPreferences prefs;
    GamePreferences::raiseTaskIndexDuringRun(3);
    // The index is the stage plus 2, here 3 + 2; stage 1 would give 3, so the higher 5 stays.
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 5);
    GamePreferences::raiseTaskIndexDuringRun(1);  // not lower
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 5);
    GamePreferences::raiseTaskIndexDuringRun(23);  // the last stage does not raise it
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 5);
    // Unlike the call during a run, this one does write for the last stage: 23 + 2 = 25.
    GamePreferences::writeTaskIndex(23);
    EXPECT_EQ(prefs->getIntegerForKey("taskIndex", 1), 25);
    EXPECT_EQ(GamePreferences::taskDoneKey(17), "isTask17Done");
}

TEST(GamePreferences, CountsAreHeldInTheIntsRange) {
    ScopedPreferences prefs;
    EXPECT_EQ(GamePreferences::addCoins(25000), 25500);  // from the default of 500
    prefs->setIntegerForKey("moneyCount", INT_MAX - 10);
    // Only 10 fit below the limit, so the sum stops at INT_MAX instead of overflowing.
    EXPECT_EQ(GamePreferences::addCoins(100000), INT_MAX);
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), INT_MAX);
    prefs->setIntegerForKey("bolus", INT_MIN + 1);
    // The lower end holds too: one above INT_MIN, minus 5, stops at INT_MIN.
    EXPECT_EQ(GamePreferences::addToCount("bolus", 0, -5), INT_MIN);
    // The second argument is the count assumed for a missing key: 1 + 5 = 6.
    EXPECT_EQ(GamePreferences::addToCount("defense", 1, 5), 6);
}

// The rules that pay hold a full count at the largest int, as the packs, the gifts and the box do.
TEST(GamePreferences, EveryRuleThatPaysHoldsAFullCount) {
    const struct {
        const char* rule;
        void (*pay)();
    } rules[] = {
        {"a won run", [] { GamePreferences::payRunReward(4, 3, 1622, true); }},
        {"a lost run", [] { GamePreferences::payRunReward(4, 0, 999, false); }},
        {"the stage-2 gift", [] { GamePreferences::grantStageTwoGift(1); }},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.rule);
        ScopedPreferences prefs;
        // Leaves room for 100, less than any of these rules pays: even the lost run brings 499,
        // half of 999.
        prefs->setIntegerForKey("moneyCount", INT_MAX - 100);
        prefs->setIntegerForKey("bolus", INT_MAX - 1);
        prefs->setIntegerForKey("defense", INT_MAX);
        r.pay();
        EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), INT_MAX);
        // Only the gift adds to these two counts; the runs leave them as set, hence the lower
        // bound. A wrapped sum would be negative and fail.
        EXPECT_GE(prefs->getIntegerForKey("bolus", 0), INT_MAX - 1);
        EXPECT_GE(prefs->getIntegerForKey("defense", 0), INT_MAX - 1);
    }
}

TEST(GameSound, EffectsPlayOnlyWhileTheSoundIsOn) {
    ScopedPreferences prefs;
    prefs->setBoolForKey("isSoundOn", false);
    // An id of 0 means that nothing was played.
    EXPECT_EQ(GameSound::playEffect("jump.mp3"), 0u);
    prefs->setBoolForKey("isSoundOn", true);
    EXPECT_TRUE(GameSound::isSoundOn());
    // Switched on, the effect reaches the audio engine, which answers with an id or a refusal.
    ember::test::useGameResources();
    EXPECT_NE(GameSound::playEffect("jump.mp3"), 0u);
    // Drops the file utilities set up for the game's resources, so their search paths do not carry
    // over into later tests.
    ember::FileUtils::destroyInstance();
}

}  // namespace
