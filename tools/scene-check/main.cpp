// ember-scene-check: runs a small scene as an application (window, view, frame loop) for a number of
// frames and writes the last frame as a PNG. It is also the demo of the platform: with --window the
// scene runs in a real window, where a click (or a finger) turns the red layer yellow.
//
//     ember-scene-check [--frames N] [--output file.png] [--window | --headless] [--script FILE]
//                       [--screenshots FOLDER] [--size WxH] [--scale S] [--sound FILE]
//
// The scene, on a screen of 160 x 120 points (design size alike, the default 3-D projection), GL
// coordinates with the origin at the bottom left:
//   a dark blue layer (0, 0, 64) over the whole screen;
//   a red layer of 80 x 60 at (10, 10), holding a green layer of 20 x 20 at (10, 10), that is at
//   (20, 20) on the screen; the red layer turns yellow when a touch begins;
//   a white square of 10 x 10 that starts at (10, 90) and moves right at 60 points a second in its
//   per-frame update.
// Frames run on the virtual clock, 1/60 s each, unless a window shows them (then in real time); the
// first frame after the start has a zero time step, so after N frames the square has moved (N - 1)
// points. --sound plays the sound file as an effect at the start and at every touch (silently, with
// one log line, when there is no sound device). The script's events and screenshots work as for any
// program (see EMApplicationMain.h).
// Exit status 0 on success, 1 when no GL view can be made or the file cannot be written, 2 for bad
// arguments.
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ember/audio/SimpleAudioEngine.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Color.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/Screenshot.h"
#include "ember/platform/ios/Application.h"
#include "ember/platform/ios/EMApplicationDelegate.h"
#include "ember/platform/ios/EMApplicationMain.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMESRenderer.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"

namespace {

constexpr float kWidth = 160;
constexpr float kHeight = 120;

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

// The engine's side: the scene, the frame interval and the touches.
class SceneCheck : public ember::Application {
public:
    std::string sound;

    bool applicationDidFinishLaunching() override {
        ember::Director* director = ember::Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(kWidth, kHeight, ember::GLView::ResolutionPolicy::STRETCH);
        director->setAnimationInterval(1.0f / 60);
        director->runWithScene(buildScene());
        playSound();
        return true;
    }
    void applicationDidEnterBackground() override { ember::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { ember::Director::getInstance()->startAnimation(); }
    void initGLContextAttributes() override { ember::GLView::setGLContextAttributes({8, 8, 8, 8, 24, 8}); }

private:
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

        auto* listener = ember::EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this, red](const std::vector<ember::Touch*>&, ember::Event*) {
            red->setColor(ember::Color3B(255, 255, 0));
            playSound();
        };
        ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, red);
        return scene;
    }

    void playSound() {
        if (!sound.empty()) EmberAudio::SimpleAudioEngine::getInstance()->playEffect(sound.c_str(), false, 1, 0, 1);
    }
};

// The platform's side: the window, the view and, at the end, the last frame.
class Controller : public ember::EMApplicationDelegate {
public:
    explicit Controller(SceneCheck* app) : _app(app) {}

    std::string output;
    int status = 0;

    bool applicationDidFinishLaunching() override {
        _app->initGLContextAttributes();
        ember::GLViewImpl::applyGLContextAttributes();
        const ember::Rect bounds = ember::EMWindow::getMainScreenBounds();
        _window = std::make_unique<ember::EMWindow>(bounds);
        ember::EMEAGLView* view =
            ember::EMEAGLView::viewWithFrame(bounds, ember::GLViewImpl::getPixelFormat(),
                                             ember::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
        if (!view) {
            status = 1;
            return false;
        }
        view->setMultipleTouchEnabled(false);
        _window->addSubview(view);
        _window->makeKeyAndVisible();
        ember::Director::getInstance()->setOpenGLView(ember::GLViewImpl::createWithEAGLView(view));
        _app->run();
        return true;
    }

    // The last frame, from the view's own frame buffer, before the director ends.
    void applicationWillTerminate() override {
        auto* glView = dynamic_cast<ember::GLViewImpl*>(ember::Director::getInstance()->getOpenGLView());
        ember::EMEAGLView* view = glView ? glView->getEAGLView() : nullptr;
        if (!view) {
            status = 1;
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, view->getRenderer()->defaultFrameBuffer());
        const int width = view->getWidth(), height = view->getHeight();
        if (!ember::host::writePngFile(output, width, height, ember::host::readFramebufferPixels(width, height))) {
            std::fprintf(stderr, "ember-scene-check: cannot write %s\n", output.c_str());
            status = 1;
            return;
        }
        std::printf("ember-scene-check: wrote %s after %u frames (%d x %d)\n", output.c_str(),
                    ember::Director::getInstance()->getTotalFrames(), width, height);
    }

private:
    SceneCheck* _app;
    std::unique_ptr<ember::EMWindow> _window;
};

int usage(const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "ember-scene-check: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: ember-scene-check [--frames N] [--output file.png] [--window | --headless] "
                 "[--script FILE] [--screenshots FOLDER] [--size WxH] [--scale S] [--sound FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ember::EMLaunchOptions options;
    options.screen = ember::EMLaunchOptions::Screen::HEADLESS;
    options.width = kWidth;
    options.height = kHeight;
    options.frames = 61;
    options.title = "ember-scene-check";
    std::string output = "scene-check.png";
    std::string sound;
    // The tool's own options; the rest are the application's.
    std::vector<const char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--sound") == 0 && i + 1 < argc) {
            sound = argv[++i];
        } else if (std::strcmp(argv[i], "--window") == 0) {
            options.screen = ember::EMLaunchOptions::Screen::AUTOMATIC;  // headless without a display
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::string error;
    if (!options.parse(static_cast<int>(rest.size()), rest.data(), &error)) return usage(error);

    SceneCheck app;
    app.sound = sound;
    Controller controller(&app);
    controller.output = output;
    const int status = ember::EMApplicationMain(options, &controller);
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    if (status != 0) {
        std::fprintf(stderr, "ember-scene-check: the run failed (EGL and GLES are needed)\n");
        return 1;
    }
    return controller.status;
}
