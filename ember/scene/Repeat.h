#pragma once

#include <cstdint>

#include "ember/scene/ActionInterval.h"

namespace ember {

// An action a given number of times. Each pass ends with the inner action's end state and stop, also
// when one step completes several passes. An instant inner action is applied one time fewer than
// the count.
class Repeat : public ActionInterval {
public:
    // Null when the inner action is null.
    static Repeat* create(FiniteTimeAction* inner, unsigned int times);

    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* inner, unsigned int times);

    // Null when the inner action has no reverse.
    Repeat* reverse() const override;
    Repeat* clone() const override;
    bool isDone() const override { return _total == _times; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // The passes to run (for an instant inner action, one less than the count given).
    unsigned int getTimes() const { return _times; }

protected:
    Repeat() = default;

    uint32_t _times = 0;
    uint32_t _total = 0;
    float _nextSplit = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

}  // namespace ember
