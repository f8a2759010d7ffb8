#include "ember/platform/host/HeadlessDisplay.h"

#include <GLES3/gl3.h>

#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"

namespace ember::host {

namespace {

// The virtual clock starts well away from zero, like a machine that has been up for a while.
constexpr double kVirtualStart = 1000.0;

}  // namespace

HeadlessDisplay::HeadlessDisplay(float width, float height, float scale)
    : Display(width, height, scale), _clock(std::make_shared<ManualClock>(kVirtualStart)) {}

HeadlessDisplay::~HeadlessDisplay() {
    if (_started) stop();
}

void* HeadlessDisplay::createContext(void* share) {
    // The context draws into frame buffers of its own: its surface is never read.
    std::unique_ptr<HeadlessGLContext> context =
        HeadlessGLContext::create(1, 1, static_cast<const HeadlessGLContext*>(share));
    return context.release();
}

void HeadlessDisplay::destroyContext(void* context) {
    delete static_cast<HeadlessGLContext*>(context);
}

bool HeadlessDisplay::makeCurrent(void* context) {
    if (!context) {
        HeadlessGLContext::clearCurrent();
        return true;
    }
    return static_cast<HeadlessGLContext*>(context)->makeCurrent();
}

bool HeadlessDisplay::present(unsigned framebuffer, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    presented(width, height);
    glFlush();
    return true;
}

void HeadlessDisplay::start() {
    _started = true;
    RunLoop::main().setClock(_clock);
}

void HeadlessDisplay::stop() {
    _started = false;
    RunLoop::main().setClock(nullptr);
}

void HeadlessDisplay::waitForRefresh() {
    if (_started) _clock->advance(kRefreshInterval);
}

void HeadlessDisplay::pollEvents(std::vector<DisplayEvent>* /*events*/) {}

}  // namespace ember::host
