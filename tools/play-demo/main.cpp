// ember-play-demo: the look-ahead bot plays a stage of the game on a headless 800 x 480 view, on a
// virtual 60 Hz clock, and the frame is written as a PNG every few seconds of play.
//
//     ember-play-demo [--stage S] [--seed N] [--seconds T] [--every E] [--idle-after I] [--out DIR]
//                     [--resources DIR]
//
// Defaults: stage 0, the game's random numbers seeded with 1, 60 seconds (or until the result board
// has been at rest for 2 seconds), a picture every 5 seconds, pictures in ./play-demo, the resources the build
// generated. With --idle-after the bot stops playing after I seconds, so the hero soon dies. A
// revive panel that comes up is pictured ("revive-panel.png") and then closed as a finger would;
// the result board is pictured ("result.png") 1.5 seconds after it has come to rest. The preferences live in a temporary folder (EMBER_DATA_DIR, unless it is set),
// with the sound off and the guided first run done. Exit status 0 when the pictures were written, 1
// when no view or no scene could be made or a picture could not be written, 2 for bad arguments.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GameRandom.h"
#include "LookAheadBot.h"
#include "PlayerSprite.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/FileUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/Device.h"
#include "ember/platform/ios/EngineBindings.h"
#include "ember/platform/ios/GLViews.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/scene/Scene.h"

namespace {

struct Options {
    int stage = 0;
    unsigned seed = 1;
    int seconds = 60;
    int every = 5;
    int idleAfter = -1;
    std::string out = "play-demo";
    std::string resources = EMBER_GAME_RESOURCES_DIR;
};

int usage() {
    std::fprintf(stderr,
                 "usage: ember-play-demo [--stage S] [--seed N] [--seconds T] [--every E] [--idle-after I] "
                 "[--out DIR] [--resources DIR]\n");
    return 2;
}

bool readInt(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end && !*end && *value >= low && *value <= high;
}

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        long number = 0;
        if (arg == "--stage" && readInt(value, 0, 23, &number))
            options->stage = static_cast<int>(number);
        else if (arg == "--seed" && readInt(value, 0, 0x7fffffff, &number))
            options->seed = static_cast<unsigned>(number);
        else if (arg == "--seconds" && readInt(value, 1, 3600, &number))
            options->seconds = static_cast<int>(number);
        else if (arg == "--every" && readInt(value, 1, 3600, &number))
            options->every = static_cast<int>(number);
        else if (arg == "--idle-after" && readInt(value, 0, 3600, &number))
            options->idleAfter = static_cast<int>(number);
        else if (arg == "--out")
            options->out = value;
        else if (arg == "--resources")
            options->resources = value;
        else
            return false;
    }
    return true;
}

// One frame of 1/60 s on the virtual clock: the director's main loop, then the run loop's posted work
// and the end of its turn (where the preferences the frame changed are saved).
void tick(ember::host::ManualClock* clock) {
    clock->advance(1.0 / 60);
    ember::Director::getInstance()->mainLoop();
    ember::host::RunLoop::main().drain();
    ember::host::RunLoop::main().endTurn();
}

bool writeShot(ember::HeadlessGLView* view, const Options& options, const char* name, int frames,
               const GamePlayScene* play) {
    const std::string path = options.out + "/" + name;
    if (!view->writePNG(path)) return false;
    const PlayerSprite* hero = play->_player;
    std::printf("ember-play-demo: frame %d: distance %d, jewels %d, kills %d, hearts %d%s%s -> %s\n", frames,
                hero->_distance, hero->_jewels, hero->_kills, hero->_lives, play->_taskMet ? ", task met" : "",
                play->_runOver ? ", run over" : "", path.c_str());
    return true;
}

// What the demo does about a death: once the revive panel is in place, a picture of it, and a
// second later a tap on its close button. Answers false when the picture could not be written.
bool handleRevivePanel(ember::HeadlessGLView* view, const Options& options, int frames, GamePlayScene* play,
                       int* panelFrames) {
    if (!play->_revivePanelShown || !play->_revivePanel || play->_revivePanel->getPositionY() != 0) {
        *panelFrames = 0;
        return true;
    }
    ++*panelFrames;
    if (*panelFrames == 30 && !writeShot(view, options, "revive-panel.png", frames, play)) return false;
    // The close button of the panel, in view coordinates.
    if (*panelFrames == 60) LookAheadBot::tap(view, ember::Vec2(647, 480 - 417));
    return true;
}

