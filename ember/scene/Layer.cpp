/*
 * Brings touch, key and accelerometer input to a node the size of the window and, when a script
 * drives it, passes events on to the script engine. Each enabling setter keeps a flag and a
 * listener: switching on creates the listener, points its callbacks at this layer's handlers,
 * registers it with the event dispatcher and retains it, and switching off goes through
 * removeListener, which undoes both. The default handlers for touches, key releases and
 * acceleration pack the event into a small struct and send it through sendScriptEvent. Touch mode
 * and swallowing are fixed when a listener is made, so changing them makes a new one.
 */
#include "ember/scene/Layer.h"

#include <new>

#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// The numbers are spelled out because the script side receives the phase as a plain integer, the
// same for single touches and for sets.
enum TouchPhase : int32_t {
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchEnded = 2,
    kTouchCancelled = 3,
};

int32_t sendScriptEvent(ScriptEventType type, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Without an engine the answer is 0, which onTouchBegan reads as a refusal.
    if (!engine) return 0;
    ScriptEvent event{type, data};
    return engine->sendEvent(&event);
}

int32_t sendTouchToScript(Layer* layer, int32_t phase, Touch* touch) {
    // The struct lives on the stack and holds bare pointers, so it is valid only while the event
    // is being sent.
    TouchScriptData data{phase, layer, touch};
    return sendScriptEvent(ScriptEventType::kTouchEvent, &data);
}

int32_t sendTouchesToScript(Layer* layer, int32_t phase, const std::vector<Touch*>& touches) {
    // Passes the address of the caller's list, not a copy, so the list must outlive the call.
    TouchesScriptData data{phase, layer, &touches};
    return sendScriptEvent(ScriptEventType::kTouchesEvent, &data);
}

}  // namespace

Layer* Layer::create() {
    return createAutoreleased(new (std::nothrow) Layer(), &Layer::init);
}

Layer::Layer() {
    // The anchor sits in the middle, and this flag keeps it out of the layer's positioning.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() {
    // The node's destruction removes the listeners from the dispatcher; only the references are ours.
    for (EventListener* listener : {_touchListener, _keyboardListener, _accelerationListener}) {
        // Null for a kind of input that is off; removeListener clears the pointer after its
        // release, so nothing is released twice.
        if (listener) listener->release();
    }
}

