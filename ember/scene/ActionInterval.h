#pragma once

#include "ember/scene/FiniteTimeAction.h"

namespace ember {

// An action spread over its duration: the frame time steps become a progress from 0 to 1, which the
// step applies through update. The first step after a start only starts the clock (progress 0).
class ActionInterval : public FiniteTimeAction {
public:
    // The shortest duration: a duration of 0 becomes this, so that the progress is never 0 / 0.
    static constexpr float kMinimumDuration = 1.1920929e-7f;

    float getElapsed() const { return _elapsed; }

    // A duration of 0 becomes kMinimumDuration. Always true.
    bool initWithDuration(float duration);

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override { return _elapsed >= _duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace ember
