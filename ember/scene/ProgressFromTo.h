#pragma once

#include "ember/scene/ActionInterval.h"

namespace ember {

// Moves a progress timer's percentage from one value to another over the duration.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);

    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    // From the end percentage back to the start one.
    ProgressFromTo* reverse() const override;
    // A target that is not a progress timer is refused with a log line: the action then changes
    // nothing.
    void startWithTarget(Node* target) override;
    void update(float t) override;

    float getFromPercentage() const { return _from; }
    float getToPercentage() const { return _to; }

protected:
    ProgressFromTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

}  // namespace ember