// Plays the stage with the bot and writes the pictures; the exit status.
int play(const Options& options, ember::HeadlessGLView* view, ember::host::ManualClock* clock) {
    GameRandom::seed(options.seed);
    ember::Scene* scene = GamePlayScene::GameScene(options.stage);
    if (!scene) {
        std::fprintf(stderr, "ember-play-demo: stage %d could not be built\n", options.stage);
        return 1;
    }
    ember::Director::getInstance()->runWithScene(scene);
    tick(clock);
    auto* play = static_cast<GamePlayScene*>(scene->getChildByTag(GamePlayScene::kTag));
    auto* menu = static_cast<GamePlayMenuLayer*>(scene->getChildByTag(GamePlayMenuLayer::kTag));
    LookAheadBot bot(play);
    const int every = options.every * 60;
    int frames = 0, restFor = 0, shots = 0, panelFrames = 0;
    // Until the time is up, or the result board has been at rest for two seconds.
    while (frames < options.seconds * 60 && restFor < 120) {
        // The bot plays only while the run does: its taps must not land on the panels' buttons.
        const bool idle = options.idleAfter >= 0 && frames >= options.idleAfter * 60;
        if (!idle && !play->_runOver && !play->_revivePanelShown) bot.play(view);
        tick(clock);
        ++frames;
        if (!handleRevivePanel(view, options, frames, play, &panelFrames)) return 1;
        if (menu->isResultAtRest() && ++restFor == 90 && !writeShot(view, options, "result.png", frames, play))
            return 1;
        if (frames % every != 0) continue;
        char name[64];
        std::snprintf(name, sizeof name, "shot-%05d.png", frames);
        if (!writeShot(view, options, name, frames, play)) return 1;
        ++shots;
    }
    std::printf("ember-play-demo: stage %d, %d frames, %d pictures, %d jumps, %d attacks, task %s%s\n", options.stage,
                frames, shots, bot.getJumps(), bot.getAttacks(), play->_taskMet ? "met" : "not met",
                play->_runOver ? (menu->_win ? ", won" : ", lost") : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) return usage();
    std::string dataFolder;
    if (!std::getenv("EMBER_DATA_DIR")) {
        char pattern[] = "/tmp/ember-play-demo-XXXXXX";
        if (const char* made = mkdtemp(pattern)) {
            dataFolder = made;
            setenv("EMBER_DATA_DIR", made, 1);
        }
    }
    ember::EngineBindings::install();
    ember::Device::installSystemFontRenderer();
    std::error_code error;
    std::filesystem::create_directories(options.out, error);

    auto clock = std::make_shared<ember::host::ManualClock>(100.0);
    ember::host::RunLoop::main().setClock(clock);
    auto* view = dynamic_cast<ember::HeadlessGLView*>(ember::createGLView("ember-play-demo", 800, 480, true));
    if (!view) {
        std::fprintf(stderr, "ember-play-demo: no headless GL view (EGL and GLES are needed)\n");
        if (!dataFolder.empty()) std::filesystem::remove_all(dataFolder, error);
        return 1;
    }
    view->retain();
    ember::Director* director = ember::Director::getInstance();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(800, 480, ember::GLView::ResolutionPolicy::STRETCH);
    director->setAnimationInterval(1.0f / 60);
    const std::string root = options.resources + "/";
    ember::FileUtils::getInstance()->setSearchPaths({root, root + "eng/"});
    ember::UserDefault* prefs = ember::UserDefault::getInstance();
    prefs->setBoolForKey("isSoundOn", false);
    prefs->setBoolForKey("isGuide", false);

    const int status = play(options, view, clock.get());
    // The director purges itself at the next tick.
    director->end();
    tick(clock.get());
    ember::host::RunLoop::main().setClock(nullptr);
    view->release();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    if (!dataFolder.empty()) std::filesystem::remove_all(dataFolder, error);
    return status;
}
