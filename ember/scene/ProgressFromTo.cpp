/*
 * Interpolates a percentage linearly between two stored ends and writes it to the target, whose
 * type is checked once at the start so that each update can cast without checking.
 */
#include "ember/scene/ProgressFromTo.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/scene/ProgressTimer.h"

namespace ember {

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createAutoreleased(
        new (std::nothrow) ProgressFromTo(),
        static_cast<bool (ProgressFromTo::*)(float, float, float)>(&ProgressFromTo::initWithDuration),
        duration, fromPercentage, toPercentage);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    ActionInterval::initWithDuration(duration);
    _to = toPercentage;
    _from = fromPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const {
    return ProgressFromTo::create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    return ProgressFromTo::create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target && !dynamic_cast<ProgressTimer*>(target)) {
        log("ProgressFromTo::startWithTarget: refused %s, which is not a progress timer",
            target->getDescription().c_str());
        // Clearing the pointer makes update return before its unchecked cast.
        _target = nullptr;
    }
}

void ProgressFromTo::update(float t) {
    if (!_target) return;
    // From 20 to 80, a t of 0.25 gives 20 + 60 * 0.25 = 35; a t outside 0 to 1 would go past the
    // ends.
    static_cast<ProgressTimer*>(_target)->setPercentage(_from + (_to - _from) * t);
}

}  // namespace ember
