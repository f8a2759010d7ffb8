#pragma once

#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

// Moves the target by an offset. Moves stack: each update first takes in whatever else moved the
// target since the last one, so several moves, or a move and direct position changes, add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create(float duration, const Vec3& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    bool initWithDuration(float duration, const Vec3& delta);

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

}  // namespace ember
