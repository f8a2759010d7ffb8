/*
 * Runs two actions as one by mapping a single progress value onto whichever action it falls in.
 * create folds a list into nested pairs, and initWithTwoActions retains both actions of a pair
 * until the destructor releases them. startWithTarget has to run before update, since it computes
 * _split and resets _last, the index of the action that ran last (-1 for none). update then
 * starts, feeds and stops the actions, and stop ends the one that _last names.
 */
#include "ember/scene/Sequence.h"

#include <new>

#include "ember/core/Log.h"
#include "ember/scene/ExtraAction.h"

namespace ember {

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return createAutoreleased(new (std::nothrow) Sequence(), &Sequence::initWithTwoActions, first, second);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty() || !actions[0]) return nullptr;
    FiniteTimeAction* result = actions[0];
    size_t i = 1;
    if (i == actions.size() || !actions[i]) return createWithTwoActions(result, ExtraAction::create());
    for (; i < actions.size() && actions[i]; ++i) {
        // The pair built so far becomes the first action of the next pair, so three actions give a
        // pair whose first action is itself a pair.
        result = createWithTwoActions(result, actions[i]);
        if (!result) return nullptr;
    }
    return static_cast<Sequence*>(result);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Sequence::initWithTwoActions: refused, an action is missing");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence::~Sequence() {
    for (FiniteTimeAction*& action : _actions) {
        if (action) action->release();
        action = nullptr;
    }
}

Sequence* Sequence::reverse() const {
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (!first || !second) {
        log("Sequence::reverse: no reverse, an action of it has none");
        return nullptr;
    }
    return createWithTwoActions(second, first);
}

Sequence* Sequence::clone() const {
    FiniteTimeAction* first = _actions[0]->clone();
    FiniteTimeAction* second = _actions[1]->clone();
    if (!first || !second) return nullptr;
    return createWithTwoActions(first, second);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _split = _actions[0]->getDuration() / _duration;
    _last = -1;
}

void Sequence::stop() {
    // With _last at -1 neither action was started by update, so there is nothing to stop.
    if (_last != -1) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float newT;
    // With durations 1 and 3, _split is 0.25: t = 0.1 gives the first action 0.4, and t = 0.5
    // gives the second 0.25 / 0.75, about 0.33.
    if (t < _split) {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
        if (_last == 1) {
            // Going back past the split: the second action returns to its start first.
            updateInner(_actions[1], 0.0f);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // A split of 1 leaves the second action no share of the time; it goes straight to its end,
        // which also avoids a division by zero.
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
        if (_last == -1) {
            // The first action never ran: it is started, completed and stopped in this step.
            _actions[0]->startWithTarget(_target);
            updateInner(_actions[0], 1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            updateInner(_actions[0], 1.0f);
            _actions[0]->stop();
        }
    }

    // An instant action is applied once only.
    if (found == _last && _actions[found]->isDone()) return;
    if (found != _last) _actions[found]->startWithTarget(_target);
    updateInner(_actions[found], newT);
    _last = found;
}

}  // namespace ember
