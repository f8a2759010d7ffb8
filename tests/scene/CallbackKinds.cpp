/*
 * Builds a table of the engine's callback kinds, each row with a name and three actions: install a
 * body, remove it, and make the engine call it. The rows hold no objects of their own; each action
 * gets a stage, which owns or registers a node, a menu item, listeners, shader values and a small
 * physics and navigation scene. Firing goes through the objects' normal entry points, such as
 * dispatching an event or stepping the scene. Callbacks with arguments are wrapped so that one
 * plain body without parameters fits every row.
 */
#include "tests/scene/CallbackKinds.h"

#include <utility>

#include "ember/core/Acceleration.h"
#include "ember/core/EventAcceleration.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/MenuItemSprite.h"
#include "ember/scene/NavMesh.h"
#include "ember/scene/NavMeshAgent.h"
#include "ember/scene/Node.h"
#include "ember/scene/Physics3DComponent.h"
#include "ember/scene/Physics3DObject.h"
#include "ember/scene/Physics3DWorld.h"
#include "ember/scene/Scene.h"
#include "tests/scene/NavMeshTestSupport.h"

namespace ember::test {

namespace {

// One step is a sixtieth of a second, so the thirty steps at the end of the constructor simulate
// half a second.
constexpr float kStep = 1.0f / 60;
// The constructor and the navigation row share this goal, so installing or removing the callback
// does not send the agent elsewhere.
const Vec3 kGoal(14, 0, 14);

// Takes a reference of the stage's own on an autoreleased object, so that clearing the pool does
// not destroy it. It returns its argument for use in the initialiser list. The object must not be
// null, and each call needs a matching release in the destructor.
template <class T>
T* retained(T* object) {
    object->retain();
    return object;
}

}  // namespace

// Members are initialised in the order the class declares them, not in the order written here. The
// director must therefore be declared before the dispatcher, and the program before the uniform
// that is built from it. The program comes from a plain new and already carries the stage's
// reference, so it is released at the end without having been retained. The box and the agent are
// not retained here; they rely on the scene they are added to below.
CallbackStage::CallbackStage()
    : director(Director::getInstance()),
      dispatcher(director->getEventDispatcher()),
      node(retained(Node::create())),
      item(retained(MenuItemSprite::create(nullptr, nullptr, nullptr, nullptr))),
      keyboard(EventListenerKeyboard::create()),
      oneByOne(EventListenerTouchOneByOne::create()),
      allAtOnce(EventListenerTouchAllAtOnce::create()),
      acceleration(EventListenerAcceleration::create([](Acceleration*, Event*) {})),
      custom(EventListenerCustom::create(kCustomEventName, [](EventCustom*) {})),
      program(new GLProgram()),
      uniform(&uniformInfo, program),
      attribute(&attributeInfo),
      world(retained(Scene::create())),
      box(Physics3DObject::createRigidBody(Physics3DShape::box(Vec3(0.5f, 0.5f, 0.5f)), 1)),
      agent(NavMeshAgent::create()) {
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    // Claimed, so that the later phases reach the listener.
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    allAtOnce->onTouchesBegan = [](const std::vector<Touch*>&, Event*) {};
    int priority = 0;
    for (EventListener* listener :
         std::vector<EventListener*>{keyboard, oneByOne, allAtOnce, acceleration, custom}) {
        // The priorities run from 1 for the keyboard to 5 for the custom listener, so each is
        // distinct and none is 0.
        dispatcher->addEventListenerWithFixedPriority(listener, ++priority);
        // The destructor goes through this list, so a listener that is registered but not recorded
        // would stay in the shared dispatcher.
        _listeners.push_back(listener);
    }
    // Empty bodies let the command, the uniform and the attribute be fired before a row has
    // installed anything.
    command.func = [] {};
    uniform.setCallback([](GLProgram*, GLProgram::UniformInfo*) {});
    attribute.setCallback([](GLProgram::AttributeInfo*) {});

    Physics3DWorld* physics = Physics3DWorld::create();
    world->setPhysics3DWorld(physics);
    // The ground has a mass of 0 and so stays fixed, while the box has a mass of 1 and can come to
    // rest on it. The collision row fires with a single step, so it depends on that contact.
    physics->addObject(Physics3DObject::createRigidBody(Physics3DShape::plane(Vec3(0, 1, 0), 0), 0));
    physics->addObject(box);
    Node* boxNode = Node::create();
    boxNode->setPosition3D(Vec3(0, 0.5f, 0));
    boxNode->addComponent(Physics3DComponent::create(box));
    world->addChild(boxNode);

    NavMesh* mesh = FlatNavMesh::make();
    world->setNavMesh(mesh);
    Node* walker = Node::create();
    walker->setPosition3D(Vec3(2, 0, 2));
    walker->addComponent(agent);
    world->addChild(walker);
    // The agent already has its node and its mesh when the move is requested below.
    mesh->addAgent(agent);
    agent->move(kGoal);
    // The box settles on the ground.
    for (int i = 0; i < 30; ++i) step();
}

CallbackStage::~CallbackStage() {
    // This handler is static and would outlive the stage, unlike the callbacks kept in the stage's
    // own objects, so it has to be reset even if no row cleared it.
    Director::setAnimationIntervalHandler(nullptr);
    // The dispatcher belongs to the director and goes on to serve later stages. Listeners left in
    // it would answer their events too.
    for (EventListener* listener : _listeners) dispatcher->removeEventListener(listener);
    world->release();
    program->release();
    item->release();
    node->release();
}

// Each of the four life-cycle callbacks is reached once per call. Enter and exit are paired, so
// the node ends outside the scene state and the call can be repeated.
void CallbackStage::liveOnce() {
    node->onEnter();
    node->onEnterTransitionDidFinish();
    node->onExitTransitionDidStart();
    node->onExit();
}

void CallbackStage::pressAndReleaseKey() {
    for (bool pressed : {true, false}) {
        EventKeyboard event(EventKeyboard::KeyCode::KEY_SPACE, pressed);
        dispatcher->dispatchEvent(&event);
    }
}

// The event lives on the stack and only points to the stage's touch, so a listener must not keep
// it after the dispatch. The caller sets the position beforehand.
void CallbackStage::sendTouch(EventTouch::EventCode code) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches({&_touch});
    dispatcher->dispatchEvent(&event);
}

