#pragma once

#include "ember/core/Vec3.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

// Turns the target by an angle, in degrees.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle);
    static RotateBy* create(float duration, float angleX, float angleY);
    // Turns about the three axes.
    static RotateBy* create(float duration, const Vec3& angles);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    bool initWithDuration(float duration, const Vec3& delta, bool is3D);

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

}  // namespace ember
