#pragma once

#include <memory>
#include <vector>

#include "ember/platform/host/Display.h"

namespace ember::host {

class ManualClock;

// A screen without a window: each GL context is a surfaceless EGL context of its own, frames are
// shown to nobody, and the refresh is virtual: while a run goes on, the main run loop's clock is one
// that moves exactly 1/60 s per refresh and never sleeps, so runs are the same every time. Input comes
// only from the run's script (and from tests).
class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(float width, float height, float scale);
    ~HeadlessDisplay() override;

    bool isHeadless() const override { return true; }
    void* createContext(void* share) override;
    void destroyContext(void* context) override;
    bool makeCurrent(void* context) override;
    bool present(unsigned framebuffer, int width, int height) override;

    // Puts the virtual clock on the main run loop, and the steady clock back.
    void start() override;
    void stop() override;
    void waitForRefresh() override;
    void pollEvents(std::vector<DisplayEvent>* events) override;

    // The virtual clock (it moves only while a run goes on).
    ManualClock& getClock() const { return *_clock; }

private:
    std::shared_ptr<ManualClock> _clock;
    bool _started = false;
};

}  // namespace ember::host
