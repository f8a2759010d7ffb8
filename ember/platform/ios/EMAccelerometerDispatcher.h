#pragma once

#include <memory>

#include "ember/core/Acceleration.h"

namespace ember {

namespace host {
class MotionManager;
}

// Turns the device's accelerometer readings into acceleration events for the director's event
// dispatcher, in the axes of the interface's orientation (x points to the right of the screen as the
// user sees it). Readings come every 0.02 s while it is on. Main thread only.
class EMAccelerometerDispatcher {
public:
    // Made on first use.
    static EMAccelerometerDispatcher* sharedAccelerometerDispatcher();
    // Lets the shared dispatcher go (its readings stop).
    static void destroy();

    ~EMAccelerometerDispatcher();
    EMAccelerometerDispatcher(const EMAccelerometerDispatcher&) = delete;
    EMAccelerometerDispatcher& operator=(const EMAccelerometerDispatcher&) = delete;

    // On: readings start (replacing a running stream); off: they stop.
    void setAccelerometerEnabled(bool enabled);
    void setAccelerometerInterval(float seconds);
    // One reading (x, y, z in g along the device's axes): remapped by the interface orientation (an
    // orientation it does not know is taken as portrait, with a log line) and dispatched at once.
    void accelerometer(double x, double y, double z, double timestamp);

    const Acceleration& getAcceleration() const { return _acceleration; }
    bool isEnabled() const;

private:
    EMAccelerometerDispatcher();

    Acceleration _acceleration;
    std::unique_ptr<host::MotionManager> _motionManager;
};

}  // namespace ember
