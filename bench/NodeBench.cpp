// CPU cost of visiting a tree of 10,000 nodes, reported per node and frame: plain nodes that draw
// nothing, and colour layers that each queue and draw a quad (into a 1 x 1 surface, so rasterising
// costs nothing; once with GL and once with the GL calls only recorded). Each kind runs with a
// static tree, whose matrices are never recomputed, and with a moving one, where the 100 branch
// nodes move every frame and so every matrix below them is recomputed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Node.h"
#include "tests/support/GLInterposer.h"

namespace {

using ember::Mat4;
using ember::Node;
using ember::test::GLInterposer;

constexpr int kBranches = 100;
constexpr int kLeavesPerBranch = 99;
// The root, the branches and their leaves.
constexpr int kNodes = 1 + kBranches * (1 + kLeavesPerBranch);

enum class Kind { Plain, ColourLayers };

struct Tree {
    Node* root = nullptr;
    std::vector<Node*> branches;

    explicit Tree(Kind kind) {
        auto make = [kind]() -> Node* {
            if (kind == Kind::Plain) return Node::create();
            ember::LayerColor* layer = ember::LayerColor::create(ember::Color4B(255, 0, 0, 255));
            layer->setContentSize(ember::Size(4, 4));
            return layer;
        };
        root = Node::create();
        root->retain();
        for (int b = 0; b < kBranches; ++b) {
            Node* branch = make();
            branch->setPosition(static_cast<float>(b), 0);
            root->addChild(branch);
            branches.push_back(branch);
            for (int l = 0; l < kLeavesPerBranch; ++l) {
                Node* leaf = make();
                leaf->setPosition(static_cast<float>(l % 10), static_cast<float>(l / 10));
                leaf->setRotation(static_cast<float>(l));
                branch->addChild(leaf);
            }
        }
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Tree() { root->release(); }

    void frame(ember::Renderer* renderer, bool moving, int frameNumber) {
        if (moving) {
            const float dx = (frameNumber & 1) ? 1.0f : -1.0f;
            for (Node* branch : branches) branch->setPositionY(branch->getPositionY() + dx);
        }
        root->visit(renderer, Mat4::IDENTITY, 0);
        if (renderer) renderer->render();
    }
};

void report(benchmark::State& state) {
    // Seconds of CPU per node and frame, printed with its SI prefix (n for nanoseconds).
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runPlain(benchmark::State& state, bool moving) {
    ember::Director::getInstance();
    Tree tree(Kind::Plain);
    tree.frame(nullptr, false, 0);
    int frameNumber = 0;
    for (auto _ : state) tree.frame(nullptr, moving, ++frameNumber);
    report(state);
}

void runLayers(benchmark::State& state, bool moving, bool recorded) {
    GLInterposer::setRecording(recorded);
    std::unique_ptr<ember::host::HeadlessGLContext> context;
    if (!recorded) {
        context = ember::host::HeadlessGLContext::create(1, 1);
        if (!context) {
            state.SkipWithError("no headless GL context");
            return;
        }
    }
    ember::GLCapabilities::probe();
    ember::Director* director = ember::Director::getInstance();
    ember::GL::resetStateCache();
    ember::Renderer* renderer = director->getRenderer();
    renderer->prepareGLResources();
    {
        Tree tree(Kind::ColourLayers);
        tree.frame(renderer, false, 0);
        renderer->clearDrawStats();
        int frameNumber = 0;
        for (auto _ : state) tree.frame(renderer, moving, ++frameNumber);
        report(state);
        state.counters["draw_calls"] =
            static_cast<double>(renderer->getDrawnBatches()) / static_cast<double>(state.iterations());
        if (!recorded) glFinish();
    }
    // The programs belong to this run's context.
    ember::GLProgramCache::destroyInstance();
    ember::GLProgramStateCache::destroyInstance();
    GLInterposer::setRecording(false);
}

void BM_VisitPlainNodesStatic(benchmark::State& state) {
    runPlain(state, false);
}
void BM_VisitPlainNodesMoving(benchmark::State& state) {
    runPlain(state, true);
}
void BM_ColourLayersStaticWithGL(benchmark::State& state) {
    runLayers(state, false, false);
}
void BM_ColourLayersMovingWithGL(benchmark::State& state) {
    runLayers(state, true, false);
}
void BM_ColourLayersStaticRecorded(benchmark::State& state) {
    runLayers(state, false, true);
}
void BM_ColourLayersMovingRecorded(benchmark::State& state) {
    runLayers(state, true, true);
}

BENCHMARK(BM_VisitPlainNodesStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitPlainNodesMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourLayersStaticWithGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourLayersMovingWithGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourLayersStaticRecorded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourLayersMovingRecorded)->Unit(benchmark::kMicrosecond);

}  // namespace
