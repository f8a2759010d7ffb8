#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "GameCoverLayer.h"
#include "GameMoreMoneyLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameShopScene.h"
#include "GameStageLayer.h"
#include "GameRandom.h"
#include "GameStartScene.h"
#include "PlayerSprite.h"
#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/core/AffineTransform.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/FileUtils.h"
#include "ember/platform/host/Bundle.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/UserDefaults.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItem.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Scene.h"
#include "ember/scene/TransitionScene.h"
#include "tests/game/GameTestSupport.h"

namespace ember::test {

// A seeded random player over the whole game, launched on a fresh store as on a new device. It taps
// anywhere (mostly on what looks like a button), taps twice quickly, presses the back key and sends
// the game to the background and back, on every screen; every so often, and at the end, it goes
// back to the title through the game's own buttons. After every touch and every frame it checks:
//   - coins, power-ups and shields never go below 0 and change only by a rule that pays or spends,
//     on the screen where that rule lives (and a run pays once);
//   - nothing is written to the store while a scene fades out, and the store on disk reads back
//     whole, every key as the game holds it;
//   - the director is never paused for more than a second with no board, lesson, panel or question
//     on screen, and the game never ends but by a question the player saw;
//   - a tap while a board holds the run (the pause board, the revive panel, the exit question)
//     leaves the hero as he was;
//   - the title is reached again through the game's buttons within a bounded number of taps.
class RandomPlayerTest : public GameTest, public testing::WithParamInterface<unsigned> {
protected:
    // Taps and frames the way back to the title may take at most.
    static constexpr int kHomeTaps = 40;
    static constexpr int kHomeFrames = 60 * 60 * 3;
    // A paused director with nothing on screen for longer than this has lost the game.
    static constexpr int kPausedFrames = 60;

    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        setenv("ALSOFT_DRIVERS", "null", 0);
        // A new device: nothing stored at all.
        prefs->deleteValueForKey(GamePreferences::kIsSoundOn);
        prefs->deleteValueForKey(GamePreferences::kIsGuide);
        _savedRoot = host::Bundle::mainBundle().resourcePath();
        host::Bundle::mainBundle().setResourcePath(EMBER_GAME_RESOURCES_DIR);
        FileUtils::destroyInstance();
    }
    void TearDown() override {
        GameStartScene::purgeSharedScene();
        audio::SESimpleAudioEngine::end();
        host::Bundle::mainBundle().setResourcePath(_savedRoot);
        GameTest::TearDown();
    }

    // Launches the game and plays it for `frames` frames with the seed, going home every
    // `homeEvery` frames and at the end. Empty when every rule held; otherwise what broke, where.
    std::string play(unsigned seed, int frames, int homeEvery) {
        _rng.seed(seed);
        GameRandom::seed(seed);
        FileUtils::getInstance()->setSearchPaths({});
        if (!_app.applicationDidFinishLaunching()) return "the game did not launch";
        _counts = counts();
        _store = storeKeys();
        _writes = host::UserDefaults::standardUserDefaults().writeCount();
        while (_failure.empty() && _frames < frames) {
            if (homeEvery > 0 && _frames > 0 && _frames % homeEvery == 0) goHome();
            if (_failure.empty()) playOneFrame();
        }
        if (_failure.empty()) goHome();
        std::printf(
            "seed %u: %d frames, %d taps, %d back keys, %d trips to the background, %d runs, %d trips "
            "home%s\n",
            seed, _frames, _taps, _backKeys, _backgrounds, _runs, _homes,
            _failure.empty() ? "" : (", failed: " + _failure).c_str());
        return _failure;
    }

private:
    struct Counts {
        long long coins, bolus, defense;
        bool operator==(const Counts& o) const {
            return coins == o.coins && bolus == o.bolus && defense == o.defense;
        }
    };
    // What is on the screen, as far as the rules of counts care.
    struct Context {
        enum class Kind { NONE, FADE, TITLE, SHOP, PLAY } kind = Kind::NONE;
        bool chooser = false, gift = false;                                            // the title scene
        bool runLive = false, revivePanel = false, coinPanel = false, result = false;  // a run
        bool reviveOffer = false;
        const GamePlayScene* run = nullptr;
        int jewels = 0;
    };
    // The hero as a tap may change him.
    struct HeroState {
        int jumpCount = 0;
        float verticalSpeed = 0, cooldown = 0;
        bool operator==(const HeroState& o) const {
            return jumpCount == o.jumpCount && verticalSpeed == o.verticalSpeed && cooldown == o.cooldown;
        }
        bool operator!=(const HeroState& o) const { return !(*this == o); }
    };

