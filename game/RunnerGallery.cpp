/*
 * Walks through the game's screens by a list of steps and takes pictures on the way. start queues
 * the steps section by section, so each section must leave the game on the screen where the next
 * begins; the steps look up their nodes when they run, not when they are queued. After each drawn
 * frame, frame lets the bot play if it may and then runs at most one step. _play and _bot follow
 * the current run, and finish ends the gallery on success and failure alike.
 */
#include "RunnerGallery.h"

#include <cstdio>

#include "GameCoverLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameShopScene.h"
#include "GameStageLayer.h"
#include "GameStartScene.h"
#include "LookAheadBot.h"
#include "RunnerDriver.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/Log.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Scene.h"

using namespace ember;

namespace {

// Buttons the game places by position only (design points, y up).
constexpr float kToastSureX = 293, kToastCancelX = 497, kToastButtonY = 197;
constexpr float kPanelBuyX = 400, kPanelBuyY = 150;
constexpr float kDetailCloseX = 647, kDetailCloseY = 414;
constexpr float kCoinPanelCloseX = 641, kCoinPanelCloseY = 410;
constexpr float kReviveCloseX = 647, kReviveCloseY = 417;
constexpr float kJumpX = 700, kAttackX = 100, kHalfY = 240;

// Stages whose task board is pictured: both ends of the map, and the longest texts.
constexpr int kPicturedStages[] = {1, 8, 9, 12};
// In the order of the shop's _buyButtons, since addShopSteps uses one index for both.
const char* const kItemNames[GameShopScene::kItemCount] = {"chest", "potion", "shield", "pet"};

UserDefault* store() {
    return UserDefault::getInstance();
}

// Null while another kind of scene is running, so addShopSteps can wait on chooserLayer to learn
// that the shop has been left.
GameStartScene* titleScene() {
    return dynamic_cast<GameStartScene*>(Director::getInstance()->getRunningScene());
}

GameCoverLayer* titleLayer() {
    GameStartScene* scene = titleScene();
    return scene ? scene->_coverLayer : nullptr;
}

GameStageLayer* chooserLayer() {
    GameStartScene* scene = titleScene();
    return scene ? scene->_stageLayer : nullptr;
}

GameShopScene* shopLayer() {
    return dynamic_cast<GameShopScene*>(RunnerDriver::runningLayer(GameShopScene::kTag));
}

GamePlayMenuLayer* menuLayer() {
    return dynamic_cast<GamePlayMenuLayer*>(RunnerDriver::runningLayer(GamePlayMenuLayer::kTag));
}

// The pause board's continue button.
Node* continueButton(GamePlayMenuLayer* menu) {
    // The button is told from the board's other items by its y of exactly 396, so this number must
    // change with the board's layout. If none matches, the null result makes tapNode do nothing.
    Node* board = menu ? menu->getChildByTag(GamePlayMenuLayer::kPauseBoardTag) : nullptr;
    if (!board) return nullptr;
    for (Node* child : board->getChildren())
        if (auto* buttons = dynamic_cast<Menu*>(child))
            for (Node* item : buttons->getChildren())
                if (auto* image = dynamic_cast<MenuItemImage*>(item); image && image->getPositionY() == 396)
                    return image;
    return nullptr;
}

bool resultSettled(GamePlayScene* play) {
    GamePlayMenuLayer* menu = menuLayer();
    // The board must have stopped and the bonus must be counted up: with a bonus of 120 and 80
    // counted, this is still false.
    return play && play->_runOver && menu && menu->isResultAtRest() && menu->_countedBonus >= menu->_bonus;
}

void pressBackKey() {
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&released);
}

}  // namespace

RunnerGallery::RunnerGallery(std::string outFolder) : _out(std::move(outFolder)) {}

RunnerGallery::~RunnerGallery() {
    if (!_listener) return;
    Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    // finish may have removed the listener already but keeps the reference, so the pointer is
    // still valid up to this release.
    _listener->release();
}

bool RunnerGallery::start(std::string* error) {
    if (!RunnerDriver::makeFolder(_out, error)) return false;
    addTitleSteps();
    addChooserSteps();
    addShopSteps();
    addFirstRunSteps();
    addSecondRunSteps();
    // After each drawn frame, paused or not: the director's scheduler stops while a lesson is up.
    _listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "director_after_draw", [this](EventCustom*) { frame(); });
    if (_listener) _listener->retain();
    return _listener != nullptr;
}

