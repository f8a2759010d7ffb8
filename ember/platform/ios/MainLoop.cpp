#include "ember/platform/ios/MainLoop.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "ember/core/Director.h"
#include "ember/core/GLView.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

namespace {

// The virtual clock starts well away from zero, like a machine that has been up for a while.
constexpr double kVirtualStart = 1000.0;

double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MainLoop::MainLoop(Timing timing) : _timing(timing) {
    EngineBindings::install();
    if (_timing == Timing::VIRTUAL) {
        _virtualClock = std::make_shared<host::ManualClock>(kVirtualStart);
        host::RunLoop::main().setClock(_virtualClock);
    }
    Director::setAnimationIntervalHandler([this](float seconds) { setAnimationInterval(seconds); });
    _nextRefreshTime = steadyNow();
}

MainLoop::~MainLoop() {
    Director::setAnimationIntervalHandler(nullptr);
    if (_virtualClock) host::RunLoop::main().setClock(nullptr);
}

void MainLoop::setAnimationInterval(double seconds) {
    _animationInterval = seconds;
    const long refreshes = std::lround(seconds / kRefreshInterval);
    _frameInterval = refreshes < 1 ? 1 : static_cast<int>(refreshes);
}

bool MainLoop::refresh() {
    if (_stopped) return false;

    if (_virtualClock) {
        _virtualClock->advance(kRefreshInterval);
    } else {
        // Real refreshes keep their own pace; a late one is not made up for.
        const double now = steadyNow();
        if (_nextRefreshTime > now)
            std::this_thread::sleep_for(std::chrono::duration<double>(_nextRefreshTime - now));
        _nextRefreshTime = std::fmax(_nextRefreshTime + kRefreshInterval, steadyNow() - kRefreshInterval);
    }
    ++_refreshes;

    if (++_refreshesSinceTick >= _frameInterval) {
        _refreshesSinceTick = 0;
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        if (view && view->shouldClose()) director->end();
        // A purge destroys the director inside its own tick: nothing may touch it afterwards.
        const bool purging = director->isPurgeDirectorInNextLoop();
        ++_ticks;
        director->mainLoop();
        if (purging) _stopped = true;
    }

    host::RunLoop::main().drain();
    return !_stopped;
}

uint64_t MainLoop::run(uint64_t maxTicks) {
    const uint64_t start = _ticks;
    while (!_stopped && (maxTicks == 0 || _ticks - start < maxTicks)) refresh();
    return _ticks - start;
}

}  // namespace ember
