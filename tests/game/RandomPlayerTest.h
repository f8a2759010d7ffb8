#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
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
#include "tests/game/RandomPlayerLedger.h"

namespace ember::test {

// A seeded random player over the whole game, launched on a fresh store as on a new device. It plays
// as a quick player would, on every screen: it taps anywhere on the screen (mostly on what looks like
// a button), taps a button again a few frames later wherever it has slid to, puts a second finger
// down and up on a point in the frame the first lifts, taps two buttons of one board in one frame,
// presses the back key, sends the game to the background and back, and has the app ended in the
// background and launched again over the store on the disk; every so often, and at the end, it goes
// back to the title through the game's own buttons. After every touch and every frame it checks:
//   - coins, power-ups and shields never go below 0 and change only by a reward, gift or purchase
//     that the screen offered (RandomPlayerLedger): a run pays once, the daily gift comes at most
//     once a day, each purchase is paid once and given once;
//   - nothing is written to the store while a scene fades out, the store on disk reads back whole,
//     every key as the game holds it, and a launch after the app's end finds what the game held;
//   - the director is never paused for more than a second with no board, lesson, panel or question
//     on screen, and the game never ends but by a question the player saw;
//   - the pictures change within a few seconds of any input, but where a board waits for the player
//     (no freeze);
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
    // Pictures the same for longer than this after an input: the game froze.
    static constexpr int kStillFrames = 60 * 3;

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
        dropEcho();
        _ledger.forgetScreens();
        GameStartScene::purgeSharedScene();
        audio::SESimpleAudioEngine::end();
        host::Bundle::mainBundle().setResourcePath(_savedRoot);
        GameTest::TearDown();
    }

    // Launches the game and plays it for `frames` frames with the seed, going home every
    // `homeEvery` frames and at the end. Empty when every rule held; otherwise what broke, where.
    std::string play(unsigned seed, int frames, int homeEvery) {
        if (!launch(seed)) return "the game did not launch";
        while (_failure.empty() && _frames < frames) {
            if (homeEvery > 0 && _frames > 0 && _frames % homeEvery == 0) goHome();
            if (_failure.empty()) playOneFrame();
        }
        if (_failure.empty()) goHome();
        std::printf(
            "seed %u: %d frames, %d taps, %d back keys, %d trips to the background, %d ends and launches, "
            "%d runs, %d trips home%s\n",
            seed, _frames, _taps, _backKeys, _backgrounds, _relaunches, _ledger.runs(), _homes,
            _failure.empty() ? "" : (", failed: " + _failure).c_str());
        return _failure;
    }

    // The launch on a new device, with the seed; its first scene runs with the next frame.
    bool launch(unsigned seed) {
        _rng.seed(seed);
        GameRandom::seed(seed);
        FileUtils::getInstance()->setSearchPaths({});
        if (!_app.applicationDidFinishLaunching()) return false;
        _counts = counts();
        _store = storeKeys();
        _writes = host::UserDefaults::standardUserDefaults().writeCount();
        return true;
    }
    // What broke so far, or empty.
    const std::string& failure() const { return _failure; }

    // A run goes on with no board up.
    bool isPlaying() const {
        return _context.kind == Context::Kind::PLAY && _context.runLive && !_context.revivePanel &&
               !_context.reviveOffer && !boardHoldsRun();
    }
    // The point at a fraction of the part of a button's box on the screen.
    static Vec2 pointIn(const Node* button, const Vec2& fraction) {
        const Rect box = worldBox(button);
        const float minX = std::max(box.getMinX(), 0.0f), maxX = std::min(box.getMaxX(), 799.0f);
        const float minY = std::max(box.getMinY(), 0.0f), maxY = std::min(box.getMaxY(), 479.0f);
        return Vec2(std::floor(minX + (maxX - minX) * fraction.x), std::floor(minY + (maxY - minY) * fraction.y));
    }

    // A tap at a point of the design (y up), checked like every input.
    void tapAt(const Vec2& point, const std::string& what) {
        fingerDown(point, what + ", the finger down");
        if (_failure.empty()) fingerUp(point, what);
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
        checkPictures();
        _context = context();
        look("the frame");
    }