    // ---- One frame of random play ----

    void playOneFrame() {
        if (_background > 0) {
            if (--_background == 0) {
                _app.applicationWillEnterForeground();
                afterInput("the return from the background");
            }
            if (_failure.empty()) step();
            return;
        }
        const int r = pick(1000);
        if (r < 45) {
            randomTap(false);
        } else if (r < 55) {
            randomTap(true);
        } else if (r < 58) {
            ++_backKeys;
            EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
            director->getEventDispatcher()->dispatchEvent(&released);
            afterInput("the back key");
        } else if (r < 59) {
            ++_backgrounds;
            _app.applicationDidEnterBackground();
            _background = 5 + pick(120);
            afterInput("the trip to the background");
        }
        if (_failure.empty()) step();
    }

    void randomTap(bool twice) {
        Vec2 point;
        const std::vector<Node*> buttons = visibleButtons();
        if (!buttons.empty() && pick(10) < 7) {
            Node* button = buttons[size_t(pick(int(buttons.size())))];
            const Rect box = worldBox(button);
            point = Vec2(box.getMinX() + float(pick(std::max(1, int(box.size.width)))),
                         box.getMinY() + float(pick(std::max(1, int(box.size.height)))));
        } else {
            point = Vec2(float(pick(800)), float(pick(480)));
        }
        // The player never says yes to the question of quitting the game.
        if (answersQuit(point)) return;
        for (int i = 0; i < (twice ? 2 : 1) && _failure.empty(); ++i)
            tapAt(point, twice ? "a double tap" : "a tap");
    }

    // A tap at a point of the design (y up), checked like every input.
    void tapAt(const Vec2& point, const char* what) {
        ++_taps;
        // A tap beside the buttons, while a board holds the run, is for nothing under it.
        const bool held = boardHoldsRun() && !onAButton(point);
        const HeroState hero = heroState();
        tap(point.x, 480 - point.y);
        _lastTap = " at (" + std::to_string(int(point.x)) + ", " + std::to_string(int(point.y)) + ")";
        if (held && heroState() != hero && _failure.empty())
            fail(std::string(what) + " at (" + std::to_string(int(point.x)) + ", " +
                 std::to_string(int(point.y)) + ") moved the hero while a board held the run");
        afterInput(what + _lastTap);
    }

    // ---- The rules, after every input and every frame ----

    void afterInput(const std::string& what) {
        remember(what);
        if (!_failure.empty()) return;
        if (director->isPurgeDirectorInNextLoop() || !director->getRunningScene()) {
            fail(what + " ended the game, with no question of quitting on top");
            return;
        }
        checkCounts(what, true);
        _store = storeKeys();
        _context = context();
    }

    // A frame as the device runs it: the run loop's work, the director's frame, the end of the turn
    // (where the store is written).
    void step() {
        const Context before = _context;
        const bool fading = before.kind == Context::Kind::FADE || fadePending();
        host::RunLoop::main().drain();
        frame();
        host::RunLoop::main().endTurn();
        ++_frames;
        if (!director->getRunningScene()) {
            fail("the game ended by itself");
            return;
        }
        checkCounts("the frame", false);
        const std::map<std::string, std::string> store = storeKeys();
        if (fading && store != _store && _failure.empty())
            fail("the store changed while a scene faded out: " + changedKeys(store));
        _store = store;
        checkStoreOnDisk();
        checkPause();
        _context = context();
        if (_context.run && _context.run != _lastRun) {
            _lastRun = _context.run;
            _runPaid = false;
            ++_runs;
        }
    }

