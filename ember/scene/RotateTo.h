#pragma once

#include "ember/core/Vec3.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

// Turns the target to an angle, in degrees, the shorter way round.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle);

    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    bool initWithDuration(float duration, const Vec3& destination, bool is3D);

    bool _is3D = false;
    Vec3 _destinationAngle;
    Vec3 _startAngle;
    Vec3 _difference;
};

}  // namespace ember