private:
    using Counts = RandomPlayerCounts;
    using Context = RandomPlayerScreen;
    // The hero as a tap may change him.
    struct HeroState {
        int jumpCount = 0;
        float verticalSpeed = 0, cooldown = 0;
        bool operator==(const HeroState& o) const {
            return jumpCount == o.jumpCount && verticalSpeed == o.verticalSpeed && cooldown == o.cooldown;
        }
        bool operator!=(const HeroState& o) const { return !(*this == o); }
    };
    // A button tapped again, where it then is, a few frames after the first tap.
    struct Echo {
        Node* button = nullptr;  // held while the echo waits
        Vec2 at;                 // the point in the button, as a fraction of its box
        int framesLeft = 0;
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
        if (_heldFrames >= 0) {
            // A finger is down: it lifts when its time comes, and a second finger taps at once.
            if (_heldFrames-- == 0) liftThenSecondFinger();
            if (_failure.empty()) step();
            return;
        }
        if (_echo.button && --_echo.framesLeft <= 0) tapEcho();
        // No input before the launch's scene runs; in a run, fewer than elsewhere (a hero who jumps
        // all the time never falls).
        int r = _failure.empty() && director->getRunningScene() ? pick(1000) : 1000;
        if (r < 1000 && isPlaying() && pick(3) != 0) r = 1000;
        if (r < 45) {
            randomTap();
        } else if (r < 55) {
            quickSecondFinger();
        } else if (r < 63) {
            twoButtonsOfABoard();
        } else if (r < 66) {
            ++_backKeys;
            EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
            director->getEventDispatcher()->dispatchEvent(&released);
            afterInput("the back key");
        } else if (r < 67) {
            ++_backgrounds;
            _app.applicationDidEnterBackground();
            _background = 5 + pick(120);
            afterInput("the trip to the background");
        } else if (r < 68 && pick(4) == 0) {
            // Rarer than a trip: runs have their time to end.
            endAndRelaunch();
        }
        if (_failure.empty()) step();
    }

    // A point to tap: mostly on a button that shows (on the part of it on the screen), else anywhere;
    // while a run goes on with no board up, mostly on the world, to jump and attack. The button, or
    // null.
    Node* pickPoint(Vec2* point) {
        const std::vector<Node*> buttons = visibleButtons();
        const bool playing = isPlaying();
        if (!buttons.empty() && pick(10) < (playing ? 2 : 7)) {
            Node* button = buttons[size_t(pick(int(buttons.size())))];
            *point = pointIn(button, Vec2(float(pick(100)) / 100, float(pick(100)) / 100));
            return button;
        }
        // On the world, in a run: beside the buttons (a few tries).
        for (int tries = 0; tries < (playing ? 4 : 1); ++tries) {
            *point = Vec2(float(pick(800)), float(pick(480)));
            if (!onAButton(*point)) break;
        }
        return nullptr;
    }
    void randomTap() {
        Vec2 point;
        Node* button = pickPoint(&point);
        // The player never says yes to the question of quitting the game.
        if (answersQuit(point)) return;
        tapAt(point, "a tap");
        // Now and then the same button once more, a few frames later, wherever it has slid to.
        if (button && _failure.empty() && pick(10) < 3) {
            dropEcho();
            const Rect box = worldBox(button);
            _echo = {button, Vec2((point.x - box.getMinX()) / std::max(1.0f, box.size.width),
                                  (point.y - box.getMinY()) / std::max(1.0f, box.size.height)),
                     2 + pick(9)};
            button->retain();
        }
    }
    void tapEcho() {
        Node* button = _echo.button;
        const Vec2 at = _echo.at;
        _echo.button = nullptr;
        if (isShown(button) && onScreen(button) && button->getScene() == director->getRunningScene()) {
            const Vec2 point = pointIn(button, at);
            if (!answersQuit(point)) tapAt(point, "the same button again");
        }
        button->release();
    }
    void dropEcho() {
        if (_echo.button) _echo.button->release();
        _echo.button = nullptr;
    }

    // A finger down, held a few frames (or none), and as it lifts a second finger down and up on
    // the same point in the same frame.
    void quickSecondFinger() {
        Node* button = pickPoint(&_heldPoint);
        (void)button;
        if (answersQuit(_heldPoint)) return;
        fingerDown(_heldPoint, "a finger down");
        _heldFrames = pick(4);
        if (_heldFrames == 0 && _failure.empty()) {
            _heldFrames = -1;
            liftThenSecondFinger();
        }
    }
    void liftThenSecondFinger() {
        _heldFrames = -1;
        fingerUp(_heldPoint, "the finger up");
        // The question of quitting may have come up under the finger in the meantime.
        if (_failure.empty() && !answersQuit(_heldPoint)) tapAt(_heldPoint, "a second finger in the same frame");
    }

    // Two buttons of one board tapped in one frame, in either order: of the buttons that answer,
    // one and another of its board.
    void twoButtonsOfABoard() {
        // In a run the game's own buttons are seldom hit in pairs.
        if (isPlaying() && pick(4) != 0) return;
        std::vector<Node*> buttons;
        for (Node* b : visibleButtons())
            if (static_cast<MenuItem*>(b)->isEnabled()) buttons.push_back(b);
        std::vector<Node*> firsts;
        for (Node* b : buttons)
            for (Node* other : buttons)
                if (other != b && boardOf(other) == boardOf(b)) {
                    firsts.push_back(b);
                    break;
                }
        if (firsts.empty()) return;
        Node* first = firsts[size_t(pick(int(firsts.size())))];
        std::vector<Node*> others;
        for (Node* b : buttons)
            if (b != first && boardOf(b) == boardOf(first)) others.push_back(b);
        Node* second = others[size_t(pick(int(others.size())))];
        const Vec2 a = pointIn(first, Vec2(0.5f, 0.5f)), b = pointIn(second, Vec2(0.5f, 0.5f));
        if (answersQuit(a)) return;
        tapAt(a, "a tap on a board");
        if (_failure.empty() && !answersQuit(b)) tapAt(b, "a tap on another button of the board, in the same frame");
    }

    void fingerDown(const Vec2& point, const std::string& what) {
        ++_taps;
        // A finger lands on the screen, never beside it.
        if (point.x < 0 || point.x >= 800 || point.y < 0 || point.y >= 480) {
            fail(what + " at (" + std::to_string(int(point.x)) + ", " + std::to_string(int(point.y)) +
                 "), off the screen");
            return;
        }
        touched(point, what, [&] { touchDown(point.x, 480 - point.y); });
    }
    void fingerUp(const Vec2& point, const std::string& what) {
        touched(point, what, [&] { touchUp(point.x, 480 - point.y); });
    }
    template <typename Touch>
    void touched(const Vec2& point, const std::string& what, Touch touch) {
        // A touch beside the buttons, while a board holds the run, is for nothing under it.
        const bool held = boardHoldsRun() && !onAButton(point);
        const HeroState hero = heroState();
        touch();
        const std::string where = " at (" + std::to_string(int(point.x)) + ", " + std::to_string(int(point.y)) + ")";
        if (held && heroState() != hero && _failure.empty())
            fail(what + where + " moved the hero while a board held the run");
        afterInput(what + where);
    }

    // The system ends the app in the background, and it is launched again over the store on the
    // disk: nothing paid for may be owed then, and the store must give back what the game held.
    void endAndRelaunch() {
        ++_relaunches;
        dropEcho();
        _app.applicationDidEnterBackground();
        const Counts held = counts();
        const std::map<std::string, std::string> keys = storeKeys();
        remember("the app sent to the background and ended there");
        const std::string owed = _ledger.end();
        if (!owed.empty()) fail(owed);
        GameStartScene::purgeSharedScene();
        endInBackgroundAndRelaunch();
        FileUtils::getInstance()->setSearchPaths({});
        if (!_app.applicationDidFinishLaunching()) {
            fail("the game did not launch again");
            return;
        }
        _writes = host::UserDefaults::standardUserDefaults().writeCount();
        // The launch writes nothing over a store that has had its first run.
        if (storeKeys() != keys) fail("the launch after the end lost the store: " + changedKeys(storeKeys()));
        _counts = counts();
        if (!(_counts == held)) fail("the launch after the end read " + _counts.describe() + " for " + held.describe());
        _store = storeKeys();
        _context = context();
        // The launch's scene comes with the next frame.
        remember("the launch again");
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
        look(what);
        // The pictures answer within a few seconds of an input.
        if (!_awaitingPicture) {
            _awaitingPicture = true;
            _inputFrame = _frames;
            _inputWhat = what;
            _pictureAtInput = pictureHash();
        }
    }

    void look(const std::string& what) {
        const std::string broke = _ledger.look(_context);
        if (!broke.empty()) fail(what + " " + broke);
    }

    void checkCounts(const std::string& what, bool byInput) {
        const Counts now = counts();
        if (now.coins < 0 || now.bolus < 0 || now.defense < 0) {
            fail(what + " left " + now.describe());
            return;
        }
        if (now == _counts) return;
        const std::string broke =
            _ledger.change(_counts, now, _context, context(), byInput, GameStageLayer::getToday());
        if (!broke.empty()) fail(what + " " + broke);
        _counts = now;
        _store = storeKeys();
    }

    // The pictures keep changing within a few seconds of any input, but where a board waits for the
    // player (it may cover all that moves, or hold the game paused) or the game is in the background.
    void checkPictures() {
        if (!_awaitingPicture) return;
        if (_background > 0) {
            _inputFrame = _frames;
            return;
        }
        if (pictureHash() != _pictureAtInput) {
            _awaitingPicture = false;
            return;
        }
        if (_frames - _inputFrame <= kStillFrames || modalOnScreen()) return;
        fail("the pictures stayed the same for " + std::to_string(kStillFrames / 60) + " s after " + _inputWhat +
             " (" + screenName() + ")");
    }
    uint64_t pictureHash() {
        const std::vector<uint8_t> pixels = framePixels();
        uint64_t hash = 1469598103934665603ull;
        for (uint8_t b : pixels) hash = (hash ^ b) * 1099511628211ull;
        return hash;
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
        dropEcho();
        if (_heldFrames >= 0) {
            _heldFrames = -1;
            fingerUp(_heldPoint, "the finger up");
        }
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
            for (float fy : {0.5f, 0.2f, 0.8f}) {
                for (float fx : {0.5f, 0.2f, 0.8f}) {
                    const Vec2 p = pointIn(node, Vec2(fx, fy));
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
            // Offered while its take button shows on the screen, wherever the chooser has slid to.
            Node* panel = title->_stageLayer->_giftPanel;
            Node* take = itemOf(panel, 1);
            c.gift = c.chooser && take && isShown(take) && onScreen(take);
            return c;
        }
        if (GameShopScene* shop = shopLayer()) {
            c.kind = Context::Kind::SHOP;
            c.shop = shop;
            c.detail = shop->_itemDetail;
            c.boxBusy = shop->_boxNode->isVisible() || shop->_resultPanel->isVisible();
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
        c.heroBack = !play->_autoRun && !play->_reviveSprite;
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

protected:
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

private:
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
        for (const auto& [question, sure] : questions) {
            if (!sure) continue;
            // A point on the button's edge may land inside it once the touch has gone through the
            // screen's coordinates: the edge counts as the button.
            const Rect box = worldBox(sure);
            const Rect edged(box.getMinX() - 1, box.getMinY() - 1, box.size.width + 2, box.size.height + 2);
            if (edged.containsPoint(point) && within(top, question)) return true;
        }
        return false;
    }

    // ---- The store ----

    static Counts counts() {
        UserDefault* store = UserDefault::getInstance();
        return {store->getIntegerForKey(GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault),
                store->getIntegerForKey(GamePreferences::kBolus, 0),
                store->getIntegerForKey(GamePreferences::kDefense, 0)};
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
    RandomPlayerLedger _ledger;
    Echo _echo;
    int _heldFrames = -1;  // the frames a finger stays down, or -1
    Vec2 _heldPoint;
    bool _awaitingPicture = false;
    int _inputFrame = 0;
    std::string _inputWhat;
    uint64_t _pictureAtInput = 0;
    int _frames = 0, _taps = 0, _backKeys = 0, _backgrounds = 0, _relaunches = 0, _homes = 0;
    int _background = 0;
    int _pausedFrames = 0;
};

}  // namespace ember::test
