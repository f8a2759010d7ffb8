#pragma once

#include "ember/core/Vec2.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

// A cubic Bezier curve from the start (0, 0) through two control points to the end, in offsets from
// where the target starts.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

// Moves the target along a cubic Bezier curve. Stacks like MoveBy.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);

    BezierBy* clone() const override;
    // The same curve run backwards from its end.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    const BezierConfig& getConfig() const { return _config; }

protected:
    BezierBy() = default;

    bool initWithDuration(float duration, const BezierConfig& config);

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

}  // namespace ember
