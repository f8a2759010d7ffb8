/*
 * Receives accelerometer readings from the host's motion manager, turns their x and y into the
 * axes of the current interface orientation and sends each one out as an event. One shared
 * dispatcher is created on demand and owns its motion manager; enabling it starts the stream,
 * whose callback feeds accelerometer. The last remapped reading stays in _acceleration for callers
 * that poll instead of listening.
 */
#include "ember/platform/ios/EMAccelerometerDispatcher.h"

#include <new>

#include "ember/core/EventAcceleration.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/Application.h"
#include "ember/platform/host/MotionManager.h"
#include "ember/scene/EventDispatcher.h"

namespace ember {

namespace {

EMAccelerometerDispatcher* sharedDispatcher = nullptr;
constexpr double kUpdateInterval = 0.02;

}  // namespace

EMAccelerometerDispatcher* EMAccelerometerDispatcher::sharedAccelerometerDispatcher() {
    if (!sharedDispatcher) sharedDispatcher = new (std::nothrow) EMAccelerometerDispatcher();
    return sharedDispatcher;
}

void EMAccelerometerDispatcher::destroy() {
    // The destructor clears sharedDispatcher, so the next request makes a fresh one, and a second
    // destroy deletes null, which does nothing.
    delete sharedDispatcher;
}

EMAccelerometerDispatcher::EMAccelerometerDispatcher() : _motionManager(std::make_unique<host::MotionManager>()) {
    _motionManager->setAccelerometerUpdateInterval(kUpdateInterval);
}

EMAccelerometerDispatcher::~EMAccelerometerDispatcher() {
    if (sharedDispatcher == this) sharedDispatcher = nullptr;
}

void EMAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    if (enabled) {
        // The callback holds a bare this. It is given to the motion manager that this object owns,
        // so a running stream depends on the dispatcher staying alive.
        _motionManager->startAccelerometerUpdates([this](const host::AccelerometerData& data) {
            accelerometer(data.x, data.y, data.z, data.timestamp);
        });
    } else {
        _motionManager->stopAccelerometerUpdates();
    }
}

void EMAccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    _motionManager->setAccelerometerUpdateInterval(seconds);
}

bool EMAccelerometerDispatcher::isEnabled() const {
    return _motionManager->isAccelerometerActive();
}

void EMAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    _acceleration.x = x;
    _acceleration.y = y;
    _acceleration.z = z;
    _acceleration.timestamp = timestamp;
    const double x0 = x, y0 = y;
    // The orientation is asked for at every reading, so a rotation takes effect with the next one.
    // Example for LANDSCAPE_RIGHT: (0.1, -1, 0) becomes (1, 0.1, 0); z is the same in all
    // orientations.
    switch (host::Application::shared().getStatusBarOrientation()) {
        case host::Application::PORTRAIT:
            break;
        case host::Application::PORTRAIT_UPSIDE_DOWN:
            _acceleration.x = -y0;
            _acceleration.y = -x0;
            break;
        case host::Application::LANDSCAPE_RIGHT:
            _acceleration.x = -y0;
            _acceleration.y = x0;
            break;
        case host::Application::LANDSCAPE_LEFT:
            _acceleration.x = y0;
            _acceleration.y = -x0;
            break;
        default:
            log("EMAccelerometerDispatcher::accelerometer: unknow orientation; the reading is taken upright");
            break;
    }
    // The event lives on the stack and is gone when this method returns, so a listener must copy
    // what it wants to keep.
    EventAcceleration event(_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace ember