// The frames count from the previous step: 30 means the 30th drawn frame after it. 0 and 1 both
// mean the next frame, as frame runs one step at most.
void RunnerGallery::after(int frames, std::function<void()> act) {
    _steps.push_back({"", nullptr, frames, std::move(act)});
}

// ready is asked once a frame until it is true, and it may do work of its own, as stepGuidedRun
// does.
void RunnerGallery::when(const std::string& what, std::function<bool()> ready, std::function<void()> act) {
    _steps.push_back({what, std::move(ready), 0, std::move(act)});
}

// The picture is of the frame drawn after this step, and the next step runs only once that frame
// is drawn. A tap queued with after(0) therefore does not show in it.
void RunnerGallery::shot(const std::string& name, int frames) {
    after(frames, [this, name] { picture(name); });
}

void RunnerGallery::picture(const std::string& name) {
    char file[96];
    // Numbered in the order they are taken, from 01-title.png on, so a picture added in the middle
    // shifts the numbers after it.
    std::snprintf(file, sizeof file, "%02zu-%s.png", _pictures.size() + 1, name.c_str());
    RunnerDriver::capture(_out + "/" + file);
    _pictures.push_back(file);
}

void RunnerGallery::tapAfter(int frames, float x, float y) {
    after(frames, [x, y] { RunnerDriver::tap(x, y); });
}

void RunnerGallery::frame() {
    if (_finished) return;
    ++_frames;
    if (_frames > kFrameLimit) {
        finish("the gallery was not through after " + std::to_string(kFrameLimit) + " frames");
        return;
    }
    if (_botPlays) playBot();
    // The end comes one frame after the last step, so a picture asked for by that step is still
    // drawn.
    if (_next >= _steps.size()) {
        finish("");
        return;
    }
    const Step& step = _steps[_next];
    ++_stepFrames;
    if (_stepFrames < step.wait) return;
    if (step.ready && !step.ready()) {
        if (_stepFrames > kStepFrameLimit) finish("waited in vain for " + step.what);
        return;
    }
    _stepFrames = 0;
    ++_next;
    if (step.act) step.act();
}

void RunnerGallery::finish(const std::string& failure) {
    _finished = true;
    _failure = failure;
    _botPlays = false;
    _bot.reset();
    if (!failure.empty()) log("RunnerGallery: %s", failure.c_str());
    // This runs inside the listener's own callback; the reference taken in start keeps the
    // listener alive past its removal.
    if (_listener) Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    Director::getInstance()->end();
}

std::string RunnerGallery::describe() const {
    std::string text = "gallery: " + std::to_string(_pictures.size()) + " pictures in " + _out + "\n";
    text += "frames: " + std::to_string(_frames) + "\n";
    if (!_failure.empty()) text += "failure: " + _failure + "\n";
    return text;
}

// ---- The screens ----

void RunnerGallery::addTitleSteps() {
    shot("title", 60);
    after(0, [] { RunnerDriver::tapNode(titleLayer()->_settingsButton); });
    shot("title-settings", 40);
    after(0, [] { RunnerDriver::tapNode(titleLayer()->_settingsButton); });
    after(40, [] { RunnerDriver::tapNode(titleLayer()->_infoButton); });
    shot("title-info");
    after(0, [] { RunnerDriver::tapNode(titleLayer()->_toastSure); });
    after(30, pressBackKey);
    shot("title-exit");
    after(0, [] { RunnerDriver::tapNode(titleLayer()->_toastCancel); });
}

void RunnerGallery::addChooserSteps() {
    after(30, [] {
        // The gift is offered on a day other than the one it was last taken.
        store()->setIntegerForKey(GamePreferences::kPreDay, (GameStageLayer::dayOfYear() + 1) % 366);
        RunnerDriver::tapNode(titleLayer()->_startButton);
    });
    shot("chooser-gift", 45);
    tapAfter(0, kPanelBuyX, kPanelBuyY);
    shot("chooser");
    for (int stage : kPicturedStages) {
        // stage is captured by value, because the step runs long after this loop has ended.
        after(0, [stage] { RunnerDriver::tapNode(RunnerDriver::stageButton(stage)); });
        shot("chooser-stage" + std::to_string(stage), 20);
    }
}

