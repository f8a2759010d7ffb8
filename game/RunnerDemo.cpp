/*
 * Plays the game by itself from the title to the result board, taking pictures on the way and
 * gathering a summary that describe turns into text. start schedules step, which counts the frames
 * and hands over to the method of the current _phase; the title and chooser methods act at fixed
 * values of _phaseFrames. The tap that leaves a phase puts _phaseFrames back to 0, so the next
 * phase's first step sees 1. _play and _bot are set once the play layer is running. Success and
 * failure both end in finish, which stops the director.
 */
#include "RunnerDemo.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "LookAheadBot.h"
#include "PlayerSprite.h"
#include "ember/core/AffineTransform.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/scene/MenuItem.h"
#include "ember/scene/Scene.h"
#include "ember/scene/TransitionScene.h"

using namespace ember;

namespace {

constexpr int kStageLayerTag = 159;

// The title's start button, the gift's take button and the chooser's start button (design points).
constexpr float kTitleStartX = 120, kTitleStartY = 140;
constexpr float kGiftTakeX = 400, kGiftTakeY = 150;
constexpr float kChooserStartX = 686, kChooserStartY = 60;
constexpr float kReviveCloseX = 647, kReviveCloseY = 417;

// Makes each leading part of the path in turn: for a/b/c, first a, then a/b, then a/b/c. The
// search starts one character in, so a leading slash yields no empty part.
bool makeFolder(const std::string& path, std::string* error) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty() || ::mkdir(partial.c_str(), 0755) == 0 || errno == EEXIST) continue;
        *error = "cannot make the folder " + partial + ": " + std::strerror(errno);
        return false;
    }
    // mkdir reports EEXIST for a plain file of that name as well, so the end result is checked
    // once more. An empty path, for which the loop makes nothing, fails here too.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

int coins() {
    return UserDefault::getInstance()->getIntegerForKey(GamePreferences::kMoneyCount, GamePreferences::kMoneyDefault);
}

}  // namespace

RunnerDemo::RunnerDemo(std::string outFolder) : _out(std::move(outFolder)) {}

RunnerDemo::~RunnerDemo() {
    // The scheduled callback captures this, so it must not outlive the demo.
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

bool RunnerDemo::start(std::string* error) {
    if (!makeFolder(_out, error)) return false;
    _summary.coinsBefore = coins();
    // The guided first run stops the director for its tutorial pictures; the demo shows the bot's run.
    UserDefault::getInstance()->setBoolForKey(GamePreferences::kIsGuide, false);
    // Before the nodes' updates, as a finger between two frames.
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float) { step(); }, this, -1, false);
    return true;
}

void RunnerDemo::step() {
    ++_frames;
    ++_phaseFrames;
    // This limit holds in every phase, so play, which has no limit of its own, cannot go on
    // forever.
    if (_frames > kFrameLimit) {
        finish("the run was not over after " + std::to_string(kFrameLimit) + " frames");
        return;
    }
    switch (_phase) {
        case Phase::TITLE: stepTitle(); break;
        case Phase::CHOOSER: stepChooser(); break;
        case Phase::ENTERING: stepEntering(); break;
        case Phase::PLAY: stepPlay(); break;
        case Phase::RESULT: stepResult(); break;
        case Phase::DONE: break;
    }
}

void RunnerDemo::stepTitle() {
    if (runningPlayLayer()) {
        // A program without the title screens starts in the play scene.
        _phase = Phase::ENTERING;
        return;
    }
    if (_phaseFrames == 60) {
        visit("title");
        capture("01-title.png");
    }
    if (_phaseFrames == 70) {
        tap(kTitleStartX, kTitleStartY);
        _phase = Phase::CHOOSER;
        _phaseFrames = 0;
    }
}

void RunnerDemo::stepChooser() {
    switch (_phaseFrames) {
        case 1: visit("chooser"); break;
        case 45: capture("02-chooser.png"); break;  // slid in; the daily gift is up on a new day
        case 50: tap(kGiftTakeX, kGiftTakeY); break;
        case 75:
            if (Node* button = stageButton(1)) {
                // The button's position is in its parent's coordinates, so the parent's transform
                // takes it to world coordinates. The tap lands 10 points above it.
                const Vec2 at = applyAffineTransformToPoint(button->getPosition(),
                                                            button->getParent()->getNodeToWorldAffineTransform());
                tap(at.x, at.y + 10);
            } else {
                finish("the stage chooser has no button for stage 1");
            }
            break;
        case 85: capture("03-chooser-stage1.png"); break;
        case 90:
            tap(kChooserStartX, kChooserStartY);
            _phase = Phase::ENTERING;
            _phaseFrames = 0;
            break;
        default: break;
    }
}

void RunnerDemo::stepEntering() {
    _play = runningPlayLayer();
    if (!_play) {
        // The play layer is reported as null during a transition, so the bot is made only after
        // the play scene has taken over. The demo gives up on frame 301 of the wait.
        if (_phaseFrames > 300) finish("the play scene did not open");
        return;
    }
    visit("play");
    _bot = std::make_unique<LookAheadBot>(_play);
    _phase = Phase::PLAY;
    _phaseFrames = 0;
}

