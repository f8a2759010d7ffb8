// Costs of event delivery: one touch through many per-touch listeners (fixed and scene-graph
// priority), one custom event through many listeners (with small and large captures), and the
// scene-graph re-sort after a z change.
#include <benchmark/benchmark.h>

#include <string>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"

using namespace ember;

namespace {

// The director's dispatcher, enabled, with a running scene; torn down when it goes.
class Stage {
public:
    Stage() : director(Director::getInstance()), dispatcher(director->getEventDispatcher()) {
        dispatcher->setEnabled(true);
        scene = Scene::create();
        director->pushScene(scene);
        director->setNextScene();
    }
    ~Stage() {
        director->reset();
        dispatcher->setEnabled(false);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    EventListenerTouchOneByOne* touchListener(int64_t* calls) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [calls](Touch*, Event*) {
            ++*calls;
            return false;  // nobody claims: the touch reaches every listener
        };
        return listener;
    }

    Director* director;
    EventDispatcher* dispatcher;
    Scene* scene = nullptr;
};

void dispatchTouches(benchmark::State& state, Stage& stage, int64_t& calls) {
    Touch touch;
    touch.setTouchInfo(0, 100, 100);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});
    for (auto _ : state) {
        stage.dispatcher->dispatchEvent(&event);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(calls);
}

}  // namespace

static void BM_TouchThroughFixedListeners(benchmark::State& state) {
    Stage stage;
    int64_t calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        stage.dispatcher->addEventListenerWithFixedPriority(stage.touchListener(&calls), i + 1);
    }
    dispatchTouches(state, stage, calls);
}
BENCHMARK(BM_TouchThroughFixedListeners)->Arg(1000);

static void BM_TouchThroughSceneGraphListeners(benchmark::State& state) {
    Stage stage;
    int64_t calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        Node* node = Node::create();
        stage.scene->addChild(node, i % 7);
        stage.dispatcher->addEventListenerWithSceneGraphPriority(stage.touchListener(&calls), node);
    }
    dispatchTouches(state, stage, calls);
}
BENCHMARK(BM_TouchThroughSceneGraphListeners)->Arg(1000);

// One custom event through listeners whose callbacks `callback` makes.
template <class MakeCallback>
void dispatchCustom(benchmark::State& state, MakeCallback callback) {
    Stage stage;
    int64_t calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        stage.dispatcher->addEventListenerWithFixedPriority(
            EventListenerCustom::create("tick", callback(&calls)), i + 1);
    }
    EventCustom event("tick");
    for (auto _ : state) {
        stage.dispatcher->dispatchEvent(&event);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(calls);
}

static void BM_CustomEventThroughListeners(benchmark::State& state) {
    dispatchCustom(state, [](int64_t* calls) { return [calls](EventCustom*) { ++*calls; }; });
}
BENCHMARK(BM_CustomEventThroughListeners)->Arg(1000);

// Callbacks that live on the heap: a call must not copy them.
static void BM_CustomEventThroughListenersWithLargeCaptures(benchmark::State& state) {
    const std::string captured(64, 'c');
    dispatchCustom(state, [&captured](int64_t* calls) {
        return [calls, captured](EventCustom*) { *calls += captured.empty() ? 0 : 1; };
    });
}
BENCHMARK(BM_CustomEventThroughListenersWithLargeCaptures)->Arg(1000);

// A z change marks the node's listeners dirty: the next touch re-numbers the whole scene and
// re-sorts before delivering.
static void BM_TouchAfterZOrderChange(benchmark::State& state) {
    Stage stage;
    int64_t calls = 0;
    Node* moved = nullptr;
    for (int i = 0; i < state.range(0); ++i) {
        Node* node = Node::create();
        stage.scene->addChild(node, i % 7);
        stage.dispatcher->addEventListenerWithSceneGraphPriority(stage.touchListener(&calls), node);
        moved = node;
    }
    Touch touch;
    touch.setTouchInfo(0, 100, 100);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});
    float z = 0;
    for (auto _ : state) {
        moved->setGlobalZOrder(z += 1.0f);
        stage.dispatcher->dispatchEvent(&event);
    }
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_TouchAfterZOrderChange)->Arg(1000);
