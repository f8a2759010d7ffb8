#pragma once

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "GameMoreMoneyLayer.h"
#include "GamePlayScene.h"
#include "ember/scene/Node.h"

namespace ember::test {

// Coins, power-ups and shields as the store holds them.
struct RandomPlayerCounts {
    long long coins = 0, bolus = 0, defense = 0;
    bool operator==(const RandomPlayerCounts& o) const {
        return coins == o.coins && bolus == o.bolus && defense == o.defense;
    }
    std::string describe() const {
        return std::to_string(coins) + " coins, " + std::to_string(bolus) + " power-ups, " +
               std::to_string(defense) + " shields";
    }
};

// What is on the screen, as far as the rules of counts care.
struct RandomPlayerScreen {
    enum class Kind { NONE, FADE, TITLE, SHOP, PLAY } kind = Kind::NONE;
    bool chooser = false, gift = false;  // the title scene: the chooser out, its gift offered
    // The shop: its current item detail, and whether the box opens or shows its prize.
    const Node* shop = nullptr;
    Node* detail = nullptr;
    bool boxBusy = false;
    // A run.
    bool runLive = false, revivePanel = false, coinPanel = false, result = false, reviveOffer = false;
    GamePlayScene* run = nullptr;
    int jewels = 0;
    bool heroBack = true;  // on his feet: no revive plays
};

// The random player's book of what the screens offered and what was paid and given:
//   - coins, power-ups and shields change only by a reward, a gift or a purchase that the screen
//     before or after the change offers (a purchase or a choice by an input, a prize or a run's
//     reward by a frame);
//   - a run pays once, as it ends; the daily gift comes at most once a day and the second stage's
//     gift once;
//   - each purchase is paid once and given once: one purchase per detail panel, one prize per box
//     paid for (with its price or after it, never a second price before it), and a revive paid for
//     gives the hero back before his run may end.
class RandomPlayerLedger {
public:
    using Counts = RandomPlayerCounts;
    using Screen = RandomPlayerScreen;

    RandomPlayerLedger() = default;
    RandomPlayerLedger(const RandomPlayerLedger&) = delete;
    RandomPlayerLedger& operator=(const RandomPlayerLedger&) = delete;
    ~RandomPlayerLedger() { forgetScreens(); }

    // A change of the counts by an input or a frame; empty when it keeps the rules, else what broke.
    std::string change(const Counts& from, const Counts& to, const Screen& before, const Screen& after,
                       bool byInput, int today) {
        const Why why = explain(from, to, before, after, byInput);
        switch (why) {
            case Why::NONE:
                return "changed " + from.describe() + " to " + to.describe() + " by no rule of the screen";
            case Why::DAILY_GIFT:
                if (_giftDay == today) return "paid the daily gift a second time today";
                _giftDay = today;
                return "";
            case Why::STAGE_TWO_GIFT:
                if (_stageTwoGift) return "paid the second stage's gift a second time";
                _stageTwoGift = true;
                return "";
            case Why::BOX_PRICE:
            case Why::PURCHASE: {
                const std::string charged = charge(after.kind == Screen::Kind::SHOP ? after : before);
                if (!charged.empty() || why == Why::PURCHASE) return charged;
                if (++_boxesOwed > 1) return "took a second price for a box before its prize";
                return "";
            }
            case Why::BOX_PRIZE:
                if (_boxesOwed == 0) return "gave a box's prize that no price paid for";
                --_boxesOwed;
                return "";
            case Why::REVIVE:
                _paidRevive = after.run;
                return "";
            default:
                return "";
        }
    }

    // The screen after an input or a frame; empty when it keeps the rules, else what broke.
    std::string look(const Screen& now) {
        if (now.run && now.run != _lastRun) {
            // Held, so that a later run is never taken for it by its address.
            if (_lastRun) _lastRun->release();
            _lastRun = now.run;
            _lastRun->retain();
            _runPaid = false;
            ++_runs;
        }
        if (_paidRevive) {
            if (now.run != _paidRevive) {
                _paidRevive = nullptr;
            } else if (!now.runLive) {
                _paidRevive = nullptr;
                return "ended the run whose revive was just paid for";
            } else if (now.heroBack) {
                _paidRevive = nullptr;
            }
        }
        if (_boxesOwed > 0 && !(now.kind == Screen::Kind::SHOP && now.boxBusy))
            return "left a box paid for without its prize (" + std::to_string(_boxesOwed) + " owed)";
        return "";
    }

    // The app ended: what is owed is lost with it.
    std::string end() {
        std::string broke;
        if (_boxesOwed > 0)
            broke = "the app ended between a box's price and its prize: the next launch keeps the price alone";
        _boxesOwed = 0;
        forgetScreens();
        return broke;
    }

