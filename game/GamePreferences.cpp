/*
 * Applies the shared rules on the stored values: the first-run set, the pet's revive, the stage
 * gift, the pay of a run and the stage index. The one-time rules keep their flag in the same
 * store, so a repeated call finds it and changes nothing. Amounts added to a count go through
 * addToCount, which clamps them.
 */
#include "GamePreferences.h"

#include <climits>

#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"

using ember::UserDefault;

namespace {

// Indexed by hearts left, 0 to 3; payRunReward clamps lives to that range first.
constexpr int kHeartBonus[4] = {0, 800, 1500, 2000};

}  // namespace

std::string GamePreferences::taskDoneKey(int stage) {
    return ember::StringUtils::format("isTask%dDone", stage);
}

bool GamePreferences::writeFirstRunDefaults() {
    UserDefault* store = UserDefault::getInstance();
    // An unset flag reads true, so an empty store counts as a first run.
    if (!store->getBoolForKey(kFirstPlay, true)) return false;
    store->setBoolForKey(kFirstPlay, false);
    store->setIntegerForKey(kBolus, 1);
    store->setIntegerForKey(kDefense, 1);
    store->setIntegerForKey(kMoneyCount, 30000);
    store->setBoolForKey(kIsPetHava, false);
    return true;
}

bool GamePreferences::takePetRevive() {
    UserDefault* store = UserDefault::getInstance();
    if (!store->getBoolForKey(kIsPetHava, false)) return false;
    if (!store->getBoolForKey(kRelive, true)) return false;
    store->setBoolForKey(kRelive, false);
    return true;
}

bool GamePreferences::grantStageTwoGift(int stage) {
    UserDefault* store = UserDefault::getInstance();
    if (stage != 1 || store->getBoolForKey(kGameKey, false)) return false;
    addCoins(1500);
    addToCount(kBolus, 0, 3);
    addToCount(kDefense, 0, 3);
    store->setBoolForKey(kGameKey, true);
    return true;
}

int GamePreferences::payRunReward(int stage, int lives, int jewelCounter, bool win) {
    UserDefault* store = UserDefault::getInstance();
    const std::string doneKey = taskDoneKey(stage);
    const int hearts = lives < 0 ? 0 : lives > 3 ? 3 : lives;
    // Read before a win sets the flag below, so the completing win still gets its bonus: 2 hearts
    // and a counter of 31 pay 1500 + 15 = 1515 coins, a later run just the 15.
    const int bonus = store->getBoolForKey(doneKey.c_str(), false) ? 0 : kHeartBonus[hearts];
    addCoins(bonus + jewelCounter / 2);
    if (win) store->setBoolForKey(doneKey.c_str(), true);
    return bonus;
}

void GamePreferences::raiseTaskIndexDuringRun(int stage) {
    UserDefault* store = UserDefault::getInstance();
    // With the index unset, stage 0 writes 2, since 2 > 1; stage 22 writes 24 and stage 23
    // nothing.
    if (stage + 2 > store->getIntegerForKey(kTaskIndex, kTaskIndexDefault) && stage <= 22)
        store->setIntegerForKey(kTaskIndex, stage + 2);
}

void GamePreferences::writeTaskIndex(int stage) {
    UserDefault::getInstance()->setIntegerForKey(kTaskIndex, stage + 2);
}

int GamePreferences::addToCount(const char* key, int defaultValue, int amount) {
    UserDefault* store = UserDefault::getInstance();
    // Added as long long so the sum cannot overflow before the clamp.
    const long long sum = static_cast<long long>(store->getIntegerForKey(key, defaultValue)) + amount;
    const int count = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
    store->setIntegerForKey(key, count);
    return count;
}

int GamePreferences::addCoins(int amount) {
    return addToCount(kMoneyCount, kMoneyDefault, amount);
}
