#include "RunnerDemo.h"

#include <cstdio>

#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "LookAheadBot.h"
#include "PlayerSprite.h"
#include "RunnerDriver.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"

using namespace ember;

namespace {

// The title's start button, the gift's take button and the chooser's start button (design points).
constexpr float kTitleStartX = 120, kTitleStartY = 140;
constexpr float kGiftTakeX = 400, kGiftTakeY = 150;
constexpr float kChooserStartX = 686, kChooserStartY = 60;
constexpr float kReviveCloseX = 647, kReviveCloseY = 417;

}  // namespace

RunnerDemo::RunnerDemo(std::string outFolder) : _out(std::move(outFolder)) {}

RunnerDemo::~RunnerDemo() {
    Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

bool RunnerDemo::start(std::string* error) {
    if (!RunnerDriver::makeFolder(_out, error)) return false;
    _summary.coinsBefore = RunnerDriver::coins();
    // The guided first run stops the director for its tutorial pictures; the demo shows the bot's run.
    UserDefault::getInstance()->setBoolForKey(GamePreferences::kIsGuide, false);
    // Before the nodes' updates, as a finger between two frames.
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float) { step(); }, this, -1, false);
    return true;
}

void RunnerDemo::step() {
    ++_frames;
    // A run cut short (--frames) still reports the frames it ran and the coins it left.
    _summary.frames = _frames;
    _summary.coinsAfter = RunnerDriver::coins();
    ++_phaseFrames;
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
    if (RunnerDriver::runningPlayLayer()) {
        // A program without the title screens starts in the play scene.
        _phase = Phase::ENTERING;
        return;
    }
    if (_phaseFrames == 60) {
        visit("title");
        capture("01-title.png");
    }
    if (_phaseFrames == 70) {
        RunnerDriver::tap(kTitleStartX, kTitleStartY);
        _phase = Phase::CHOOSER;
        _phaseFrames = 0;
    }
}

void RunnerDemo::stepChooser() {
    switch (_phaseFrames) {
        case 1: visit("chooser"); break;
        case 45: capture("02-chooser.png"); break;  // slid in; the daily gift is up on a new day
        case 50: RunnerDriver::tap(kGiftTakeX, kGiftTakeY); break;
        case 75:
            if (Node* button = RunnerDriver::stageButton(1)) {
                RunnerDriver::tapNode(button);
            } else {
                finish("the stage chooser has no button for stage 1");
            }
            break;
        case 85: capture("03-chooser-stage1.png"); break;
        case 90:
            RunnerDriver::tap(kChooserStartX, kChooserStartY);
            _phase = Phase::ENTERING;
            _phaseFrames = 0;
            break;
        default: break;
    }
}

void RunnerDemo::stepEntering() {
    _play = RunnerDriver::runningPlayLayer();
    if (!_play) {
        if (_phaseFrames > 300) finish("the play scene did not open");
        return;
    }
    visit("play");
    _bot = std::make_unique<LookAheadBot>(_play);
    _phase = Phase::PLAY;
    _phaseFrames = 0;
}

void RunnerDemo::stepPlay() {
    if (RunnerDriver::runningPlayLayer() != _play) {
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
        if (++_revivePanelFrames == 30) RunnerDriver::tap(kReviveCloseX, kReviveCloseY);
        return;
    }
    _revivePanelFrames = 0;
    _bot->play(Director::getInstance()->getOpenGLView());
    if (_phaseFrames % kPlayShotFrames == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "play-%05d.png", _phaseFrames);
        capture(name);
    }
}

void RunnerDemo::stepResult() {
    // The board slides in and counts its coins up; the picture is taken half a second after.
    GamePlayMenuLayer* menu = _play->findMenuLayer();
    const bool settled = !menu || (menu->isResultAtRest() && menu->_countedBonus >= menu->_bonus);
    if (!settled && _phaseFrames < kResultFrameLimit) {
        _settledFrames = 0;
        return;
    }
    ++_settledFrames;
    if (_settledFrames == 30) capture("04-result.png");
    if (_settledFrames == 32) {
        _summary.finished = true;
        finish("");
    }
}

void RunnerDemo::finish(const std::string& failure) {
    if (_phase == Phase::DONE) return;
    _phase = Phase::DONE;
    _bot.reset();
    _summary.failure = failure;
    _summary.frames = _frames;
    _summary.coinsAfter = RunnerDriver::coins();
    if (!failure.empty()) log("RunnerDemo: %s", failure.c_str());
    Director::getInstance()->end();
}

void RunnerDemo::visit(const char* screen) {
    _summary.screens.push_back(screen);
}

void RunnerDemo::capture(const std::string& name) {
    RunnerDriver::capture(_out + "/" + name);
    _summary.screenshots.push_back(name);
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
    text += "result: " + std::string(!_summary.finished ? "none" : _summary.won ? "won" : "lost") + "\n";
    text += "screenshots: " + std::to_string(_summary.screenshots.size()) + " in " + _out + "\n";
    return text;
}
