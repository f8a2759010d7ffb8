#pragma once

#include "ember/scene/ActionInterval.h"

namespace ember {

// An interval action again and again until stopped; the time a pass overshoots its end carries into
// the next pass. Never done. Stopping it leaves the inner action as it is.
class RepeatForever : public ActionInterval {
public:
    // Null when the inner action is null.
    static RepeatForever* create(ActionInterval* inner);

    ~RepeatForever() override;

    bool initWithAction(ActionInterval* inner);

    // Null when the inner action has no reverse.
    RepeatForever* reverse() const override;
    RepeatForever* clone() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

    ActionInterval* getInnerAction() const { return _innerAction; }

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

}  // namespace ember
