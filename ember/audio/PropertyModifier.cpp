/*
 * Turns a progress t into a property value and hands it to the subclass through virtual calls.
 */
#include "ember/audio/PropertyModifier.h"

namespace ember::audio {

SEPropertyModifier::SEPropertyModifier(std::shared_ptr<void> target, int interpolationType, float startVal,
                                       float endVal)
    : _interpolator(interpolationType, startVal, endVal),
      _startValue(startVal),
      _endValue(endVal),
      _target(std::move(target)) {}

void SEPropertyModifier::modify(float t) {
    // NaN fails this comparison and so counts as complete. The end value is set before the stop,
    // and further calls at or past 1 repeat both.
    if (t < 1.0f) {
        setTargetProperty(_interpolator.interpolate(t));
    } else {
        setTargetProperty(_endValue);
        if (_stopTargetWhenComplete) stopTarget();
    }
}

void SEPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator.setStart(value);
}

void SEPropertyModifier::setEndValue(float value) {
    // Kept twice: the interpolator uses its copy below t = 1, and modify() uses this one at
    // completion, so both must change together.
    _endValue = value;
    _interpolator.setEnd(value);
}

}  // namespace ember::audio
