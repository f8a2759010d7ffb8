#pragma once

#include "ember/scene/FiniteTimeAction.h"

namespace ember {

// An empty action of duration 0: the partner of the only action of a one-action sequence.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;

protected:
    ExtraAction() = default;
};

}  // namespace ember
