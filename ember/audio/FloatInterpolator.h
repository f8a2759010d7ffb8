#pragma once

namespace ember::audio {

// A value moving from start to end as t goes from 0 to 1, along one of three curves.
class SEFloatInterpolator {
public:
    enum Type { kLinear = 0, kSmooth = 1, kExponential = 2 };

    SEFloatInterpolator(int type, float startVal, float endVal);

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

    // end for t >= 1 (or not a number); an unknown type gives 0.
    float interpolate(float t) const;

private:
    float _start;
    float _end;
    int _interpolationType;
};

}  // namespace ember::audio