void RunnerDemo::stepPlay() {
    // Compared before _play is used, since a scene that was replaced may have taken the layer with
    // it.
    if (runningPlayLayer() != _play) {
        finish("the play scene went before its run was over");
        return;
    }
    if (_play->_runOver) {
        _summary.task = describeTask();
        GamePlayMenuLayer* menu = _play->findMenuLayer();
        _summary.won = menu && menu->_win;
        _bot.reset();
        visit("result");
        _phase = Phase::RESULT;
        _phaseFrames = 0;
        return;
    }
    if (_play->_revivePanelShown) {
        // No paid revive: the panel's close button ends the run.
        if (++_revivePanelFrames == 30) tap(kReviveCloseX, kReviveCloseY);
        return;
    }
    _revivePanelFrames = 0;
    _bot->play(Director::getInstance()->getOpenGLView());
    // Frame 300 gives play-00300.png. Frames spent on the revive panel count in _phaseFrames but
    // return above, so a multiple of 300 that falls there yields no picture.
    if (_phaseFrames % kPlayShotFrames == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "play-%05d.png", _phaseFrames);
        capture(name);
    }
}

void RunnerDemo::stepResult() {
    // The board slides in and counts its coins up; the picture is taken half a second after.
    GamePlayMenuLayer* menu = _play->findMenuLayer();
    // Without a menu layer there is nothing to wait for. A board that is still moving or counting
    // at frame 1200 of the phase is waited for no longer, and the count to the picture starts
    // anyway.
    const bool settled = !menu || (menu->isResultAtRest() && menu->_countedBonus >= menu->_bonus);
    if (!settled && _phaseFrames < kResultFrameLimit) {
        _settledFrames = 0;
        return;
    }
    ++_settledFrames;
    if (_settledFrames == 30) capture("04-result.png");
    // Two frames after the request, so the picture is drawn before the director ends.
    if (_settledFrames == 32) {
        _summary.finished = true;
        finish("");
    }
}

void RunnerDemo::finish(const std::string& failure) {
    // The first reason to stop is kept; later calls change nothing.
    if (_phase == Phase::DONE) return;
    _phase = Phase::DONE;
    _bot.reset();
    _summary.failure = failure;
    _summary.frames = _frames;
    _summary.coinsAfter = coins();
    if (!failure.empty()) log("RunnerDemo: %s", failure.c_str());
    Director::getInstance()->end();
}

void RunnerDemo::visit(const char* screen) {
    _summary.screens.push_back(screen);
}

void RunnerDemo::capture(const std::string& name) {
    EMWindow::captureNextFrame(_out + "/" + name);
    _summary.screenshots.push_back(name);
}

void RunnerDemo::tap(float x, float y) {
    GLView* view = Director::getInstance()->getOpenGLView();
    // Design points count y from the bottom, the view from the top: with a height of 480, y 140
    // becomes 340.
    if (view) LookAheadBot::tap(view, Vec2(x, view->getDesignResolutionSize().height - y));
}

GamePlayScene* RunnerDemo::runningPlayLayer() const {
    Scene* scene = Director::getInstance()->getRunningScene();
    // During a transition the running scene is the transition itself, which counts here as no play
    // layer.
    if (!scene || dynamic_cast<TransitionScene*>(scene)) return nullptr;
    return dynamic_cast<GamePlayScene*>(scene->getChildByTag(GamePlayScene::kTag));
}

Node* RunnerDemo::stageButton(int stage) const {
    Scene* scene = Director::getInstance()->getRunningScene();
    Node* chooser = scene ? scene->getChildByTag(kStageLayerTag) : nullptr;
    if (!chooser) return nullptr;
    for (Node* child : chooser->getChildren())
        for (Node* item : child->getChildren())
            if (item->getTag() == stage && dynamic_cast<MenuItem*>(item)) return item;
    return nullptr;
}

std::string RunnerDemo::describeTask() const {
    const PlayerSprite* hero = _play->_player;
    const struct {
        const int* counter;
        const char* what;
    } kinds[] = {
        {&hero->_jewels, "jewels"},           {&hero->_distance, "distance"},
        {&hero->_kills, "enemies"},           {&hero->_killsKind52, "enemies of kind 52"},
        {&hero->_killsKind50, "enemies of kind 50"}, {&hero->_killsKind51, "enemies of kind 51"},
    };
    for (const auto& kind : kinds) {
        // The task is recognised by address, as _taskCounter points at one of the hero's counters.
        // With _stage 0, a target of 30 and 12 jewels, the text is "stage 1: 30 jewels (12, not
        // met)"; a pointer that matches none leaves just "stage 1".
        if (_play->_taskCounter != kind.counter) continue;
        return "stage " + std::to_string(_play->_stage + 1) + ": " + std::to_string(_play->_taskTarget) + " " +
               kind.what + " (" + std::to_string(*kind.counter) + (_play->_taskMet ? ", met)" : ", not met)");
    }
    return "stage " + std::to_string(_play->_stage + 1);
}

std::string RunnerDemo::describe() const {
    std::string screens;
    for (const std::string& screen : _summary.screens) screens += (screens.empty() ? "" : " -> ") + screen;
    std::string text = "screens: " + screens + "\n";
    text += "frames: " + std::to_string(_summary.frames) + "\n";
    text += "coins: " + std::to_string(_summary.coinsBefore) + " before, " + std::to_string(_summary.coinsAfter) +
            " after\n";
    text += "task: " + (_summary.task.empty() ? std::string("none") : _summary.task) + "\n";
    // won is looked at only when the board was reached; a run cut short shows "none".
    text += "result: " + std::string(!_summary.finished ? "none" : _summary.won ? "won" : "lost") + "\n";
    text += "screenshots: " + std::to_string(_summary.screenshots.size()) + " in " + _out + "\n";
    return text;
}