std::string Layer::getDescription() const {
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

bool Layer::init() {
    setContentSize(_director->getWinSize());
    return true;
}

// Takes the address of the member so it can clear it. The listener leaves the dispatcher first,
// while the layer's own reference still keeps it alive.
void Layer::removeListener(EventListener** listener) {
    if (!*listener) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListener(*listener);
    (*listener)->release();
    *listener = nullptr;
}

// ---- Touches ----

void Layer::setTouchEnabled(bool enabled) {
    // An unchanged flag does nothing, which is why a rebuild has to switch off and then on again.
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(&_touchListener);
        return;
    }
    if (_touchListener || !_eventDispatcher) return;

    EventListener* listener = nullptr;
    // Any mode other than all at once gets the one-by-one listener; only that kind uses the
    // swallow setting.
    if (_touchMode != TOUCH_MODE_ALL_AT_ONCE) {
        auto* oneByOne = EventListenerTouchOneByOne::create();
        if (!oneByOne) return;
        oneByOne->setSwallowTouches(_swallowsTouches);
        oneByOne->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        oneByOne->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        oneByOne->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        oneByOne->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        listener = oneByOne;
    } else {
        auto* allAtOnce = EventListenerTouchAllAtOnce::create();
        if (!allAtOnce) return;
        allAtOnce->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        allAtOnce->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        allAtOnce->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        allAtOnce->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        listener = allAtOnce;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    // The layer's own reference, matched by the release in removeListener or in the destructor.
    listener->retain();
    _touchListener = listener;
}

void Layer::setTouchMode(int mode) {
    if (_touchMode == mode) return;
    _touchMode = mode;
    // The listener's type depends on the mode, so an active one is replaced; while touches are
    // off, the new mode just waits for the next switch-on.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    // The setting is copied into the listener on creation, so an active listener is made anew to
    // pick it up.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // The script decides here: any nonzero answer accepts the touch. For every other script type
    // the default is to accept.
    if (_scriptType == kScriptTypeDirect) return sendTouchToScript(this, kTouchBegan, touch) != 0;
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchToScript(this, kTouchMoved, touch);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchToScript(this, kTouchEnded, touch);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchToScript(this, kTouchCancelled, touch);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    // Unlike onTouchBegan, the handlers for sets ignore the script's answer, as they have nothing
    // to return.
    if (_scriptType == kScriptTypeDirect) sendTouchesToScript(this, kTouchBegan, touches);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchesToScript(this, kTouchMoved, touches);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchesToScript(this, kTouchEnded, touches);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    if (_scriptType == kScriptTypeDirect) sendTouchesToScript(this, kTouchCancelled, touches);
}

// Answers false, the opposite of what onTouchBegan gives by default.
bool Layer::legacyTouchBegan(Touch*, Event*) {
    return false;
}
void Layer::legacyTouchMoved(Touch*, Event*) {}
void Layer::legacyTouchEnded(Touch*, Event*) {}
void Layer::legacyTouchCancelled(Touch*, Event*) {}
void Layer::legacyTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::legacyTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::legacyAccelerate(Acceleration*) {}
void Layer::legacyTouchRegistration() {}
void Layer::legacyKeyHookA() {}
void Layer::legacyKeyHookB() {}
void Layer::legacyHookC() {}
void Layer::legacyHookD() {}

// ---- Accelerometer ----

namespace {

// One pair for all layers, null until setDeviceAccelerometer is called; both are tested before
// use, so a platform without the sensor can leave them unset.
Layer::AccelerometerSwitch deviceAccelerometerSwitch = nullptr;
Layer::AccelerometerRate deviceAccelerometerRate = nullptr;

}  // namespace

void Layer::setDeviceAccelerometer(AccelerometerSwitch onOff, AccelerometerRate rate) {
    deviceAccelerometerSwitch = onOff;
    deviceAccelerometerRate = rate;
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    // The device is switched even if no listener can be made afterwards, because the sensor and
    // the listener are handled separately.
    if (deviceAccelerometerSwitch) deviceAccelerometerSwitch(enabled);
    // Drops any earlier listener before a new one is made, so the layer holds at most one.
    removeListener(&_accelerationListener);
    if (!enabled || !_eventDispatcher) return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!listener) return;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _accelerationListener = listener;
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while the accelerometer is off or the layer is not
    // running has no later effect.
    if (_accelerometerEnabled && _running && deviceAccelerometerRate) deviceAccelerometerRate(interval);
}

void Layer::onAcceleration(Acceleration* acceleration, Event* event) {
    (void)event;
    // Sent for every script type but none, whereas the touch handlers send only for the direct
    // type.
    if (_scriptType != kScriptTypeNone) {
        BasicScriptData data{this, acceleration};
        sendScriptEvent(ScriptEventType::kAccelerationEvent, &data);
    }
}

// ---- Keys ----

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;
    // Runs in both directions: it ends the listening when switching off and leaves an empty slot
    // when switching on.
    removeListener(&_keyboardListener);
    if (!enabled || !_eventDispatcher) return;
    auto* listener = EventListenerKeyboard::create();
    if (!listener) return;
    // Both callbacks capture this layer, so the listener must not stay registered after the layer
    // is gone.
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _keyboardListener = listener;
}

void Layer::onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event) {
    (void)keyCode;
    (void)event;
}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) {
    (void)event;
    // A script hears of a key here, on release; the default onKeyPressed sends nothing. The key
    // code travels as a 32-bit integer.
    if (_scriptType != kScriptTypeNone) {
        KeyScriptData data{static_cast<int32_t>(keyCode), this};
        sendScriptEvent(ScriptEventType::kKeyEvent, &data);
    }
}

}  // namespace ember
