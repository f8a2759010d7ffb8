#pragma once

#include <string>
#include <vector>

#include "ember/core/EventKeyboard.h"
#include "ember/scene/Node.h"

namespace ember {

class Acceleration;
class Event;
class EventListener;
class Touch;

// A full-window node that can receive touches, keys and accelerometer samples through listeners of
// scene-graph priority, which follow the layer's pause and resume. The handlers are virtual, so a
// subclass's overrides receive the events.
class Layer : public Node {
public:
    enum {
        TOUCH_MODE_ALL_AT_ONCE = 0,
        TOUCH_MODE_ONE_BY_ONE = 1,
    };

    static Layer* create();

    ~Layer() override;

    std::string getDescription() const override;
    // The window size, in points.
    bool init() override;

    // Hooks of the older touch interface; nothing calls them.
    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // One-by-one handlers; by default the layer claims every touch that begins.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // All-at-once handlers.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyTouchRegistration();

    // 0 all at once, any other value one by one; a change while touch is enabled replaces the listener.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    // A change while touch is enabled replaces the listener.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);

    virtual void legacyKeyHookA();
    virtual void legacyKeyHookB();
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void legacyHookC();
    virtual void legacyHookD();

    bool isTouchEnabled() const { return _touchEnabled; }
    void setTouchEnabled(bool enabled);

    // How layers reach the device's accelerometer: switching it on or off, and its interval in
    // seconds. The platform installs them; until then layers switch nothing.
    using AccelerometerSwitch = void (*)(bool enabled);
    using AccelerometerRate = void (*)(double seconds);
    static void setDeviceAccelerometer(AccelerometerSwitch onOff, AccelerometerRate rate);

protected:
    Layer();

    // Drops the listener from the dispatcher and the layer.
    void removeListener(EventListener** listener);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Retained while registered, so that a dispatcher that drops every listener leaves nothing dangling.
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    int32_t _touchMode = TOUCH_MODE_ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace ember