    void checkCounts(const std::string& what, bool byInput) {
        const Counts now = counts();
        if (now.coins < 0 || now.bolus < 0 || now.defense < 0) {
            fail(what + " left " + describe(now));
            return;
        }
        if (now == _counts) return;
        const Context after = context();
        if (!explained(_counts, now, _context, after, byInput))
            fail(what + " changed " + describe(_counts) + " to " + describe(now) +
                 " by no rule of the screen");
        _counts = now;
        _store = storeKeys();
    }

    // Whether the change is one of the moves the screens before and after allow.
    bool explained(const Counts& from, const Counts& to, const Context& before, const Context& after,
                   bool byInput) {
        const auto matches = [&](const Counts& m) {
            return to == Counts{held(from.coins + m.coins), held(from.bolus + m.bolus),
                                held(from.defense + m.defense)};
        };
        std::vector<Counts> moves;
        for (const Context* c : {&before, &after}) addMoves(*c, byInput, &moves);
        for (const Counts& m : moves)
            if (matches(m)) return true;
        // A run pays once, as it ends: the bonus by hearts (none once the stage is done) and half its jewels.
        if (after.kind != Context::Kind::PLAY || !after.result || _runPaid || after.run != _lastRun)
            return false;
        for (long long bonus : {0, 800, 1500, 2000}) {
            if (!matches({bonus + after.jewels / 2, 0, 0})) continue;
            _runPaid = true;
            return true;
        }
        return false;
    }
    static long long held(long long v) { return std::clamp<long long>(v, INT_MIN, INT_MAX); }

    static void addMoves(const Context& c, bool byInput, std::vector<Counts>* moves) {
        const auto packs = [&] {
            for (int pack : GameMoreMoneyLayer::kPackCoins) moves->push_back({pack, 0, 0});
        };
        switch (c.kind) {
            case Context::Kind::TITLE:
                if (!byInput) break;
                if (c.chooser) moves->push_back({1500, 3, 3});  // the second stage's gift
                if (c.gift) moves->push_back({80000, 5, 5});    // the daily gift
                break;
            case Context::Kind::SHOP:
                if (byInput) {
                    moves->push_back({-10000, 0, 0});  // the box
                    moves->push_back({-10000, 1, 0});
                    moves->push_back({-10000, 0, 1});
                    moves->push_back({-200000, 0, 0});  // the pet
                    packs();
                } else {
                    for (const Counts& prize : std::vector<Counts>{
                             {0, 1, 0}, {0, 0, 1}, {12000, 0, 0}, {10000, 0, 0}, {8000, 0, 0}})
                        moves->push_back(prize);
                }
                break;
            case Context::Kind::PLAY:
                if (!byInput) break;
                if (c.runLive) {
                    moves->push_back({0, -1, 0});  // the power-up
                    moves->push_back({0, 0, -1});  // the shield
                }
                if (c.reviveOffer) moves->push_back({0, -1, 0});
                if (c.revivePanel) moves->push_back({-30000, 0, 0});
                if (c.coinPanel) packs();
                if (c.result) moves->push_back({1500, 3, 3});  // the next button's gift
                break;
            default:
                break;
        }
    }

    // The store file, read by a store of its own, holds every key as the game does.
    void checkStoreOnDisk() {
        host::UserDefaults& live = host::UserDefaults::standardUserDefaults();
        const uint64_t writes = live.writeCount();
        if (writes == _writes || !_failure.empty()) return;
        _writes = writes;
        host::UserDefaults reread(live.storePath());
        for (const std::string& key : gameKeys()) {
            if (reread.objectForKey(key) == live.objectForKey(key)) continue;
            fail("the store on disk lost \"" + key + "\" (" + reread.stringForKey(key).value_or("none") +
                 ", held " + live.stringForKey(key).value_or("none") + ")");
            return;
        }
    }

