#pragma once

#include <string>

// The game's persisted state: every key it keeps in the user-preferences store, with the rules that
// more than one screen applies to them. Screens read and write the keys themselves, each with the
// default it needs at that read; the store is never flushed by the game.
class GamePreferences {
public:
    GamePreferences() = delete;

    // Keys, exactly as stored.
    static constexpr const char* kFirstPlay = "firstPlay";        // bool, default true
    static constexpr const char* kMoneyCount = "moneyCount";      // int, default 500
    static constexpr const char* kBolus = "bolus";                // int, default 0
    static constexpr const char* kDefense = "defense";            // int, default 0
    static constexpr const char* kIsPetHava = "isPetHava";        // bool, default false
    static constexpr const char* kIsMusicOn = "isMusicOn";        // bool, default true
    static constexpr const char* kIsSoundOn = "isSoundOn";        // bool, default true
    static constexpr const char* kRelive = "relive";              // bool, default true
    static constexpr const char* kGameKey = "gameKey";            // bool, default false
    static constexpr const char* kTaskIndex = "taskIndex";        // int, default 1
    static constexpr const char* kPreDay = "preDay";              // int, default 0
    static constexpr const char* kIsFirstBox = "isFirstBox";      // bool, default true
    static constexpr const char* kIsFirstRelive = "isFirstRelive";  // bool, default true
    static constexpr const char* kIsFirstPlay = "isFirstPlay";    // bool, written only
    static constexpr const char* kIsGuide = "isGuide";            // bool, default true

    static constexpr int kMoneyDefault = 500;
    static constexpr int kTaskIndexDefault = 1;
    static constexpr int kStageCount = 24;

    // "isTask<stage>Done": whether the stage has been won.
    static std::string taskDoneKey(int stage);

    // The first launch: only while "firstPlay" reads true, the five first-run values are written.
    // Returns whether they were.
    static bool writeFirstRunDefaults();

    // The pet's free revive at a death: when the pet is owned and its revive is still there, uses it
    // up and answers true.
    static bool takePetRevive();

    // Entering the second stage (index 1) for the first time grants its gift instead: coins, power-ups
    // and shields, and the stage is not entered. Answers whether the gift was granted.
    static bool grantStageTwoGift(int stage);

    // The coins a finished run pays: the first-completion bonus by hearts left (unless the stage was
    // won before) plus half the jewel counter; a win marks the stage done. Returns the bonus part.
    static int payRunReward(int stage, int lives, int jewelCounter, bool win);

    // A task met during a run raises "taskIndex" to stage + 2 when that is larger and the stage is
    // not the last one.
    static void raiseTaskIndexDuringRun(int stage);
    // A run that ended by death but met its task writes stage + 2 as it is.
    static void writeTaskIndex(int stage);

    // Adds to a stored count (read with the given default), held in the int's range instead of
    // wrapping; returns the new count.
    static int addToCount(const char* key, int defaultValue, int amount);
    // The same for "moneyCount" (default 500).
    static int addCoins(int amount);
};
