// ember-scene-check: runs a small scene through the director and the host main loop for a number of
// frames and writes the last frame as a PNG.
//
//     ember-scene-check [--frames N] [--output file.png] [--window]
//
// The scene, in a 160 x 120 window (design size and frame alike, the default 3-D projection), GL
// coordinates with the origin at the bottom left:
//   a dark blue layer (0, 0, 64) over the whole window;
//   a red layer of 80 x 60 at (10, 10), holding a green layer of 20 x 20 at (10, 10), that is at
//   (20, 20) in the window;
//   a white square of 10 x 10 that starts at (10, 90) and moves right at 60 points a second in its
//   per-frame update.
// Frames run on the virtual clock, 1/60 s each; the first frame after the start has a zero time step,
// so after N frames the square has moved (N - 1) points. With --window the frames are shown in a
// window when a display is available (and then run in real time).
// Exit status 0 on success, 1 when no GL view can be made or the file cannot be written, 2 for bad
// arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Color.h"
#include "ember/core/Director.h"
#include "ember/platform/host/SDLWindow.h"
#include "ember/platform/host/Screenshot.h"
#include "ember/platform/ios/EngineBindings.h"
#include "ember/platform/ios/GLViews.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/platform/ios/MainLoop.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A white square that moves right at 60 points a second.
class Mover : public ember::LayerColor {
public:
    static Mover* create() {
        auto* mover = new (std::nothrow) Mover();
        if (!mover || !mover->initWithColor(ember::Color4B(255, 255, 255, 255), 10, 10)) {
            delete mover;
            return nullptr;
        }
        mover->autorelease();
        return mover;
    }

    void update(float dt) override { setPositionX(getPositionX() + 60 * dt); }
};

ember::LayerColor* layer(const ember::Color4B& color, float x, float y, float width, float height) {
    ember::LayerColor* l = ember::LayerColor::create(color);
    l->setContentSize(ember::Size(width, height));
    l->setPosition(x, y);
    return l;
}

ember::Scene* buildScene() {
    ember::Scene* scene = ember::Scene::create();
    scene->addChild(layer(ember::Color4B(0, 0, 64, 255), 0, 0, kWidth, kHeight), -1);
    ember::LayerColor* red = layer(ember::Color4B(255, 0, 0, 255), 10, 10, 80, 60);
    red->addChild(layer(ember::Color4B(0, 255, 0, 255), 10, 10, 20, 20));
    scene->addChild(red);
    Mover* mover = Mover::create();
    mover->setPosition(10, 90);
    scene->addChild(mover, 1);
    mover->scheduleUpdate();
    return scene;
}

int usage() {
    std::fprintf(stderr, "usage: ember-scene-check [--frames N] [--output file.png] [--window]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    long frames = 61;
    std::string output = "scene-check.png";
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 1 || frames > 1000000) return usage();
        } else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--window") == 0) {
            window = true;
        } else {
            return usage();
        }
    }

    const bool windowed = window && ember::host::isDisplayAvailable();
    auto loop = std::make_unique<ember::MainLoop>(windowed ? ember::MainLoop::Timing::REAL
                                                           : ember::MainLoop::Timing::VIRTUAL);
    ember::GLView* view = ember::createGLView("ember-scene-check", kWidth, kHeight, !windowed);
    if (!view) {
        std::fprintf(stderr, "ember-scene-check: no GL view (EGL and GLES are needed)\n");
        return 1;
    }
    // Ours, for the screenshot after the director has ended the view.
    view->retain();

    ember::Director* director = ember::Director::getInstance();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(kWidth, kHeight, ember::GLView::ResolutionPolicy::STRETCH);
    director->runWithScene(buildScene());

    loop->run(static_cast<uint64_t>(frames));

    int status = 0;
    const ember::Size frame = view->getFrameSize();
    const std::vector<uint8_t> pixels =
        ember::host::readFramebufferPixels(static_cast<int>(frame.width), static_cast<int>(frame.height));
    if (!ember::host::writePngFile(output, static_cast<int>(frame.width), static_cast<int>(frame.height),
                                   pixels)) {
        std::fprintf(stderr, "ember-scene-check: cannot write %s\n", output.c_str());
        status = 1;
    } else {
        std::printf("ember-scene-check: wrote %s after %ld frames (%.0f x %.0f)\n", output.c_str(), frames,
                    frame.width, frame.height);
    }

    // The director purges itself at the next tick; the loop stops after it.
    director->end();
    loop->run();
    loop.reset();
    view->release();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return status;
}
