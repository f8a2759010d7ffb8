/*
 * Delivers simulated accelerometer readings from a repeating timer. All managers read one shared
 * device value, while interval, handler and timer belong to each.
 */
#include "ember/platform/host/MotionManager.h"

#include <cmath>

namespace ember::host {

namespace {

constexpr double kShortestInterval = 0.01;

AccelerometerData& device() {
    static AccelerometerData reading{0.0, 0.0, -1.0, 0.0};
    return reading;
}

}  // namespace

MotionManager::~MotionManager() {
    stopAccelerometerUpdates();
}

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    // NaN and infinity leave the old interval in place.
    if (!std::isfinite(seconds)) return;
    _interval = seconds < kShortestInterval ? kShortestInterval : seconds;
    // Only a running stream is re-armed; setting the interval does not start one.
    if (_timer) arm();
}

void MotionManager::startAccelerometerUpdates(AccelerometerHandler handler) {
    _handler = std::move(handler);
    arm();
}

void MotionManager::stopAccelerometerUpdates() {
    // The timer's callback holds a bare this, so it must be gone before the manager is.
    if (_timer) RunLoop::main().cancelTimer(_timer);
    _timer = 0;
    _handler = nullptr;
}

void MotionManager::arm() {
    if (_timer) RunLoop::main().cancelTimer(_timer);
    _timer = RunLoop::main().addTimer(_interval, true, [this] {
        // A copy: the handler may stop the updates.
        const AccelerometerHandler handler = _handler;
        if (handler) handler(readDevice());
    });
}

void MotionManager::setDeviceAcceleration(double x, double y, double z) {
    device().x = x;
    device().y = y;
    device().z = z;
}

AccelerometerData MotionManager::readDevice() {
    AccelerometerData reading = device();
    // Stamped at reading time; the stored value carries no time of its own.
    reading.timestamp = RunLoop::main().now();
    return reading;
}

}  // namespace ember::host
