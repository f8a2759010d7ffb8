#pragma once

#include "ember/core/Ref.h"

namespace ember {

// One accelerometer sample: x, y and z in units of g as the platform reports them, and the time of
// the sample in seconds.
class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(double ax, double ay, double az, double time) : x(ax), y(ay), z(az), timestamp(time) {}
    // Copies carry the sample only; each copy is an object of its own with its own reference count.
    Acceleration(const Acceleration& other)
        : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

}  // namespace ember
