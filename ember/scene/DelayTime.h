/*
 * An interval action with no state of its own, so clone and reverse need nothing but the duration.
 */
#pragma once

#include "ember/scene/ActionInterval.h"

namespace ember {

// Waits for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

}  // namespace ember
