#pragma once

#include <memory>
#include <typeinfo>

#include "ember/audio/FloatInterpolator.h"

namespace ember::audio {

// Moves one audio property of a target from a start to an end value as the caller drives t from 0 to
// 1, and can stop the target at the end. The target is kept alive by the modifier. The base class
// changes nothing; the faders (Faders.h) name the property.
class SEPropertyModifier {
public:
    SEPropertyModifier(std::shared_ptr<void> target, int interpolationType, float startVal, float endVal);
    virtual ~SEPropertyModifier() = default;

    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    virtual void setTargetProperty(float) {}
    virtual float getTargetProperty() { return 0.0f; }
    virtual void stopTarget() {}
    virtual const std::type_info& allowableType() const { return typeid(void); }

    const std::shared_ptr<void>& target() const { return _target; }

private:
    SEFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    std::shared_ptr<void> _target;
    bool _stopTargetWhenComplete = false;
};

}  // namespace ember::audio
