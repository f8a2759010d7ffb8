#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/renderer/AttributeValue.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/UniformValue.h"

namespace ember {
class Director;
class EventDispatcher;
class EventListener;
class EventListenerAcceleration;
class EventListenerCustom;
class EventListenerKeyboard;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class MenuItem;
class NavMeshAgent;
class Node;
class Physics3DObject;
class Scene;
}  // namespace ember

namespace ember::test {

// One object of every kind whose callbacks the engine calls, each with quiet callbacks, and the
// engine calls that reach them. The listeners hear at fixed priorities on the director's
// dispatcher, which must be enabled; physics and navigation run in a scene of their own, stepped by
// hand.
class CallbackStage {
public:
    static constexpr const char* kCustomEventName = "callback-stage";

    CallbackStage();
    ~CallbackStage();
    CallbackStage(const CallbackStage&) = delete;
    CallbackStage& operator=(const CallbackStage&) = delete;

    // A node's whole life cycle: enter, enter-transition-finished, exit-transition-started, exit.
    void liveOnce();
    void pressAndReleaseKey();
    // One touch: began, moved, then `last` (ENDED or CANCELLED).
    void touch(EventTouch::EventCode last);
    void tilt();
    void sendCustom();
    // One physics and navigation step: the box, resting on the ground, touches it in each.
    void step();

    Director* director;
    EventDispatcher* dispatcher;
    Node* node;
    MenuItem* item;
    EventListenerKeyboard* keyboard;
    EventListenerTouchOneByOne* oneByOne;
    EventListenerTouchAllAtOnce* allAtOnce;
    EventListenerAcceleration* acceleration;
    EventListenerCustom* custom;
    CustomCommand command;
    GLProgram* program;
    GLProgram::UniformInfo uniformInfo;
    UniformValue uniform;
    GLProgram::AttributeInfo attributeInfo;
    AttributeValue attribute;
    Scene* world;
    Physics3DObject* box;
    NavMeshAgent* agent;

private:
    void sendTouch(EventTouch::EventCode code);

    std::vector<EventListener*> _listeners;
    Touch _touch;
};

// A callback member of some class as the engine's users see it: how to set it, through its public
// setter or member, to a function that runs `body`; how to clear it; and what makes the engine call
// it once.
struct CallbackKind {
    std::string name;
    std::function<void(CallbackStage&, std::function<void()> body)> set;
    std::function<void(CallbackStage&)> clear;
    std::function<void(CallbackStage&)> fire;
};

// Every callback member the engine calls in place.
const std::vector<CallbackKind>& callbackKinds();

}  // namespace ember::test
