// CPU cost of the action manager's per-frame step with 10,000 nodes, each running a sequence of a
// move and a turn, reported per action and frame. Once with long actions, so that every frame is a
// plain progress update of the move, and once with half-second halves repeated for ever, so that the
// sequence crosses its split (and the repeat restarts it) every 30 frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/Node.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateBy.h"
#include "ember/scene/Sequence.h"

namespace {

using ember::Node;

constexpr int kNodes = 10000;
constexpr float kFrame = 1.0f / 60;

void run(benchmark::State& state, bool repeating) {
    ember::ActionManager* manager = ember::Director::getInstance()->getActionManager();
    std::vector<Node*> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        Node* node = Node::create();
        node->retain();
        node->onEnter();
        const float half = repeating ? 0.5f : 1.0e6f;
        ember::Sequence* sequence = ember::Sequence::create(ember::MoveBy::create(half, ember::Vec2(10, 5)),
                                                            ember::RotateBy::create(half, 90), nullptr);
        if (repeating) {
            node->runAction(ember::RepeatForever::create(sequence));
        } else {
            node->runAction(sequence);
        }
        nodes.push_back(node);
    }
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(kFrame);

    for (auto _ : state) manager->update(kFrame);

    // Seconds of CPU per action and frame, printed with its SI prefix (n for nanoseconds).
    state.counters["per_action"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (Node* node : nodes) {
        node->stopAllActions();
        node->release();
    }
}

void BM_SequenceOfMoveAndTurn(benchmark::State& state) {
    run(state, false);
}
void BM_RepeatedSequenceOfMoveAndTurn(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_SequenceOfMoveAndTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedSequenceOfMoveAndTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
