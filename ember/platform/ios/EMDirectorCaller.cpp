/*
 * Drives the director from a display link: each firing calls doCaller, which makes the view's GL
 * context current and runs one pass of the main loop. A single shared caller holds at most one
 * link, and starting or changing the interval drops the old link before making the new one. Both
 * doCaller and destroy allow for the caller being deleted during its own tick.
 */
#include "ember/platform/ios/EMDirectorCaller.h"

#include <cmath>
#include <new>

#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/GLContext.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/GLViewImpl.h"

namespace ember {

namespace {

EMDirectorCaller* sharedCaller = nullptr;
constexpr double kRefreshRate = 60.0;

}  // namespace

EMDirectorCaller* EMDirectorCaller::sharedDirectorCaller() {
    if (!sharedCaller) sharedCaller = new (std::nothrow) EMDirectorCaller();
    return sharedCaller;
}

void EMDirectorCaller::destroy() {
    if (!sharedCaller) return;
    EMDirectorCaller* caller = sharedCaller;
    // The global is cleared before the teardown, so nothing can fetch the caller that is about to
    // be deleted.
    sharedCaller = nullptr;
    caller->stopMainLoop();
    delete caller;
}

EMDirectorCaller::~EMDirectorCaller() {
    if (sharedCaller == this) sharedCaller = nullptr;
}

void EMDirectorCaller::startMainLoop() {
    stopMainLoop();
    makeDisplayLink();
}

void EMDirectorCaller::stopMainLoop() {
    // Invalidated before it is released, so that the link is told to stop before its owner lets go
    // of it.
    if (_displayLink) _displayLink->invalidate();
    _displayLink.reset();
}

void EMDirectorCaller::setAnimationInterval(double seconds) {
    // Written as a negation so that NaN, for which every comparison is false, is refused as well.
    if (!(seconds > 0)) {
        log("EMDirectorCaller::setAnimationInterval: %g s is no interval; it stays %d refreshes", seconds,
            _interval);
        return;
    }
    stopMainLoop();
    const double refreshes = seconds * kRefreshRate;
    // Example: 0.025 s is 1.5 refreshes and becomes 1; 0.004 s is 0.24 and is raised to 1. The
    // upper bound keeps the cast within int's range.
    _interval = refreshes < 1 ? 1 : refreshes > 1e6 ? 1000000 : static_cast<int>(refreshes);
    makeDisplayLink();
}

void EMDirectorCaller::makeDisplayLink() {
    _displayLink = std::make_unique<host::DisplayLink>([this] { doCaller(); });
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop();
}

void EMDirectorCaller::doCaller() {
    Director* director = Director::getInstance();
    if (!director) return;
    // The context must be current before the director issues GL calls. A view of another kind
    // gives null from the cast and the main loop runs with the context as it is.
    if (auto* view = dynamic_cast<GLViewImpl*>(director->getOpenGLView())) {
        if (EMEAGLView* native = view->getEAGLView()) host::GLContext::setCurrentContext(native->getContext());
    }
    // The director may end here, destroying this driver with it: nothing touches it afterwards.
    director->mainLoop();
}

}  // namespace ember
