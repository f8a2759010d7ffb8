/*
 * Computes a value between two ends from a progress t and a selected curve, without keeping any
 * state between calls. Values of t below 0 are not clamped, so the linear curve then runs past the
 * start.
 */
#include "ember/audio/FloatInterpolator.h"

#include <cmath>

namespace ember::audio {

SEFloatInterpolator::SEFloatInterpolator(int type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type) {}

float SEFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f || std::isnan(t)) return _end;
    const float s = _start;
    const float e = _end;
    switch (_interpolationType) {
        case kLinear:
            return s + (e - s) * t;
        case kSmooth: {
            const double td = t;
            // Eases in and out: from 0 to 1, t = 0.25 gives 0.0625 * 2.5 = 0.15625, and t = 0.5
            // gives 0.5.
            return static_cast<float>(s + (static_cast<double>(e) - s) * td * td * (3.0 - 2.0 * td));
        }
        case kExponential:
            if (e > s) {
                // At t = 0 the formula gives 2^-10 - 0.001, slightly below zero, so the start is
                // returned directly.
                if (t == 0.0f) return s;
                return s + (e - s) * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
            }
            // A falling value drops fast first: from 1 to 0, t = 0.5 already gives 0.03125.
            return s + (e - s) * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

}  // namespace ember::audio
