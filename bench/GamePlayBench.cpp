// The play scene's cost per frame: stage 0 played by the look-ahead bot on a headless 1 x 1 view (so the
// rasteriser does next to nothing and the frame's CPU side is what is measured), with the sound off.
// After a warm-up, 5,000 frames are timed one by one (the director's main loop only, not the bot's
// thinking); the task is taken out of reach so the run goes on, and a run that ends is started again
// (that frame is not counted). Frames in which a chunk streamed in are reported apart. Then each chunk
// of the stage's list is loaded once more on its own.
//
// Counters (milliseconds): warm_up_worst, frame_mean, frame_worst (CPU time of the thread), frame_wall_worst,
// stream_frame_mean and stream_frame_worst (frames with a chunk load), other_worst (the worst frame
// without one), load_mean and load_worst (a chunk load alone, CPU, the median of three). Each
// chunk's load is printed.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "GamePlayScene.h"
#include "LookAheadBot.h"
#include "PlayerSprite.h"
#include "ember/core/Array.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/FileUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/scene/Scene.h"
#include "ember/scene/TMXTiledMap.h"

namespace {

// A long run and the start of a second one to warm up: first draws (of each new kind of thing, and
// of the second run's first streamed chunk) cost the software GL driver one-time work of up to
// about 15 ms that a device's driver does not have.
constexpr int kWarmUpFrames = 2000;
constexpr int kSecondWarmUpFrames = 300;
constexpr int kTimedFrames = 5000;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// The engine on a headless 1 x 1 view, the generated resources, preferences in a folder of their own.
class PlayBench {
public:
    PlayBench() {
        char pattern[] = "/tmp/ember-play-bench-XXXXXX";
        if (char* made = mkdtemp(pattern)) _data = made;
        ember::host::setDataFolderOverride(_data);
        ember::host::UserDefaults::resetStandardUserDefaults();
        ember::UserDefault::destroyInstance();
        ember::host::RunLoop::main().setClock(_clock);
        _view = ember::HeadlessGLView::create(1, 1);
        if (!_view) return;
        _view->retain();
        _director = ember::Director::getInstance();
        _director->setOpenGLView(_view);
        _view->setDesignResolutionSize(800, 480, ember::GLView::ResolutionPolicy::STRETCH);
        _director->setAnimationInterval(1.0f / 60);
        const std::string root = std::string(EMBER_GAME_RESOURCES_DIR) + "/";
        ember::FileUtils::getInstance()->setSearchPaths({root, root + "eng/"});
        ember::UserDefault* prefs = ember::UserDefault::getInstance();
        prefs->setBoolForKey("isSoundOn", false);
        prefs->setBoolForKey("isGuide", false);
    }
    ~PlayBench() {
        _bot.reset();
        if (_director) {
            _director->end();
            _director->mainLoop();
        }
        if (_view) _view->release();
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        ember::host::RunLoop::main().setClock(nullptr);
        ember::UserDefault::destroyInstance();
        ember::host::UserDefaults::resetStandardUserDefaults();
        ember::host::setDataFolderOverride("");
        std::error_code ignored;
        if (!_data.empty()) std::filesystem::remove_all(_data, ignored);
    }

    bool ready() const { return _view != nullptr; }

    // A new run of stage 0 whose task never completes.
    bool startRun() {
        _bot.reset();
        ember::Scene* scene = GamePlayScene::GameScene(0);
        if (!scene) return false;
        if (_director->getRunningScene())
            _director->replaceScene(scene);
        else
            _director->runWithScene(scene);
        tick();
        _play = static_cast<GamePlayScene*>(scene->getChildByTag(GamePlayScene::kTag));
        _play->_taskTarget = INT_MAX;
        _bot = std::make_unique<LookAheadBot>(_play);
        return true;
    }

    void tick() {
        _clock->advance(1.0 / 60);
        _director->mainLoop();
    }

