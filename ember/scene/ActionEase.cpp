/*
 * Wraps an interval action and bends its progress: update receives t, passes it through a curve
 * and hands the result to the inner action's update. The wrapper retains the inner action and
 * forwards start and stop to it, so that it is bound to the same target while progress arrives.
 * The inner action must be set by initWithAction before anything else is called, because the other
 * methods use it without a null test. Clones and reverses wrap a clone or reverse of the inner
 * action in a new easing.
 */
#include "ember/scene/ActionEase.h"

#include <cmath>
#include <new>

#include "ember/core/Log.h"

namespace ember {

namespace easing {

namespace {

// The two differ by exactly one, which makes backIn(1) = 2.70158 - 1.70158 = 1, so the curve ends
// where the inner action does.
constexpr float kOvershoot = 1.70158f;
constexpr float kOvershootPlusOne = 2.70158f;

}  // namespace

float easeIn(float t, float rate) {
    return std::pow(t, rate);
}

// Goes below zero early on: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. The inner
// action's update must therefore cope with progress outside 0 to 1.
float backIn(float t) {
    return t * t * (kOvershootPlusOne * t - kOvershoot);
}

// This is backIn turned half round, 1 - backIn(1 - t): t = 0.5 gives about 1.088, and t = 1 gives
// u = 0 and so exactly 1.
float backOut(float t) {
    const float u = t - 1.0f;
    return u * u * (kOvershootPlusOne * u + kOvershoot) + 1.0f;
}

}  // namespace easing

namespace {

// The inner action reversed, or null with a log line.
ActionInterval* reversedInner(const ActionInterval* inner, const char* easing) {
    ActionInterval* reversed = inner->reverse();
    if (!reversed) log("%s: no reverse, its action has none", easing);
    return reversed;
}

}  // namespace

// ---- ActionEase ----

bool ActionEase::initWithAction(ActionInterval* inner) {
    if (!inner) {
        log("ActionEase::initWithAction: refused, the action is missing");
        return false;
    }
    initWithDuration(inner->getDuration());
    // Retained before the old one is released, so that passing the action already held cannot free
    // it.
    inner->retain();
    if (_inner) _inner->release();
    _inner = inner;
    return true;
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
    _inner = nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    _inner->update(t);
}

bool EaseRateAction::initWithAction(ActionInterval* inner, float rate) {
    if (!ActionEase::initWithAction(inner)) return false;
    _rate = rate;
    return true;
}

// ---- EaseIn ----

EaseIn* EaseIn::create(ActionInterval* inner, float rate) {
    return createAutoreleased(new (std::nothrow) EaseIn(), &EaseIn::initWithAction, inner, rate);
}

EaseIn* EaseIn::clone() const {
    ActionInterval* copy = _inner->clone();
    return copy ? EaseIn::create(copy, _rate) : nullptr;
}

EaseIn* EaseIn::reverse() const {
    ActionInterval* reversed = reversedInner(_inner, "EaseIn");
    // The inverse rate undoes the power: with rate 2, progress 0.5 becomes 0.25, and the reverse
    // with rate 0.5 turns 0.25 back into 0.5. The rate must not be zero here.
    return reversed ? EaseIn::create(reversed, 1.0f / _rate) : nullptr;
}

void EaseIn::update(float t) {
    _inner->update(easing::easeIn(t, _rate));
}

// ---- EaseBackIn, EaseBackOut ----

EaseBackIn* EaseBackIn::create(ActionInterval* inner) {
    auto init = [](EaseBackIn* ease, ActionInterval* action) { return ease->initWithAction(action); };
    return createAutoreleased(new (std::nothrow) EaseBackIn(), init, inner);
}

EaseBackIn* EaseBackIn::clone() const {
    ActionInterval* copy = _inner->clone();
    return copy ? EaseBackIn::create(copy) : nullptr;
}

ActionEase* EaseBackIn::reverse() const {
    ActionInterval* reversed = reversedInner(_inner, "EaseBackIn");
    // Since backOut(t) is 1 - backIn(1 - t), a back-out over the reversed action retraces this
    // easing's path from end to start.
    return reversed ? EaseBackOut::create(reversed) : nullptr;
}

void EaseBackIn::update(float t) {
    _inner->update(easing::backIn(t));
}

EaseBackOut* EaseBackOut::create(ActionInterval* inner) {
    auto init = [](EaseBackOut* ease, ActionInterval* action) { return ease->initWithAction(action); };
    return createAutoreleased(new (std::nothrow) EaseBackOut(), init, inner);
}

EaseBackOut* EaseBackOut::clone() const {
    ActionInterval* copy = _inner->clone();
    return copy ? EaseBackOut::create(copy) : nullptr;
}

ActionEase* EaseBackOut::reverse() const {
    ActionInterval* reversed = reversedInner(_inner, "EaseBackOut");
    return reversed ? EaseBackIn::create(reversed) : nullptr;
}

void EaseBackOut::update(float t) {
    _inner->update(easing::backOut(t));
}

}  // namespace ember
