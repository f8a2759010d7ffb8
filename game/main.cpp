// runner: the game. With a display it opens a window (the mouse is a finger; closing the window
// quits). With --headless, or when no window can be made, it plays its demo on the virtual clock:
// the title, the stage chooser, the first stage played by the look-ahead bot, the result board,
// with screenshots in --out=DIR and a short summary at the end. A headless run given a script plays
// the script alone; --gallery pictures every screen and state instead. --help lists the options.
//
// Exit status 0 after a run (or a demo that reached the result board or was cut short by --frames
// before anything failed, or a gallery that went through), 1 when the program cannot start or the
// demo or gallery fails, 2 for bad arguments; every failure says why in one line.
#include <cstdio>
#include <memory>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "GameStartScene.h"
#include "RunnerDemo.h"
#include "RunnerGallery.h"
#include "RunnerOptions.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/platform/ios/EMApplicationMain.h"
#include "ember/platform/ios/EMWindow.h"

namespace {

// The one application of the process, there before main runs.
AppDelegate sharedApplication;

// The game's controller, which also starts the demo or the gallery on a headless screen.
class RunnerController : public AppController {
public:
    explicit RunnerController(const RunnerOptions& options) : _options(options) {}

    bool applicationDidFinishLaunching() override {
        if (!AppController::applicationDidFinishLaunching()) {
            failure = getFailure();
            return false;
        }
        // A script drives the run as a finger would: nothing else plays beside it.
        if (!ember::EMWindow::isMainScreenHeadless() || _options.hasScript()) return true;
        std::string error;
        if (_options.gallery) {
            gallery = std::make_unique<RunnerGallery>(_options.outFolder);
            if (gallery->start(&error)) return true;
            gallery.reset();
        } else {
            demo = std::make_unique<RunnerDemo>(_options.outFolder);
            if (demo->start(&error)) return true;
            demo.reset();
        }
        failure = error;
        return false;
    }

    std::unique_ptr<RunnerDemo> demo;
    std::unique_ptr<RunnerGallery> gallery;
    std::string failure;

private:
    const RunnerOptions& _options;
};

// The demo's or the gallery's summary; the exit status.
int report(const RunnerController& controller, const RunnerOptions& options) {
    if (controller.gallery) {
        std::printf("%s", controller.gallery->describe().c_str());
        if (controller.gallery->isFinished() && controller.gallery->getFailure().empty()) return 0;
        std::fprintf(stderr, "runner: the gallery failed: %s\n",
                     controller.gallery->getFailure().empty() ? "it ended before its last picture"
                                                              : controller.gallery->getFailure().c_str());
        return 1;
    }
    if (!controller.demo) return 0;
    const RunnerDemo::Summary& summary = controller.demo->getSummary();
    std::printf("%s", controller.demo->describe().c_str());
    // --frames may cut the demo short; a failure is a failure all the same.
    if (!summary.finished && (options.launch.frames == 0 || !summary.failure.empty())) {
        std::fprintf(stderr, "runner: the demo failed: %s\n",
                     summary.failure.empty() ? "it ended before the result board" : summary.failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunnerOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "runner: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", RunnerOptions::helpText().c_str());
        return 0;
    }
    sharedApplication.setLanguageOverride(options.language);
    // A headless run that stops moving on still ends.
    options.launch.headlessFrames =
        (options.gallery ? RunnerGallery::kFrameLimit : RunnerDemo::kFrameLimit) + 600;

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
    return report(controller, options);
}
