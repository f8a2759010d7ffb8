/*
 * Scales a node on three axes from its scale at the start to fixed end values. startWithTarget
 * reads the current scale and derives the deltas, and update interpolates linearly from them, so
 * it depends on that call. A clone copies just the duration and the end values and takes its own
 * start when it is run.
 */
#include "ember/scene/ScaleTo.h"

#include <new>

#include "ember/scene/Node.h"

namespace ember {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return createAutoreleased(new (std::nothrow) ScaleTo(), &ScaleTo::initWithDuration, duration, scale,
                              scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createAutoreleased(new (std::nothrow) ScaleTo(), &ScaleTo::initWithDuration, duration, scaleX,
                              scaleY, 1.0f);
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::clone() const {
    return createAutoreleased(new (std::nothrow) ScaleTo(), &ScaleTo::initWithDuration, _duration, _endScaleX,
                              _endScaleY, _endScaleZ);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // From scale 2 to 0.5 the delta is -1.5, so update sets 1.25 at t = 0.5 and 0.5 at t = 1.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

}  // namespace ember
