#pragma once

#include <functional>

#include "ember/platform/host/RunLoop.h"

namespace ember::host {

// One accelerometer reading: x, y and z in g along the device's axes, and when it was taken (seconds
// of the main run loop's clock).
struct AccelerometerData {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// The device's motion sensors: while updates run, the accelerometer is read every update interval
// (a timer of the main run loop, so readings arrive on the main thread between frames). The sensor
// itself reads what the host last set (a headless run's script); it starts as a device lying flat on
// its back, (0, 0, -1). Main thread only.
class MotionManager {
public:
    using AccelerometerHandler = std::function<void(const AccelerometerData&)>;

    MotionManager() = default;
    // Stops the updates.
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    // Seconds between readings (0.01 s at least); a running stream takes the new interval at once.
    void setAccelerometerUpdateInterval(double seconds);
    double getAccelerometerUpdateInterval() const { return _interval; }
    // Replaces a running stream.
    void startAccelerometerUpdates(AccelerometerHandler handler);
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return _timer != 0; }

    // What the sensor reads from now on.
    static void setDeviceAcceleration(double x, double y, double z);
    static AccelerometerData readDevice();

private:
    void arm();

    double _interval = 0.1;
    AccelerometerHandler _handler;
    RunLoop::TimerId _timer = 0;
};

}  // namespace ember::host