    void checkPause() {
        if (!director->isPaused() || modalOnScreen()) {
            _pausedFrames = 0;
            return;
        }
        if (++_pausedFrames > kPausedFrames && _failure.empty())
            fail("the director stayed paused for a second with nothing on screen (" + screenName() + ")");
    }

    // ---- The way home ----

    // Back to the title through the game's own buttons: close what is open, leave what runs.
    void goHome() {
        ++_homes;
        if (_background > 0) {
            _background = 0;
            _app.applicationWillEnterForeground();
            afterInput("the return from the background");
        }
        int taps = 0;
        for (int frames = 0; _failure.empty(); ++frames) {
            if (atTitle()) return;
            if (taps > kHomeTaps || frames > kHomeFrames) {
                fail("the title was not reached again after " + std::to_string(taps) + " taps and " +
                     std::to_string(frames) + " frames (" + screenName() + ")");
                return;
            }
            std::vector<Vec2> points;
            if (homeTaps(&points)) {
                for (const Vec2& p : points)
                    if (_failure.empty()) tapAt(p, "a tap on the way home");
                taps += int(points.size());
                // Long enough for a panel to slide.
                for (int i = 0; i < 20 && _failure.empty(); ++i, ++frames) step();
            } else {
                step();
            }
        }
    }

    // The taps that lead towards the title from here, as a player sees it: the first of the ways out
    // that is on top where it lies. False to wait a frame.
    bool homeTaps(std::vector<Vec2>* points) {
        // A button is tapped where it shows: the first of a few points over it where nothing of
        // another board lies on top.
        const auto button = [&](Node* node) {
            if (!node || !isShown(node) || !onScreen(node)) return false;
            const Rect box = worldBox(node);
            for (float fy : {0.5f, 0.2f, 0.8f}) {
                for (float fx : {0.5f, 0.2f, 0.8f}) {
                    const Vec2 p(box.getMinX() + box.size.width * fx, box.getMinY() + box.size.height * fy);
                    if (boardOf(topmostAt(p)) != boardOf(node)) continue;
                    points->push_back(p);
                    return true;
                }
            }
            return false;
        };
        Scene* running = director->getRunningScene();
        if (!running || dynamic_cast<TransitionScene*>(running) || fadePending()) return false;
        if (auto* title = dynamic_cast<GameStartScene*>(running)) {
            GameCoverLayer* cover = title->_coverLayer;
            GameStageLayer* chooser = title->_stageLayer;
            if (cover->_exitToastShown && button(cover->_toastCancel)) return true;
            if (cover->_infoToastShown && button(cover->_toastSure)) return true;
            if (chooser->_exitToastShown && button(itemOf(chooser->_exitToast, 1))) return true;
            if (chooser->_giftPanel && panelUp(chooser->_giftPanel) && button(itemOf(chooser->_giftPanel, 0)))
                return true;
            return chooser->getPositionX() == 0 && button(chooser->_returnButton);
        }
        if (GameShopScene* shop = shopLayer()) {
            if (shop->_boxNode->isVisible()) return false;
            return button(shop->_resultSureButton) || button(itemOf(shop->_moneyToast, 1)) ||
                   button(shop->_coinPanel->_closeButton) ||
                   (shop->_itemDetail && button(itemOf(shop->_itemDetail, 0))) || button(shop->_returnButton);
        }
        GamePlayScene* play = playLayer();
        GamePlayMenuLayer* menu = playMenu();
        if (!play || !menu) return false;
        if (menu->_exitToastShown && button(itemOf(menu->_exitToast, 1))) return true;
        if (button(itemOf(menu->_moneyToast, 2)) || button(menu->_coinPanel->_closeButton)) return true;
        if (play->_revivePanelShown) return play->_revivePanel && button(itemOf(play->_revivePanel, 1));
        if (menu->_reviveOffer && menu->_reviveOffer->isVisible()) return false;  // it runs out by itself
        if (menu->_resultBoard->isVisible())
            return menu->isResultAtRest() && button(itemOf(menu->_resultBoard, 1));
        if (menu->isTutorialPictureShown(1)) return points->push_back(Vec2(700, 240)), true;
        if (menu->isTutorialPictureShown(2)) return points->push_back(Vec2(100, 240)), true;
        if (menu->isTutorialPictureShown(3)) return points->insert(points->end(), 3, Vec2(700, 240)), true;
        if (menu->isTutorialPictureShown(4)) return button(menu->_powerUpButton);
        if (Node* board = menu->getChildByTag(GamePlayMenuLayer::kPauseBoardTag); board && board->isVisible())
            return button(itemOf(board, 0));
        // The guided run keeps its pause button shut: it runs on to its end.
        if (play->_guide || menu->_exitToastShown) return false;
        return button(menu->_pauseButton);
    }