    // Nodes of screens that are going; the next screen's are others, wherever they lie.
    void forgetScreens() {
        if (_chargedDetail) _chargedDetail->release();
        _chargedDetail = nullptr;
        if (_lastRun) _lastRun->release();
        _lastRun = nullptr;
        _paidRevive = nullptr;
    }

    int runs() const { return _runs; }

private:
    enum class Why { NONE, DAILY_GIFT, STAGE_TWO_GIFT, PURCHASE, BOX_PRICE, BOX_PRIZE, PACK, SPEND, REVIVE, REWARD };
    struct Move {
        Counts by;
        Why why;
    };

    static long long held(long long v) { return std::clamp<long long>(v, INT_MIN, INT_MAX); }

    Why explain(const Counts& from, const Counts& to, const Screen& before, const Screen& after, bool byInput) {
        const auto matches = [&](const Counts& m) {
            return to == Counts{held(from.coins + m.coins), held(from.bolus + m.bolus), held(from.defense + m.defense)};
        };
        std::vector<Move> moves;
        for (const Screen* s : {&before, &after}) offers(*s, byInput, &moves);
        for (const Move& m : moves)
            if (matches(m.by)) return m.why;
        // A run pays once, as it ends: the bonus by hearts (none once the stage is done) and half its jewels.
        if (after.kind != Screen::Kind::PLAY || !after.result || _runPaid || after.run != _lastRun) return Why::NONE;
        for (long long bonus : {0, 800, 1500, 2000}) {
            if (!matches({bonus + after.jewels / 2, 0, 0})) continue;
            _runPaid = true;
            return Why::REWARD;
        }
        return Why::NONE;
    }

    static void offers(const Screen& s, bool byInput, std::vector<Move>* moves) {
        const auto packs = [&] {
            for (int pack : GameMoreMoneyLayer::kPackCoins) moves->push_back({{pack, 0, 0}, Why::PACK});
        };
        switch (s.kind) {
            case Screen::Kind::TITLE:
                if (!byInput) break;
                if (s.chooser) moves->push_back({{1500, 3, 3}, Why::STAGE_TWO_GIFT});
                if (s.gift) moves->push_back({{80000, 5, 5}, Why::DAILY_GIFT});
                break;
            case Screen::Kind::SHOP:
                if (byInput) {
                    // A purchase: a power-up, a shield, the pet, or a box with its prize.
                    for (const Counts& bought :
                         std::vector<Counts>{{-10000, 1, 0}, {-10000, 0, 1}, {-200000, 0, 0}, {2000, 0, 0}, {-2000, 0, 0}})
                        moves->push_back({bought, Why::PURCHASE});
                    // A box whose prize is to come.
                    moves->push_back({{-10000, 0, 0}, Why::BOX_PRICE});
                    packs();
                } else {
                    for (const Counts& prize :
                         std::vector<Counts>{{0, 1, 0}, {0, 0, 1}, {12000, 0, 0}, {10000, 0, 0}, {8000, 0, 0}})
                        moves->push_back({prize, Why::BOX_PRIZE});
                }
                break;
            case Screen::Kind::PLAY:
                if (!byInput) break;
                if (s.runLive) {
                    moves->push_back({{0, -1, 0}, Why::SPEND});  // the power-up
                    moves->push_back({{0, 0, -1}, Why::SPEND});  // the shield
                }
                if (s.reviveOffer) moves->push_back({{0, -1, 0}, Why::SPEND});
                if (s.revivePanel) moves->push_back({{-30000, 0, 0}, Why::REVIVE});
                if (s.coinPanel) packs();
                if (s.result) moves->push_back({{1500, 3, 3}, Why::STAGE_TWO_GIFT});  // the next button's gift
                break;
            default:
                break;
        }
    }

    // A purchase comes from the shop's detail panel that is up: one per panel.
    std::string charge(const Screen& s) {
        if (!s.detail) return "";
        if (s.detail == _chargedDetail) return "bought twice from one detail panel";
        if (_chargedDetail) _chargedDetail->release();
        _chargedDetail = s.detail;
        // Held, so that a later panel is never taken for it by its address.
        _chargedDetail->retain();
        return "";
    }

    int _giftDay = -1;
    bool _stageTwoGift = false;
    int _boxesOwed = 0;
    Node* _chargedDetail = nullptr;
    const GamePlayScene* _paidRevive = nullptr;
    GamePlayScene* _lastRun = nullptr;
    bool _runPaid = false;
    int _runs = 0;
};

}  // namespace ember::test
