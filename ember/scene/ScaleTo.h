#pragma once

#include "ember/scene/ActionInterval.h"

namespace ember {

// Scales the target to a scale.
class ScaleTo : public ActionInterval {
public:
    // The same scale on all three axes.
    static ScaleTo* create(float duration, float scale);
    // Z scale 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);

    ScaleTo* clone() const override;
    // None.
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _endScaleX = 1.0f;
    float _endScaleY = 1.0f;
    float _endScaleZ = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

}  // namespace ember
