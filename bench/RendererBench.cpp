// CPU cost of the renderer for 10,000 sprite quads of one texture: queueing, sorting, batching and
// writing the transformed vertices, reported per quad. Once with GL (a 1 x 1 surface, so rasterising
// costs nothing) and once with the GL calls only recorded, which leaves the engine's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ember/core/Configuration.h"
#include "ember/core/Mat4.h"
#include "ember/core/Quaternion.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"
#include "tests/support/GLInterposer.h"

namespace {

using ember::Mat4;
using ember::test::GLInterposer;

constexpr int kQuads = 10000;

// The scene: kQuads sprites of one texture, each with its own transform, as nodes hold them.
struct Scene {
    std::unique_ptr<ember::Renderer> renderer;
    std::vector<ember::TexturedQuad> quads;
    std::vector<ember::QuadCommand> commands;

    explicit Scene(float zSpread) : quads(kQuads), commands(kQuads) {
        ember::RenderState::StateBlock::createDefault();
        ember::GL::resetStateCache();
        ember::Configuration::getInstance()->gatherGPUInfo();
        ember::GLCapabilities::probe();
        renderer = std::make_unique<ember::Renderer>();
        renderer->prepareGLResources();
        renderer->setDepthTest(false);
        ember::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        GLuint texture = 0;
        glGenTextures(1, &texture);
        const ember::Color4B white = ember::Color4B::WHITE;
        ember::GL::bindTexture2D(texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        ember::GLProgramState* state = ember::GLProgramState::getForProgramKey(
            ember::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        for (int i = 0; i < kQuads; ++i) {
            ember::TexturedQuad& q = quads[static_cast<size_t>(i)];
            q.tl = {{0, 16, 0}, white, {0, 1}};
            q.bl = {{0, 0, 0}, white, {0, 0}};
            q.tr = {{16, 16, 0}, white, {1, 1}};
            q.br = {{16, 0, 0}, white, {1, 0}};
            Mat4 transform;
            Mat4::createRotation(ember::Quaternion(ember::Vec3(0, 0, 1), 0.001f * i), &transform);
            transform.m[12] = static_cast<float>(i % 800);
            transform.m[13] = static_cast<float>(i % 480);
            const float z = zSpread == 0 ? 0.0f : -1.0f - static_cast<float>((i * 7919) % kQuads) * zSpread;
            commands[static_cast<size_t>(i)].init(z, texture, state, ember::BlendFunc::PREMULTIPLIED, &q, 1,
                                                  transform, 0);
        }
    }

    ~Scene() {
        renderer.reset();
        ember::GLProgramCache::destroyInstance();
        ember::GLProgramStateCache::destroyInstance();
        ember::RenderState::StateBlock::destroyDefault();
    }

    void frame() {
        for (ember::QuadCommand& command : commands) renderer->addCommand(&command);
        renderer->render();
    }
};

void report(benchmark::State& state, const Scene& scene) {
    // Seconds of CPU per quad, printed with its SI prefix (n for nanoseconds).
    state.counters["per_quad"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draw_calls"] =
        static_cast<double>(scene.renderer->getDrawnBatches()) / static_cast<double>(state.iterations());
}

void run(benchmark::State& state, float zSpread) {
    Scene scene(zSpread);
    scene.renderer->clearDrawStats();
    for (auto _ : state) scene.frame();
    report(state, scene);
}

void BM_TenThousandQuadsWithGL(benchmark::State& state) {
    GLInterposer::setRecording(false);
    auto context = ember::host::HeadlessGLContext::create(1, 1);
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    run(state, 0);
    glFinish();
}

void BM_TenThousandQuadsRecorded(benchmark::State& state) {
    GLInterposer::setRecording(true);
    run(state, 0);
    GLInterposer::setRecording(false);
}

// The same quads spread over negative global orders, so that the sort does real work.
void BM_TenThousandSortedQuadsRecorded(benchmark::State& state) {
    GLInterposer::setRecording(true);
    run(state, 0.01f);
    GLInterposer::setRecording(false);
}

BENCHMARK(BM_TenThousandQuadsWithGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenThousandQuadsRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenThousandSortedQuadsRecorded)->Unit(benchmark::kMicrosecond);

}  // namespace