    bool atTitle() const {
        auto* title = dynamic_cast<GameStartScene*>(director->getRunningScene());
        if (!title || fadePending()) return false;
        const GameCoverLayer* cover = title->_coverLayer;
        return title->_stageLayer->getPositionX() == GameStageLayer::kHiddenX &&
               cover->_mainMenu->isEnabled() && !cover->_exitToastShown && !cover->_infoToastShown &&
               cover->_toast->getPositionY() == GameCoverLayer::kToastAbove;
    }

    // ---- What is on the screen ----

    GamePlayScene* playLayer() const {
        Scene* running = director->getRunningScene();
        return running ? dynamic_cast<GamePlayScene*>(running->getChildByTag(GamePlayScene::kTag)) : nullptr;
    }
    GamePlayMenuLayer* playMenu() const {
        Scene* running = director->getRunningScene();
        return running ? dynamic_cast<GamePlayMenuLayer*>(running->getChildByTag(GamePlayMenuLayer::kTag))
                       : nullptr;
    }
    GameShopScene* shopLayer() const {
        Scene* running = director->getRunningScene();
        return running ? dynamic_cast<GameShopScene*>(running->getChildByTag(GameShopScene::kTag)) : nullptr;
    }
    // A fade asked for and not yet begun: the scene on top of the stack is not the running one.
    bool fadePending() const {
        const Vector<Scene*>& stack = director->getScenesStack();
        return !stack.empty() && stack.back() != director->getRunningScene() &&
               dynamic_cast<TransitionScene*>(stack.back()) != nullptr;
    }

    Context context() const {
        Context c;
        Scene* running = director->getRunningScene();
        if (!running) return c;
        if (dynamic_cast<TransitionScene*>(running)) {
            c.kind = Context::Kind::FADE;
            return c;
        }
        if (auto* title = dynamic_cast<GameStartScene*>(running)) {
            c.kind = Context::Kind::TITLE;
            c.chooser = title->_stageLayer->getPositionX() != GameStageLayer::kHiddenX;
            c.gift = c.chooser && title->_stageLayer->_giftPanel && panelUp(title->_stageLayer->_giftPanel);
            return c;
        }
        if (shopLayer()) {
            c.kind = Context::Kind::SHOP;
            return c;
        }
        GamePlayScene* play = playLayer();
        GamePlayMenuLayer* menu = playMenu();
        if (!play || !menu) return c;
        c.kind = Context::Kind::PLAY;
        c.run = play;
        c.jewels = play->_player->_jewels;
        c.runLive = !play->_runOver;
        c.revivePanel = play->_revivePanelShown;
        c.coinPanel = menu->_coinPanel->getPositionX() < GameMoreMoneyLayer::kHiddenX;
        c.result = menu->_resultBoard->isVisible();
        c.reviveOffer = menu->_reviveOffer && menu->_reviveOffer->isVisible();
        return c;
    }

