#pragma once

#include "ember/loop/Director.h"

namespace ember {

// The director the host drives: a tick of the host's timer calls mainLoop, which draws one frame
// unless the animation is stopped. The only kind of director ever made.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    // Stores the interval; while the animation runs it is restarted, so the host learns the new
    // interval at once.
    void setAnimationInterval(float interval) override;
    // Nothing is drawn or updated per tick until the next start; the host keeps ticking.
    void stopAnimation() override;
    // The first frame after a start has a zero time step.
    void startAnimation() override;
    // A pending purge or restart; else the functions handed over to the main thread, then, unless
    // the animation is stopped, one frame and the drain of the autorelease pool.
    void mainLoop() override;

    bool isAnimationStopped() const { return _invalid; }

protected:
    bool _invalid = false;
};

}  // namespace ember
