#pragma once

#include "ember/scene/ActionInterval.h"

namespace ember {

// The easing curves: progress in, remapped progress out.
namespace easing {

// t to the power of the rate.
float easeIn(float t, float rate);
// Moves slightly backwards first (down to about -0.1 near t = 0.42), then to 1.
float backIn(float t);
// Passes 1 (up to about 1.1 near t = 0.58) and comes back to it.
float backOut(float t);

}  // namespace easing

// Wraps an interval action and remaps the progress it receives: the same duration with another
// speed profile.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // Refused (false) without an inner action.
    bool initWithAction(ActionInterval* inner);

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    virtual ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;
};

// An easing with a rate.
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    EaseRateAction() = default;

    bool initWithAction(ActionInterval* inner, float rate);

    float _rate = 0.0f;
};

// Starts slowly: the progress to the power of the rate.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* inner, float rate);

    EaseIn* clone() const override;
    // The inner action reversed, with the inverse rate; null when the inner action has no reverse.
    EaseIn* reverse() const override;
    void update(float t) override;

protected:
    EaseIn() = default;
};

// Moves slightly backwards before going to the end.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* inner);

    EaseBackIn* clone() const override;
    // Back-out over the inner action reversed; null when the inner action has no reverse.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackIn() = default;
};

// Overshoots the end and comes back to it.
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* inner);

    EaseBackOut* clone() const override;
    // Back-in over the inner action reversed; null when the inner action has no reverse.
    ActionEase* reverse() const override;
    void update(float t) override;

protected:
    EaseBackOut() = default;
};

}  // namespace ember