// A full sequence is sent each time, so no touch stays open between calls. The position moves from
// 10, 10 to 20, 20, which gives the second phase a real movement; the last phase, ended or
// cancelled, reuses the second position.
void CallbackStage::touch(EventTouch::EventCode last) {
    _touch.setTouchInfo(0, 10, 10);
    sendTouch(EventTouch::EventCode::BEGAN);
    _touch.setTouchInfo(0, 20, 20);
    sendTouch(EventTouch::EventCode::MOVED);
    sendTouch(last);
}

void CallbackStage::tilt() {
    EventAcceleration event(Acceleration(0.1, 0.2, -1.0, 1.0));
    dispatcher->dispatchEvent(&event);
}

void CallbackStage::sendCustom() {
    EventCustom event(kCustomEventName);
    dispatcher->dispatchEvent(&event);
}

// Physics and navigation advance together, which is why the collision row and the navigation row
// can share this call.
void CallbackStage::step() {
    world->stepPhysicsAndNavigation(kStep);
}

namespace {

using Code = EventTouch::EventCode;
using Key = EventKeyboard::KeyCode;
using Body = std::function<void()>;
using Touches = std::vector<Touch*>;

// The rows of a node's life-cycle callback, set through its setter.
CallbackKind lifeCycleKind(std::string name, void (Node::*setter)(const std::function<void()>&)) {
    // The row captures just the setter and takes the node from the stage at each call, so it works
    // with any stage. Removing passes null, which leaves an empty function.
    return {std::move(name), [setter](CallbackStage& s, Body body) { (s.node->*setter)(std::move(body)); },
            [setter](CallbackStage& s) { (s.node->*setter)(nullptr); },
            [](CallbackStage& s) { s.liveOnce(); }};
}

// The rows of a public callback member of a listener of the stage; `adapt` turns a body into a
// callback of the member's type.
template <class Listener, class Callback, class Adapt>
CallbackKind memberKind(std::string name, Listener* CallbackStage::*listener, Callback Listener::*member,
                        Adapt adapt, std::function<void(CallbackStage&)> fire) {
    // Both the listener and its callback are captured as pointers to members and resolved on the
    // stage given to the call. For the KeyPressed row the assignment ends up at
    // s.keyboard->onKeyPressed. The adapter builds a callback of the right signature, and
    // assigning null empties it again.
    return {std::move(name),
            [listener, member, adapt](CallbackStage& s, Body body) {
                (s.*listener)->*member = adapt(std::move(body));
            },
            [listener, member](CallbackStage& s) { (s.*listener)->*member = nullptr; }, std::move(fire)};
}

// The wrapper has to return true like the stage's default it replaces, or the touch would go
// unclaimed and its later phases would not reach the listener.
auto touchBegan(Body body) {
    return [body](Touch*, Event*) {
        body();
        return true;
    };
}
auto touchPhase(Body body) {
    return [body](Touch*, Event*) { body(); };
}
auto touchesPhase(Body body) {
    return [body](const Touches&, Event*) { body(); };
}
auto key(Body body) {
    return [body](Key, Event*) { body(); };
}
auto tilt(Body body) {
    return [body](Acceleration*, Event*) { body(); };
}
auto custom(Body body) {
    return [body](EventCustom*) { body(); };
}

std::vector<CallbackKind> makeKinds() {
    using S = CallbackStage;
    using OneByOne = EventListenerTouchOneByOne;
    using AllAtOnce = EventListenerTouchAllAtOnce;
    // One sequence passes through began, moved and ended, so it serves the rows of all three
    // phases. Cancellation needs the second helper, because a touch that ends normally never
    // reports it.
    const auto endedTouch = [](S& s) { s.touch(Code::ENDED); };
    const auto cancelledTouch = [](S& s) { s.touch(Code::CANCELLED); };
    // Both key events are sent whichever row asks; only the callback that the row installed runs
    // the body.
    const auto keys = [](S& s) { s.pressAndReleaseKey(); };
    std::vector<CallbackKind> kinds;

    kinds.push_back({"MenuItemCallback",
                     [](S& s, Body body) { s.item->setCallback([body](Ref*) { body(); }); },
                     [](S& s) { s.item->setCallback(nullptr); }, [](S& s) { s.item->activate(); }});
    kinds.push_back(lifeCycleKind("NodeOnEnter", &Node::setOnEnterCallback));
    kinds.push_back(
        lifeCycleKind("NodeOnEnterTransitionDidFinish", &Node::setOnEnterTransitionDidFinishCallback));
    kinds.push_back(
        lifeCycleKind("NodeOnExitTransitionDidStart", &Node::setOnExitTransitionDidStartCallback));
    kinds.push_back(lifeCycleKind("NodeOnExit", &Node::setOnExitCallback));

    kinds.push_back(memberKind("KeyPressed", &S::keyboard, &EventListenerKeyboard::onKeyPressed, key, keys));
    kinds.push_back(
        memberKind("KeyReleased", &S::keyboard, &EventListenerKeyboard::onKeyReleased, key, keys));
    kinds.push_back(memberKind("TouchBegan", &S::oneByOne, &OneByOne::onTouchBegan, touchBegan, endedTouch));
    kinds.push_back(memberKind("TouchMoved", &S::oneByOne, &OneByOne::onTouchMoved, touchPhase, endedTouch));
    kinds.push_back(memberKind("TouchEnded", &S::oneByOne, &OneByOne::onTouchEnded, touchPhase, endedTouch));
    kinds.push_back(
        memberKind("TouchCancelled", &S::oneByOne, &OneByOne::onTouchCancelled, touchPhase, cancelledTouch));
    kinds.push_back(
        memberKind("TouchesBegan", &S::allAtOnce, &AllAtOnce::onTouchesBegan, touchesPhase, endedTouch));
    kinds.push_back(
        memberKind("TouchesMoved", &S::allAtOnce, &AllAtOnce::onTouchesMoved, touchesPhase, endedTouch));
    kinds.push_back(
        memberKind("TouchesEnded", &S::allAtOnce, &AllAtOnce::onTouchesEnded, touchesPhase, endedTouch));
    kinds.push_back(memberKind("TouchesCancelled", &S::allAtOnce, &AllAtOnce::onTouchesCancelled,
                               touchesPhase, cancelledTouch));
    kinds.push_back(memberKind("Acceleration", &S::acceleration,
                               &EventListenerAcceleration::onAccelerationEvent, tilt,
                               [](S& s) { s.tilt(); }));
    kinds.push_back(memberKind("CustomEvent", &S::custom, &EventListenerCustom::onCustomEvent, custom,
                               [](S& s) { s.sendCustom(); }));

    // This function takes no arguments, so the body is stored as it is, without a wrapper.
    kinds.push_back({"CustomCommand", [](S& s, Body body) { s.command.func = std::move(body); },
                     [](S& s) { s.command.func = nullptr; }, [](S& s) { s.command.execute(); }});
    kinds.push_back({"UniformValueCallback",
                     [](S& s, Body body) {
                         s.uniform.setCallback([body](GLProgram*, GLProgram::UniformInfo*) { body(); });
                     },
                     [](S& s) { s.uniform.setCallback(nullptr); }, [](S& s) { s.uniform.apply(); }});
    kinds.push_back(
        {"AttributeValueCallback",
         [](S& s, Body body) { s.attribute.setCallback([body](GLProgram::AttributeInfo*) { body(); }); },
         [](S& s) { s.attribute.setCallback(nullptr); }, [](S& s) { s.attribute.apply(); }});

    kinds.push_back(
        {"PhysicsCollision",
         [](S& s, Body body) { s.box->setCollisionCallback([body](const Physics3DCollision&) { body(); }); },
         [](S& s) { s.box->setCollisionCallback(nullptr); }, [](S& s) { s.step(); }});
    // The callback can only be given along with a move, so installing and removing it both request
    // the same goal again.
    kinds.push_back({"NavigationMove",
                     [](S& s, Body body) { s.agent->move(kGoal, [body](NavMeshAgent*, float) { body(); }); },
                     [](S& s) { s.agent->move(kGoal, nullptr); }, [](S& s) { s.step(); }});

    // The stage is ignored when setting or clearing, since the handler is shared by the whole
    // process. Starting the animation is what makes the director call it.
    kinds.push_back({"DirectorAnimationInterval",
                     [](S&, Body body) { Director::setAnimationIntervalHandler([body](float) { body(); }); },
                     [](S&) { Director::setAnimationIntervalHandler(nullptr); },
                     [](S& s) { s.director->startAnimation(); }});
    return kinds;
}

}  // namespace

// The table is built on the first call and then kept until the program ends, so references to its
// rows stay valid. Since no row refers to a particular stage, the same table can be used with a
// new stage each time.
const std::vector<CallbackKind>& callbackKinds() {
    static const std::vector<CallbackKind> kinds = makeKinds();
    return kinds;
}

}  // namespace ember::test
