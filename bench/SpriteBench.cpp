// The engine's headline figure: 10,000 moving sprites of one sheet, standalone (each queues a
// triangles command that the renderer merges) and in a batch node (one atlas, one batch command).
// Reported per sprite and frame: CPU time of moving, visiting, transforming and writing the batch
// buffers, the draw calls of a frame and the sprites left out under opaque ones drawn after them.
// Drawn into a 1 x 1 surface through the screen's viewport, so rasterising costs nothing,
// and again at 800 x 480 with 32-pixel sprites for the frame time on the machine's GL. The recorded
// runs count the GL calls without making them: the engine's own cost, without the driver's.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/Node.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/support/GLInterposer.h"

namespace {

using ember::Mat4;

constexpr int kSprites = 10000;
constexpr int kSheetSize = 128;
constexpr int kFrameSize = 32;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;

// An orthographic projection over the screen and the director's renderer for the atlas's counts.
class BenchEnvironment : public ember::RenderEnvironment {
public:
    BenchEnvironment(int width, int height, ember::Renderer* renderer) : _renderer(renderer) {
        Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height), -1024,
                                          1024, &_projection);
    }
    const Mat4& getProjectionMatrix() const override { return _projection; }
    ember::Renderer* getRenderer() const override { return _renderer; }
    // Culled against the 800 x 480 screen the sprites move on, as the director's default camera culls.
    bool cullsAgainstScreen() const override { return true; }
    ember::Rect getVisibleRect() const override { return ember::Rect(0, 0, kScreenWidth, kScreenHeight); }
    bool getScreenCulling(ScreenCulling* culling) const override {
        culling->culls = true;
        culling->visibleRect = getVisibleRect();
        culling->throughCamera = false;
        return true;
    }

private:
    Mat4 _projection;
    ember::Renderer* _renderer;
};

// A sheet of 16 frames of 32 x 32 pixels, each a colour of its own.
std::vector<ember::SpriteFrame*> makeSheet(ember::TextureCache* cache) {
    std::vector<unsigned char> pixels(kSheetSize * kSheetSize * 4);
    for (int y = 0; y < kSheetSize; ++y) {
        for (int x = 0; x < kSheetSize; ++x) {
            unsigned char* p = &pixels[(y * kSheetSize + x) * 4];
            const int frame = (y / kFrameSize) * 4 + x / kFrameSize;
            p[0] = static_cast<unsigned char>(frame * 16);
            p[1] = static_cast<unsigned char>(255 - frame * 16);
            p[2] = static_cast<unsigned char>((frame * 53) & 0xFF);
            p[3] = 255;
        }
    }
    auto* image = new ember::Image();
    image->initWithPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), kSheetSize, kSheetSize, 8,
                          true);
    ember::Texture2D* texture = cache->addImage(image, "bench-sheet");
    image->release();
    std::vector<ember::SpriteFrame*> frames;
    for (int i = 0; i < 16; ++i) {
        const ember::Rect rect(static_cast<float>((i % 4) * kFrameSize),
                               static_cast<float>((i / 4) * kFrameSize), kFrameSize, kFrameSize);
        ember::SpriteFrame* frame = ember::SpriteFrame::createWithTexture(
            texture, rect, false, ember::Vec2::ZERO, ember::Size(kFrameSize, kFrameSize));
        frame->retain();
        frames.push_back(frame);
    }
    return frames;
}

using ember::test::GLInterposer;

