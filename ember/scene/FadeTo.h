#pragma once

#include <cstdint>

#include "ember/scene/ActionInterval.h"

namespace ember {

// Changes the target's opacity from what it is when the action starts to an end opacity. Only its
// two kinds, FadeIn and FadeOut, are made.
class FadeTo : public ActionInterval {
public:
    ~FadeTo() override;

    FadeTo* clone() const override { return nullptr; }
    FadeTo* reverse() const override { return nullptr; }
    void update(float t) override;

    uint8_t getToOpacity() const { return _toOpacity; }
    uint8_t getFromOpacity() const { return _fromOpacity; }
    // The fade that this one reverses: this one fades back to the opacity that one started from, or,
    // while that one has never started, to its own end (255 in, 0 out). Retained, so that it is
    // still there when this one starts.
    void setReversePartner(FadeTo* partner);
    FadeTo* getReversePartner() const { return _reversePartner; }

protected:
    explicit FadeTo(uint8_t toOpacity) : _toOpacity(toOpacity) {}

    // The interval start, then the opacities: to the partner's start when there is a partner that
    // has started, else to `defaultTo`; from the target's opacity.
    void startFading(Node* target, uint8_t defaultTo);

    uint8_t _toOpacity;
    uint8_t _fromOpacity = 0;
    // Whether a start has taken _fromOpacity from a target.
    bool _fromOpacityTaken = false;
    FadeTo* _reversePartner = nullptr;
};

// Fades the target in, to opacity 255.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    FadeIn* clone() const override;
    // A fade-out back to the opacity this one starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() : FadeTo(255) {}
};

// Fades the target out, to opacity 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    FadeOut* clone() const override;
    // A fade-in back to the opacity this one starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() : FadeTo(0) {}
};

}  // namespace ember