    // A board, a lesson, a panel or a question the player can see.
    bool modalOnScreen() const {
        Scene* running = director->getRunningScene();
        if (auto* title = dynamic_cast<GameStartScene*>(running)) {
            const GameStageLayer* chooser = title->_stageLayer;
            return panelUp(title->_coverLayer->_toast) ||
                   (chooser->_giftPanel && panelUp(chooser->_giftPanel)) ||
                   (chooser->_exitToast && panelUp(chooser->_exitToast));
        }
        if (GameShopScene* shop = shopLayer()) {
            return shop->_boxNode->isVisible() || shop->_resultPanel->isVisible() ||
                   panelUp(shop->_moneyToast) || (shop->_itemDetail && panelUp(shop->_itemDetail)) ||
                   shop->_coinPanel->getPositionX() == 0;
        }
        GamePlayScene* play = playLayer();
        GamePlayMenuLayer* menu = playMenu();
        if (!play || !menu) return false;
        for (int lesson = 1; lesson <= GamePlayMenuLayer::kTutorialPictureCount; ++lesson)
            if (menu->isTutorialPictureShown(lesson)) return true;
        const Node* board = menu->getChildByTag(GamePlayMenuLayer::kPauseBoardTag);
        return (board && board->isVisible()) || (play->_revivePanel && panelUp(play->_revivePanel)) ||
               (menu->_exitToast && menu->_exitToastShown && panelUp(menu->_exitToast)) ||
               (menu->_reviveOffer && menu->_reviveOffer->isVisible()) || panelUp(menu->_moneyToast) ||
               menu->_coinPanel->getPositionX() == 0 || menu->_resultBoard->isVisible();
    }

    // The pause board, the revive panel or the exit question holds the run.
    bool boardHoldsRun() const {
        GamePlayScene* play = playLayer();
        GamePlayMenuLayer* menu = playMenu();
        if (!play || !menu || play->_runOver) return false;
        const Node* board = menu->getChildByTag(GamePlayMenuLayer::kPauseBoardTag);
        return (board && board->isVisible()) || play->_revivePanelShown || menu->_exitToastShown;
    }
    HeroState heroState() const {
        GamePlayScene* play = playLayer();
        if (!play) return {};
        return {play->_player->_jumpCount, play->_player->_verticalSpeed,
                play->_attackCooldown->getPercentage()};
    }

    std::string screenName() const {
        Scene* running = director->getRunningScene();
        if (!running) return "no scene";
        if (dynamic_cast<TransitionScene*>(running)) return "a fade";
        if (auto* title = dynamic_cast<GameStartScene*>(running))
            return title->_stageLayer->getPositionX() == GameStageLayer::kHiddenX ? "the title"
                                                                                  : "the stage chooser";
        const std::string paused = director->isPaused() ? ", paused" : "";
        if (GameShopScene* shop = shopLayer())
            return "the shop" + paused + (shop->_boxNode->isVisible() ? ", its box open" : "") +
                   (shop->_resultPanel->isVisible() ? ", its prize up" : "");
        if (GamePlayScene* play = playLayer()) {
            const PlayerSprite* hero = play->_player;
            return "stage " + std::to_string(play->_stage + 1) +
                   (play->_guide ? ", guided in phase " + std::to_string(play->_guidePhase) : "") +
                   (play->_runOver ? ", over" : "") + paused + ", distance " +
                   std::to_string(hero->_distance) + ", " + std::to_string(hero->_lives) + " hearts" +
                   (hero->isVisible() ? "" : ", the hero hidden");
        }
        return "an unknown scene";
    }

    // ---- Nodes ----