void runSprites(benchmark::State& state, bool batched, int width, int height, bool recorded = false,
                int count = kSprites, float scale = 1.0f) {
    GLInterposer::setRecording(recorded);
    std::unique_ptr<ember::host::HeadlessGLContext> context;
    if (!recorded) {
        context = ember::host::HeadlessGLContext::create(width, height);
        if (!context) {
            state.SkipWithError("no headless GL context");
            return;
        }
    }
    ember::GLCapabilities::probe();
    ember::Director* director = ember::Director::getInstance();
    director->createTextureCache();
    ember::GL::resetStateCache();
    ember::Renderer* renderer = director->getRenderer();
    renderer->prepareGLResources();
    // The screen's projection and viewport even on a 1 x 1 surface (which rasterises next to nothing):
    // the renderer leaves out what it would leave out on the screen.
    BenchEnvironment environment(kScreenWidth, kScreenHeight, renderer);
    ember::RenderEnvironment::set(&environment);
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    {
        std::vector<ember::SpriteFrame*> frames = makeSheet(director->getTextureCache());
        ember::Node* root = ember::Node::create();
        root->retain();
        ember::Node* parent = root;
        if (batched) {
            parent = ember::SpriteBatchNode::createWithTexture(frames[0]->getTexture(), count);
            root->addChild(parent);
        }
        std::vector<ember::Sprite*> sprites;
        sprites.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            ember::Sprite* sprite = ember::Sprite::createWithSpriteFrame(frames[i % frames.size()]);
            sprite->setPosition(static_cast<float>((i * 37) % kScreenWidth), static_cast<float>((i * 91) % kScreenHeight));
            sprite->setScale(scale);
            parent->addChild(sprite);
            sprites.push_back(sprite);
        }
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

        auto frame = [&](int number) {
            const float dx = (number & 1) ? 1.0f : -1.0f;
            for (ember::Sprite* sprite : sprites) {
                const ember::Vec2& p = sprite->getPosition();
                sprite->setPosition(p.x + dx, p.y);
            }
            // The renderer's own clear, as the director's frame starts: the occlusion pass may run.
            renderer->clear();
            root->visit(renderer, Mat4::IDENTITY, 0);
            renderer->render();
        };
        frame(0);
        glFinish();
        renderer->clearDrawStats();
        int number = 0;
        for (auto _ : state) {
            frame(++number);
            // The frame is only done when GL has drawn it.
            if (width > 1) glFinish();
        }
        state.counters["per_sprite"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * count,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["draw_calls"] =
            static_cast<double>(renderer->getDrawnBatches()) / static_cast<double>(state.iterations());
        state.counters["hidden"] =
            static_cast<double>(renderer->getHiddenCommands()) / static_cast<double>(state.iterations());
        glFinish();
        root->release();
        for (ember::SpriteFrame* f : frames) f->release();
    }
    ember::SpriteFrameCache::destroyInstance();
    director->destroyTextureCache();
    ember::GLProgramCache::destroyInstance();
    ember::GLProgramStateCache::destroyInstance();
    ember::RenderEnvironment::set(nullptr);
    GLInterposer::setRecording(false);
}

void BM_SpritesStandalone1x1(benchmark::State& state) {
    runSprites(state, false, 1, 1);
}
void BM_SpritesBatched1x1(benchmark::State& state) {
    runSprites(state, true, 1, 1);
}
void BM_SpritesStandalone800x480(benchmark::State& state) {
    runSprites(state, false, 800, 480);
}
void BM_SpritesBatched800x480(benchmark::State& state) {
    runSprites(state, true, 800, 480);
}

void BM_SpritesStandaloneRecorded(benchmark::State& state) {
    runSprites(state, false, 1, 1, true);
}
void BM_SpritesBatchedRecorded(benchmark::State& state) {
    runSprites(state, true, 1, 1, true);
}
// The engine's CPU per sprite at a size: moving, visiting, queuing and filling the batch buffers, with
// the GL calls recorded instead of made (no driver). Compare per_sprite across builds of one machine.
void BM_EngineCpuPerSprite(benchmark::State& state) {
    runSprites(state, false, 1, 1, true, static_cast<int>(state.range(0)));
}
void BM_EngineCpuPerSpriteBatched(benchmark::State& state) {
    runSprites(state, true, 1, 1, true, static_cast<int>(state.range(0)));
}
// The same with the sprites twice the size, so deep that their opaque cores are drawn first (one draw
// call more).
void BM_EngineCpuPerSpriteDeep(benchmark::State& state) {
    runSprites(state, false, 1, 1, true, static_cast<int>(state.range(0)), 2.0f);
}

BENCHMARK(BM_EngineCpuPerSprite)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineCpuPerSpriteDeep)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// A batch node's atlas holds at most 16,384 quads.
BENCHMARK(BM_EngineCpuPerSpriteBatched)->Arg(10000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesStandaloneRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesBatchedRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesStandalone1x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesBatched1x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesStandalone800x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesBatched800x480)->Unit(benchmark::kMillisecond);

}  // namespace