void RunnerGallery::addShopSteps() {
    after(0, [] { RunnerDriver::tapNode(chooserLayer()->_shopButton); });
    when("the shop", [] { return shopLayer() != nullptr; });
    shot("shop");
    for (int item = 0; item < GameShopScene::kItemCount; ++item) {
        after(0, [item] { RunnerDriver::tapNode(shopLayer()->_buyButtons[item]); });
        shot(std::string("shop-") + kItemNames[item], 25);
        tapAfter(0, kDetailCloseX, kDetailCloseY);
        // A step without an act only waits, here 25 frames between closing one item's panel and
        // tapping the next item.
        after(25, nullptr);
    }
    // The treasure box: its opening, then its prize.
    after(0, [] { RunnerDriver::tapNode(shopLayer()->_buyButtons[GameShopScene::kBoxItem]); });
    tapAfter(25, kPanelBuyX, kPanelBuyY);
    shot("shop-box-opening", 60);
    when("the box's prize", [] {
        // Being visible is not enough: the panel must also have reached y 0.
        GameShopScene* shop = shopLayer();
        return shop && shop->_resultPanel->isVisible() && shop->_resultPanel->getPositionY() == 0;
    });
    shot("shop-box-prize", 20);
    after(0, [] { RunnerDriver::tapNode(shopLayer()->_resultSureButton); });
    // The pet costs more than the coins held.
    after(40, [] { RunnerDriver::tapNode(shopLayer()->_buyButtons[GameShopScene::kPetItem]); });
    tapAfter(25, kPanelBuyX, kPanelBuyY);
    shot("shop-not-enough", 25);
    tapAfter(0, kToastCancelX, kToastButtonY);
    after(25, [] { RunnerDriver::tapNode(shopLayer()->_moreMoneyButton); });
    shot("coin-panel", 25);
    tapAfter(0, kCoinPanelCloseX, kCoinPanelCloseY);
    after(25, [] { RunnerDriver::tapNode(shopLayer()->_returnButton); });
    when("the stage chooser again", [] { return chooserLayer() != nullptr; });
}

void RunnerGallery::addFirstRunSteps() {
    // The first stage, the guided run of a new player: its lessons, then the bot plays on to the end.
    after(20, [] { RunnerDriver::tapNode(RunnerDriver::stageButton(1)); });
    after(10, [] { RunnerDriver::tapNode(chooserLayer()->_startButton); });
    const auto aRun = [] { return RunnerDriver::runningPlayLayer() != nullptr; };
    when("the first stage", aRun, [this] { followRun(); });
    shot("play", 110);
    after(0, [this] { _botPlays = true; });
    // All the lessons belong to this one step, so together they have to fit in kStepFrameLimit
    // frames.
    when("the end of the guided run", [this] { return stepGuidedRun(); });
    when("the first run's result", [this] { return resultSettled(_play); });
    shot("result-won");
    after(0, [this] {
        if (!menuLayer()->_win) finish("the first run was lost");
    });
}

void RunnerGallery::addSecondRunSteps() {
    after(0, [] { RunnerDriver::tapNode(menuLayer()->_restartButton); });
    // The old layer may still be running just after the tap, so a layer counts only if it is not
    // the one in _play.
    const auto anotherRun = [this] {
        GamePlayScene* play = RunnerDriver::runningPlayLayer();
        return play && play != _play;
    };
    // _botPlays is still true from the first run, so the bot plays again from the next frame on.
    when("the stage again", anotherRun, [this] { followRun(); });
    after(120, [] { RunnerDriver::tapNode(menuLayer()->_pauseButton); });
    shot("play-pause", 20);
    after(0, [] { RunnerDriver::tapNode(continueButton(menuLayer())); });
    // A player short of coins who has bought a potion before: the bot stops and the hero falls.
    after(10, [this] {
        _botPlays = false;
        store()->setIntegerForKey(GamePreferences::kMoneyCount, 1000);
        store()->setBoolForKey(GamePreferences::kIsFirstRelive, false);
        store()->setIntegerForKey(GamePreferences::kBolus, 1);
    });
    when("the revive panel", [this] {
        return _play->_revivePanelShown && _play->_revivePanel && _play->_revivePanel->getPositionY() == 0;
    });
    shot("play-revive-panel");
    tapAfter(0, kPanelBuyX, kPanelBuyY);
    shot("play-money-toast", 25);
    tapAfter(0, kToastCancelX, kToastButtonY);
    tapAfter(25, kReviveCloseX, kReviveCloseY);
    when("the revive offer", [] {
        GamePlayMenuLayer* menu = menuLayer();
        return menu && menu->_reviveOffer && menu->_reviveOffer->isVisible();
    });
    shot("play-revive-offer");
    when("the second run's result", [this] { return resultSettled(_play); });
    shot("result-lost");
}