    // Visible, with every ancestor visible.
    static bool isShown(const Node* node) {
        for (; node; node = node->getParent())
            if (!node->isVisible()) return false;
        return true;
    }
    static Rect worldBox(const Node* node) {
        return applyAffineTransformToRect(Rect(Vec2::ZERO, node->getContentSize()),
                                          node->getNodeToWorldAffineTransform());
    }
    static bool onScreen(const Node* node) {
        const Rect box = worldBox(node);
        return box.getMaxX() > 0 && box.getMinX() < 800 && box.getMaxY() > 0 && box.getMinY() < 480;
    }
    // A panel that slides: shown and come to rest at its place on the screen.
    static bool panelUp(const Node* panel) {
        if (!panel || !isShown(panel)) return false;
        const Vec2 at = applyAffineTransformToPoint(Vec2::ZERO, panel->getNodeToWorldAffineTransform());
        return at.x > -1 && at.x < 1 && at.y > -6 && at.y < 6;
    }
    // The item of a holder's first menu, by the order in which it was added.
    static Node* itemOf(Node* holder, int index) {
        if (!holder) return nullptr;
        for (Node* child : holder->getChildren())
            if (auto* menu = dynamic_cast<Menu*>(child))
                return index < int(menu->getChildren().size()) ? menu->getChildren().at(size_t(index))
                                                               : nullptr;
        return nullptr;
    }

    std::vector<Node*> visibleButtons() const {
        std::vector<Node*> found;
        std::function<void(Node*)> walk = [&](Node* node) {
            if (!node->isVisible()) return;
            if (dynamic_cast<MenuItem*>(node) && onScreen(node)) found.push_back(node);
            for (Node* child : node->getChildren()) walk(child);
        };
        if (Scene* running = director->getRunningScene()) walk(running);
        return found;
    }

    bool onAButton(const Vec2& point) const {
        for (const Node* button : visibleButtons())
            if (worldBox(button).containsPoint(point)) return true;
        return false;
    }