    GamePlayScene* play() const { return _play; }
    LookAheadBot* bot() const { return _bot.get(); }
    ember::GLView* view() const { return _view; }

private:
    std::string _data;
    std::shared_ptr<ember::host::ManualClock> _clock = std::make_shared<ember::host::ManualClock>(100.0);
    ember::HeadlessGLView* _view = nullptr;
    ember::Director* _director = nullptr;
    GamePlayScene* _play = nullptr;
    std::unique_ptr<LookAheadBot> _bot;
};

// Loads every chunk of the stage's list again, behind the newest, three times each, and takes it out
// again (the frame's pool drained after each, as a frame would); the median of each chunk's loads.
std::vector<double> loadEachChunk(GamePlayScene* play) {
    std::vector<double> loads;
    for (int i = 0; i < play->_chunkCount; ++i) {
        double times[3];
        for (double& time : times) {
            ember::TMXTiledMap* last = play->_lastChunk;
            const double start = threadCpuMs();
            play->addMapChunk(i);
            time = threadCpuMs() - start;
            ember::TMXTiledMap* added = play->_lastChunk;
            if (added != last) {
                play->removeChild(added, true);
                play->_chunks->removeObject(added);
                play->_lastChunk = last;
            }
            ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
        std::sort(times, times + 3);
        loads.push_back(times[1]);
        std::printf("  load %-10s %.3f ms\n", (*play->_chunkNames)[static_cast<size_t>(i)].c_str(), loads.back());
    }
    return loads;
}

void BM_PlaySceneFrame(benchmark::State& state) {
    for (auto _ : state) {
        PlayBench bench;
        if (!bench.ready() || !bench.startRun()) {
            state.SkipWithError("no headless GL view or no play scene");
            return;
        }
        double warmUpWorst = 0;
        for (int f = 0; f < kWarmUpFrames + kSecondWarmUpFrames; ++f) {
            if (f == kWarmUpFrames || bench.play()->_runOver) bench.startRun();
            bench.bot()->play(bench.view());
            const double c0 = threadCpuMs();
            bench.tick();
            warmUpWorst = std::max(warmUpWorst, threadCpuMs() - c0);
        }
        bench.startRun();
        std::vector<double> cpu, wall, streaming, other;
        int restarts = 0;
        while (static_cast<int>(cpu.size()) < kTimedFrames) {
            if (bench.play()->_runOver) {
                bench.startRun();
                ++restarts;
            }
            bench.bot()->play(bench.view());
            const ember::TMXTiledMap* newest = bench.play()->_lastChunk;
            const double c0 = threadCpuMs();
            const double w0 = wallMs();
            bench.tick();
            const double c = threadCpuMs() - c0;
            wall.push_back(wallMs() - w0);
            cpu.push_back(c);
            (bench.play()->_lastChunk != newest ? streaming : other).push_back(c);
        }
        std::printf("  %d frames, %zu with a chunk load, %d restarts, %d jumps, %d attacks\n", kTimedFrames,
                    streaming.size(), restarts, bench.bot()->getJumps(), bench.bot()->getAttacks());
        std::vector<size_t> order(cpu.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::partial_sort(order.begin(), order.begin() + 5, order.end(), [&](size_t a, size_t b) { return cpu[a] > cpu[b]; });
        std::printf("  slowest frames:");
        for (size_t i = 0; i < 5; ++i) std::printf(" #%zu %.2f ms", order[i], cpu[order[i]]);
        std::printf("\n");
        for (double limit : {1.0, 2.0, 4.0})
            std::printf("  frames over %.0f ms: %ld\n", limit,
                        static_cast<long>(std::count_if(cpu.begin(), cpu.end(), [&](double c) { return c > limit; })));
        const std::vector<double> loads = loadEachChunk(bench.play());
        state.counters["warm_up_worst"] = warmUpWorst;
        state.counters["frame_mean"] = mean(cpu);
        state.counters["frame_worst"] = worst(cpu);
        state.counters["frame_wall_worst"] = worst(wall);
        state.counters["stream_frame_mean"] = mean(streaming);
        state.counters["stream_frame_worst"] = worst(streaming);
        state.counters["other_worst"] = worst(other);
        state.counters["load_mean"] = mean(loads);
        state.counters["load_worst"] = worst(loads);
    }
}
BENCHMARK(BM_PlaySceneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