// ---- The guided run ----

int RunnerGallery::shownLesson() const {
    GamePlayMenuLayer* menu = menuLayer();
    // Lessons count from 1, which leaves 0 to mean that none is shown or that there is no menu
    // layer.
    for (int lesson = 1; menu && lesson <= GamePlayMenuLayer::kTutorialPictureCount; ++lesson)
        if (menu->isTutorialPictureShown(lesson)) return lesson;
    return 0;
}

// Handles one lesson at a time, one call per drawn frame: _lesson is the one in hand, or 0 while
// waiting for the next. A lesson is pictured on its 30th frame and answered on its 32nd, so the
// picture is drawn before the answer changes the screen. When the lesson has gone, _lessonsDone
// takes its number. The result is true only when the guide is over and no lesson is left to show.
bool RunnerGallery::stepGuidedRun() {
    if (_lesson == 0) {
        _lesson = shownLesson();
        _lessonFrames = 0;
        if (_lesson == 0 && !_play->_guide) {
            // A lesson the run never reached is shown as the run would show it, over the paused game.
            const int missing = _lessonsDone + 1;
            // With lessons up to 4 done, missing is 5 and its picture, if there is one, has index
            // 4. Past the last picture the guided part is complete.
            if (missing > GamePlayMenuLayer::kTutorialPictureCount) return true;
            menuLayer()->_tutorialPictures[missing - 1]->setVisible(true);
            Director::getInstance()->pause();
            _lesson = missing;
        }
        if (_lesson == 0) return false;
    }
    ++_lessonFrames;
    if (_lessonFrames == 30) {
        picture("play-lesson" + std::to_string(_lesson));
    } else if (_lessonFrames == 32) {
        answerLesson(_lesson);
    } else if (_lessonFrames > 32 && shownLesson() != _lesson) {
        _lessonsDone = _lesson;
        _lesson = 0;
    }
    return false;
}

void RunnerGallery::answerLesson(int lesson) {
    GamePlayMenuLayer* menu = menuLayer();
    switch (lesson) {
        case 1:  // a jump
            RunnerDriver::tap(kJumpX, kHalfY);
            break;
        case 2:  // an attack
            RunnerDriver::tap(kAttackX, kHalfY);
            break;
        case 3:  // three jumps take off
            for (int i = 0; i < 3; ++i) RunnerDriver::tap(kJumpX, kHalfY);
            break;
        case 4:  // the potion
            RunnerDriver::tapNode(menu->_powerUpButton);
            break;
        default:
            // Shown by the gallery alone: put away as it came.
            menu->hideTutorialPicture(lesson);
            // Undoes the pause made in stepGuidedRun; while the director is paused, playBot does
            // nothing.
            Director::getInstance()->resume();
            break;
    }
}

void RunnerGallery::followRun() {
    _play = RunnerDriver::runningPlayLayer();
    // A bot is made for one play layer, so each run gets a new one.
    _bot = std::make_unique<LookAheadBot>(_play);
}

void RunnerGallery::playBot() {
    // _play is compared before it is used, because after a restart it may point to a layer that is
    // gone.
    if (!_bot || !_play || RunnerDriver::runningPlayLayer() != _play) return;
    // The bot holds still here so that its taps do not answer a lesson or land on the revive
    // panel.
    if (_play->_runOver || _play->_revivePanelShown || shownLesson() != 0 ||
        Director::getInstance()->isPaused())
        return;
    _bot->play(Director::getInstance()->getOpenGLView());
}
