// runner: the game. With a display it opens a window (the mouse is a finger; closing the window
// quits). With --headless, or when no window can be made, it plays its demo on the virtual clock:
// the title, the stage chooser, the first stage played by the look-ahead bot, the result board,
// with screenshots in --out=DIR and a short summary at the end.
//
//     runner [--headless | --window] [--out=DIR] [--data=DIR] [--lang=chn|spn|eng]
//            [--size WxH] [--scale S] [--script FILE] [--screenshots DIR] [--frames N]
//
// Exit status 0 after a run (or a demo that reached the result board), 1 when the program cannot
// start or the demo fails, 2 for bad arguments; every failure says why in one line.
#include <cstdio>
#include <memory>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "GameStartScene.h"
#include "RunnerDemo.h"
#include "RunnerOptions.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/platform/ios/EMApplicationMain.h"
#include "ember/platform/ios/EMWindow.h"

namespace {

// The one application of the process, there before main runs.
AppDelegate sharedApplication;

// The game's controller, which also starts the demo on a headless screen.
class RunnerController : public AppController {
public:
    explicit RunnerController(const RunnerOptions& options) : _options(options) {}

    bool applicationDidFinishLaunching() override {
        if (!AppController::applicationDidFinishLaunching()) {
            failure = getFailure();
            return false;
        }
        if (!ember::EMWindow::isMainScreenHeadless()) return true;
        demo = std::make_unique<RunnerDemo>(_options.outFolder);
        std::string error;
        if (!demo->start(&error)) {
            failure = error;
            demo.reset();
            return false;
        }
        return true;
    }

    std::unique_ptr<RunnerDemo> demo;
    std::string failure;

private:
    const RunnerOptions& _options;
};

}  // namespace

int main(int argc, char** argv) {
    RunnerOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "runner: %s\n", error.c_str());
        return 2;
    }
    sharedApplication.setLanguageOverride(options.language);
    // A demo that stops moving on still ends.
    options.launch.headlessFrames = RunnerDemo::kFrameLimit + 600;

    RunnerController controller(options);
    const int status = ember::EMApplicationMain(options.launch, &controller);
    GameStartScene::purgeSharedScene();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    if (!controller.failure.empty()) {
        std::fprintf(stderr, "runner: %s\n", controller.failure.c_str());
        return 1;
    }
    if (status != 0) {
        std::fprintf(stderr, "runner: the run failed (see the log above)\n");
        return 1;
    }
    if (!controller.demo) return 0;
    const RunnerDemo::Summary& summary = controller.demo->getSummary();
    std::printf("%s", controller.demo->describe().c_str());
    if (!summary.finished && options.launch.frames == 0) {
        std::fprintf(stderr, "runner: the demo failed: %s\n",
                     summary.failure.empty() ? "it ended before the result board" : summary.failure.c_str());
        return 1;
    }
    return 0;
}
