#pragma once

#include "ember/core/Vec2.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

// Moves the target by an offset in a number of parabolic hops of a height. Stacks like MoveBy.
class JumpBy : public ActionInterval {
public:
    // A negative number of jumps leaves the offset, height and jumps at 0: the target stays put.
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

}  // namespace ember
