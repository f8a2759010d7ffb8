// ember-sprite-frames: N moving 32 x 32 discs drawn by the director's normal frame, timed the way the
// peer programs are timed (10 warm-up frames, glFinish, FRAMES counted frames, glFinish).
//
//     ember-sprite-frames N FRAMES W H [--batch] [--window] [--png FILE]
//
// Headless unless --window asks for a window (and one can be made). The sprites are children of the
// scene, or of one sprite batch node with --batch; a scheduled update moves each by its velocity and
// turns it back at the edges. Prints "ember sprites=N frame_ms=X us_per_sprite=Y draw_calls=D" and exits
// 0; 1 when no view can be made or the PNG cannot be written; 2 for bad arguments.
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/platform/ios/EngineBindings.h"
#include "ember/platform/ios/GLViews.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kDisc = 32;

struct Options {
    int sprites = 0;
    int frames = 0;
    int width = 0;
    int height = 0;
    bool batch = false;
    bool window = false;
    std::string png;
};

int usage() {
    std::fprintf(stderr, "usage: ember-sprite-frames N FRAMES W H [--batch] [--window] [--png FILE]\n");
    return 2;
}

bool readInt(const char* text, long low, long high, int* value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (!end || *end || number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}

bool parse(int argc, char** argv, Options* options) {
    if (argc < 5) return false;
    if (!readInt(argv[1], 1, 1000000, &options->sprites) || !readInt(argv[2], 1, 100000, &options->frames) ||
        !readInt(argv[3], 1, 8192, &options->width) || !readInt(argv[4], 1, 8192, &options->height))
        return false;
    for (int i = 5; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--batch")) {
            options->batch = true;
        } else if (!std::strcmp(argv[i], "--window")) {
            options->window = true;
        } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
            options->png = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// The peers' disc: orange inside a radius of 16 texels around the centre, transparent outside.
ember::Texture2D* makeDisc() {
    std::vector<unsigned char> pixels(kDisc * kDisc * 4, 0);
    for (int y = 0; y < kDisc; ++y) {
        for (int x = 0; x < kDisc; ++x) {
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) >= 256) continue;
            unsigned char* p = &pixels[static_cast<size_t>((y * kDisc + x) * 4)];
            p[0] = 255;
            p[1] = 128;
            p[2] = 51;
            p[3] = 255;
        }
    }
    auto* image = new ember::Image();
    image->initWithPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), kDisc, kDisc, 8, true);
    ember::Texture2D* texture = ember::Director::getInstance()->getTextureCache()->addImage(image, "sprite-frames-disc");
    image->release();
    return texture;
}

struct Mover {
    ember::Sprite* sprite;
    float vx, vy;
};

// The peers' start state: positions anywhere on the surface, velocities in [-2, 2) pixels per frame.
std::vector<Mover> populate(const Options& options, ember::Scene* scene, ember::Texture2D* texture) {
    ember::Node* parent = scene;
    if (options.batch) {
        parent = ember::SpriteBatchNode::createWithTexture(texture, options.sprites);
        // The node has said why (an atlas holds at most 16,384 quads).
        if (!parent) return {};
        scene->addChild(parent);
    }
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Mover> movers;
    movers.reserve(static_cast<size_t>(options.sprites));
    for (int i = 0; i < options.sprites; ++i) {
        ember::Sprite* sprite = ember::Sprite::createWithTexture(texture);
        sprite->setPosition(static_cast<float>(random() % static_cast<unsigned>(options.width)),
                            static_cast<float>(random() % static_cast<unsigned>(options.height)));
        parent->addChild(sprite);
        movers.push_back({sprite, (unit(random) - 0.5f) * 4.0f, (unit(random) - 0.5f) * 4.0f});
    }
    return movers;
}

// Every sprite by its velocity, turned back at the edges.
void move(std::vector<Mover>* movers, float width, float height) {
    for (Mover& m : *movers) {
        const ember::Vec2& p = m.sprite->getPosition();
        const float x = p.x + m.vx, y = p.y + m.vy;
        if (x < 0 || x > width) m.vx = -m.vx;
        if (y < 0 || y > height) m.vy = -m.vy;
        m.sprite->setPosition(x, y);
    }
}

int run(const Options& options, ember::GLView* view) {
    ember::Director* director = ember::Director::getInstance();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(static_cast<float>(options.width), static_cast<float>(options.height),
                                  ember::GLView::ResolutionPolicy::STRETCH);
    director->setProjection(ember::Director::Projection::TWO_D);
    ember::Scene* scene = ember::Scene::create();
    std::vector<Mover> movers = populate(options, scene, makeDisc());
    if (movers.empty()) {
        std::fprintf(stderr, "ember-sprite-frames: no sprite batch node of %d sprites\n", options.sprites);
        return 1;
    }
    const float width = static_cast<float>(options.width), height = static_cast<float>(options.height);
    director->getScheduler()->schedulePerFrame([&movers, width, height](float) { move(&movers, width, height); },
                                               &movers, 0, false);
    director->runWithScene(scene);
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    for (int f = 0; f < kWarmUpFrames; ++f) director->mainLoop();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < options.frames; ++f) director->mainLoop();
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long drawCalls = static_cast<long>(director->getRenderer()->getDrawnBatches());
    director->getScheduler()->unscheduleUpdate(&movers);

    int status = 0;
    if (!options.png.empty()) {
        auto* headless = dynamic_cast<ember::HeadlessGLView*>(view);
        if (!headless || !headless->writePNG(options.png)) {
            std::fprintf(stderr, "ember-sprite-frames: the frame could not be written to %s\n", options.png.c_str());
            status = 1;
        }
    }
    const double frameSeconds = seconds / options.frames;
    std::printf("ember sprites=%d frame_ms=%.3f us_per_sprite=%.3f draw_calls=%ld\n", options.sprites,
                frameSeconds * 1e3, frameSeconds * 1e6 / options.sprites, drawCalls);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) return usage();
    ember::EngineBindings::install();
    ember::GLView* view = ember::createGLView("ember-sprite-frames", options.width, options.height, !options.window);
    if (!view) {
        std::fprintf(stderr, "ember-sprite-frames: no GL view (EGL and GLES are needed)\n");
        return 1;
    }
    view->retain();
    const int status = run(options, view);
    ember::Director* director = ember::Director::getInstance();
    // The director purges itself at the next tick.
    director->end();
    director->mainLoop();
    view->release();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return status;
}
