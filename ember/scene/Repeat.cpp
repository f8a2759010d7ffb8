#include "ember/scene/Repeat.h"

#include <cmath>
#include <new>

#include "ember/core/Log.h"
#include "ember/scene/ActionInstant.h"

namespace ember {

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned int times) {
    return createAutoreleased(new (std::nothrow) Repeat(), &Repeat::initWithAction, inner, times);
}

bool Repeat::initWithAction(FiniteTimeAction* inner, unsigned int times) {
    if (!inner) {
        log("Repeat::initWithAction: refused, the action is missing");
        return false;
    }
    initWithDuration(inner->getDuration() * static_cast<float>(times));
    _times = times;
    inner->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = inner;
    _actionInstant = dynamic_cast<ActionInstant*>(inner) != nullptr;
    // The first application of an instant action happens with the start of the pass it ends. A count
    // of 0 stays 0 instead of wrapping to the largest count.
    if (_actionInstant && _times > 0) _times -= 1;
    _total = 0;
    return true;
}

Repeat::~Repeat() {
    if (_innerAction) _innerAction->release();
    _innerAction = nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* reversed = _innerAction->reverse();
    if (!reversed) {
        log("Repeat::reverse: no reverse, its action has none");
        return nullptr;
    }
    return Repeat::create(reversed, _times);
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* copy = _innerAction->clone();
    return copy ? Repeat::create(copy, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    _nextSplit = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const float pass = _innerAction->getDuration() / _duration;
    if (t >= _nextSplit) {
        while (t > _nextSplit && _total < _times) {
            updateInner(_innerAction, 1.0f);
            _total++;
            _innerAction->stop();
            _innerAction->startWithTarget(_target);
            _nextSplit = pass * static_cast<float>(_total + 1);
        }
        // Rounding can leave the last pass a hair short of the end.
        if (t >= 1.0f && _total < _times) _total++;
        if (!_actionInstant) {
            if (_total == _times) {
                updateInner(_innerAction, 1.0f);
                _innerAction->stop();
            } else {
                // The progress within the pass that has begun, not its share of the whole.
                const float passStart = _nextSplit - pass;
                updateInner(_innerAction, pass > 0.0f ? (t - passStart) / pass : 1.0f);
            }
        }
    } else {
        updateInner(_innerAction, std::fmod(t * static_cast<float>(_times), 1.0f));
    }
}

}  // namespace ember