    // The drawn node on top at a point of the design: the last one drawn whose box holds it.
    Node* topmostAt(const Vec2& point) const {
        Node* top = nullptr;
        std::function<void(Node*)> walk = [&](Node* node) {
            if (!node->isVisible()) return;
            std::vector<Node*> children(node->getChildren().begin(), node->getChildren().end());
            std::stable_sort(children.begin(), children.end(), [](const Node* a, const Node* b) {
                return a->getLocalZOrder() < b->getLocalZOrder();
            });
            size_t i = 0;
            for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i]);
            const Size size = node->getContentSize();
            if (size.width > 0 && size.height > 0 && !dynamic_cast<Layer*>(node) &&
                !dynamic_cast<Scene*>(node) && worldBox(node).containsPoint(point))
                top = node;
            for (; i < children.size(); ++i) walk(children[i]);
        };
        if (Scene* running = director->getRunningScene()) walk(running);
        return top;
    }
    // The board a node belongs to: its ancestor right under a layer of the scene (a panel, a toast, a
    // menu, a picture of its own).
    static const Node* boardOf(const Node* node) {
        for (; node && node->getParent(); node = node->getParent()) {
            const Node* parent = node->getParent();
            if (dynamic_cast<const Layer*>(parent) && parent->getParent() &&
                dynamic_cast<const Scene*>(parent->getParent()))
                return node;
        }
        return node;
    }
    static bool within(const Node* node, const Node* ancestor) {
        for (; node; node = node->getParent())
            if (node == ancestor) return true;
        return false;
    }
    // Whether a tap there answers yes to a question of quitting that the player sees: its sure button
    // is there and the question is what is drawn on top.
    bool answersQuit(const Vec2& point) const {
        std::vector<std::pair<const Node*, const Node*>> questions;  // the question and its sure button
        Scene* running = director->getRunningScene();
        if (auto* title = dynamic_cast<GameStartScene*>(running)) {
            if (title->_coverLayer->_exitToastShown)
                questions.push_back({title->_coverLayer->_toast, title->_coverLayer->_toastSure});
            if (title->_stageLayer->_exitToastShown)
                questions.push_back(
                    {title->_stageLayer->_exitToast, itemOf(title->_stageLayer->_exitToast, 0)});
        } else if (GamePlayMenuLayer* menu = playMenu(); menu && menu->_exitToastShown) {
            questions.push_back({menu->_exitToast, itemOf(menu->_exitToast, 0)});
        }
        const Node* top = topmostAt(point);
        for (const auto& [question, sure] : questions)
            if (sure && worldBox(sure).containsPoint(point) && within(top, question)) return true;
        return false;
    }

    // ---- The store ----

    static Counts counts() {
        UserDefault* store = UserDefault::getInstance();
        return {store->getIntegerForKey(GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault),
                store->getIntegerForKey(GamePreferences::kBolus, 0),
                store->getIntegerForKey(GamePreferences::kDefense, 0)};
    }
    static std::string describe(const Counts& c) {
        return std::to_string(c.coins) + " coins, " + std::to_string(c.bolus) + " power-ups, " +
               std::to_string(c.defense) + " shields";
    }
    static std::vector<std::string> gameKeys() {
        std::vector<std::string> keys = {
            GamePreferences::kFirstPlay,     GamePreferences::kMoneyCount,  GamePreferences::kBolus,
            GamePreferences::kDefense,       GamePreferences::kIsPetHava,   GamePreferences::kIsMusicOn,
            GamePreferences::kIsSoundOn,     GamePreferences::kRelive,      GamePreferences::kGameKey,
            GamePreferences::kTaskIndex,     GamePreferences::kPreDay,      GamePreferences::kIsFirstBox,
            GamePreferences::kIsFirstRelive, GamePreferences::kIsFirstPlay, GamePreferences::kIsGuide};
        for (int stage = 0; stage < GamePreferences::kStageCount; ++stage)
            keys.push_back(GamePreferences::taskDoneKey(stage));
        return keys;
    }
    static std::map<std::string, std::string> storeKeys() {
        std::map<std::string, std::string> keys;
        host::UserDefaults& live = host::UserDefaults::standardUserDefaults();
        for (const std::string& key : gameKeys())
            if (std::optional<std::string> value = live.stringForKey(key)) keys[key] = *value;
        return keys;
    }
    std::string changedKeys(const std::map<std::string, std::string>& now) const {
        std::string changed;
        for (const std::string& key : gameKeys()) {
            const auto a = _store.find(key), b = now.find(key);
            const std::string was = a == _store.end() ? "none" : a->second,
                              is = b == now.end() ? "none" : b->second;
            if (was != is) changed += (changed.empty() ? "" : ", ") + key + " " + was + " -> " + is;
        }
        return changed;
    }

    void fail(const std::string& what) {
        if (!_failure.empty()) return;
        _failure =
            "frame " + std::to_string(_frames) + ", " + screenName() + ": " + what + "; the inputs before:";
        for (const std::string& input : _recent) _failure += "\n    " + input;
    }
    // The last inputs, for the failure's story.
    void remember(const std::string& what) {
        _recent.push_back("frame " + std::to_string(_frames) + ": " + what + " on " + screenName());
        if (_recent.size() > 12) _recent.erase(_recent.begin());
    }
    int pick(int n) { return int(_rng() % unsigned(n)); }

    AppDelegate _app;
    std::string _savedRoot;
    std::mt19937 _rng;
    std::string _failure;
    std::vector<std::string> _recent;
    std::string _lastTap;
    Counts _counts{};
    Context _context;
    std::map<std::string, std::string> _store;
    uint64_t _writes = 0;
    const GamePlayScene* _lastRun = nullptr;
    bool _runPaid = false;
    int _frames = 0, _taps = 0, _backKeys = 0, _backgrounds = 0, _runs = 0, _homes = 0;
    int _background = 0;
    int _pausedFrames = 0;
};

}  // namespace ember::test
