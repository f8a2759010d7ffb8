/*
 * Moves a node's opacity linearly from its value at the start to an end value. Each start picks
 * that end anew: the opacity its reverse partner started from if that partner has run, else 255
 * for a fade-in and 0 for a fade-out. Reversing only links the two fades, so the original may
 * still start later, as long as it does so before the reversed one.
 */
#include "ember/scene/FadeTo.h"

#include <algorithm>
#include <new>

#include "ember/scene/Node.h"

namespace ember {

FadeTo::~FadeTo() {
    if (_reversePartner) _reversePartner->release();
    _reversePartner = nullptr;
}

// Retains before releasing, so setting the same partner again cannot destroy it.
void FadeTo::setReversePartner(FadeTo* partner) {
    if (partner) partner->retain();
    if (_reversePartner) _reversePartner->release();
    _reversePartner = partner;
}

void FadeTo::startFading(Node* target, uint8_t defaultTo) {
    ActionInterval::startWithTarget(target);
    // A partner that never ran has no opacity of its own to go back to.
    const bool partnerRan = _reversePartner && _reversePartner->_fromOpacityTaken;
    // If the partner faded in from opacity 100, this fade-out ends at 100; with an unstarted
    // partner it ends at 0.
    _toOpacity = partnerRan ? _reversePartner->_fromOpacity : defaultTo;
    if (target) {
        _fromOpacity = target->getOpacity();
        _fromOpacityTaken = true;
    }
}

void FadeTo::update(float t) {
    if (!_target) return;
    // Truncated; an easing that overshoots stays within the opacity range.
    const float opacity = _fromOpacity + (static_cast<float>(_toOpacity) - _fromOpacity) * t;
    // From 0 to 255, t = 1.1 gives 280.5, which uint8_t cannot hold, hence the clamp before the
    // cast.
    _target->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 255.0f)));
}

FadeIn* FadeIn::create(float duration) {
    return createAutoreleased(new (std::nothrow) FadeIn(), &FadeIn::initWithDuration, duration);
}

FadeIn* FadeIn::clone() const {
    return FadeIn::create(_duration);
}

FadeTo* FadeIn::reverse() const {
    FadeOut* reversed = FadeOut::create(_duration);
    if (reversed) reversed->setReversePartner(const_cast<FadeIn*>(this));
    return reversed;
}

void FadeIn::startWithTarget(Node* target) {
    startFading(target, 255);
}

FadeOut* FadeOut::create(float duration) {
    return createAutoreleased(new (std::nothrow) FadeOut(), &FadeOut::initWithDuration, duration);
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(_duration);
}

FadeTo* FadeOut::reverse() const {
    FadeIn* reversed = FadeIn::create(_duration);
    if (reversed) reversed->setReversePartner(const_cast<FadeOut*>(this));
    return reversed;
}

void FadeOut::startWithTarget(Node* target) {
    startFading(target, 0);
}

}  // namespace ember
