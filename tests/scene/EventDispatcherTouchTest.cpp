/*
 * Drives the dispatcher with touch events and checks, phase by phase, which listeners hear which
 * touch and in what order. Listeners built by the fixture append short strings such as "a:began:0"
 * to a shared list; a send clears that list, dispatches one event synchronously and returns what
 * was heard, so a test reads as a script of sends with expected strings. State carries over
 * between sends through the claims listeners hold: a one-by-one listener has to hear began and
 * answer true before it can hear a later phase, while an all-at-once listener needs no claim. The
 * tests vary priority, scene order, cameras and swallowing, and change listeners in the middle of
 * a touch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"
#include "ember/scene/Scene.h"
#include "tests/scene/EventTestSupport.h"

using namespace ember;

namespace {

using Labels = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Builds both the recorded strings and some of the expected ones, so a changed word must also be
// changed in the literals of the tests. The return after the switch answers for a value outside
// the four phases.
const char* phaseName(Code code) {
    switch (code) {
        case Code::BEGAN:
            return "began";
        case Code::MOVED:
            return "moved";
        case Code::ENDED:
            return "ended";
        case Code::CANCELLED:
            return "cancelled";
    }
    return "?";
}

class TouchDispatchTest : public test::DispatcherFixture {
protected:
    void SetUp() override {
        DispatcherFixture::SetUp();
        // The ids differ so that a recorded string tells which touch was delivered. The
        // expectations read ids only, never positions.
        touches[0].setTouchInfo(0, 10, 10);
        touches[1].setTouchInfo(1, 20, 20);
    }

    // A per-touch listener recording "label:phase:touch id"; began answers claim.
    EventListenerTouchOneByOne* oneByOne(const std::string& label, bool claim, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The label and the answer are captured by value because the callback runs long after this
        // function has returned. Capturing the fixture is fine as long as the listener is
        // dispatched to within the same test.
        listener->onTouchBegan = [this, label, claim](Touch* touch, Event*) {
            record(label, Code::BEGAN, touch);
            return claim;
        };
        listener->onTouchMoved = [this, label](Touch* touch, Event*) { record(label, Code::MOVED, touch); };
        listener->onTouchEnded = [this, label](Touch* touch, Event*) { record(label, Code::ENDED, touch); };
        listener->onTouchCancelled = [this, label](Touch* touch, Event*) {
            record(label, Code::CANCELLED, touch);
        };
        return listener;
    }
    // An all-at-once listener recording "label:phase:ids".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& label) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Returns one callback per phase. The inner lambda copies the phase and the label, since
        // the outer one and its arguments are gone by the time a touch arrives.
        auto make = [this, label](Code code) {
            return [this, label, code](const std::vector<Touch*>& list, Event*) {
                std::string ids;
                // Ids are joined without a separator in the order of the list: touches 0 and 1
                // give "01". This stays unambiguous only while ids have one digit.
                for (Touch* touch : list) ids += std::to_string(touch->getId());
                heard.push_back(label + ":" + phaseName(code) + ":" + ids);
            };
        };
        listener->onTouchesBegan = make(Code::BEGAN);
        listener->onTouchesMoved = make(Code::MOVED);
        listener->onTouchesEnded = make(Code::ENDED);
        listener->onTouchesCancelled = make(Code::CANCELLED);
        return listener;
    }
    void record(const std::string& label, Code code, Touch* touch) {
        heard.push_back(label + ":" + phaseName(code) + ":" + std::to_string(touch->getId()));
    }

    // Callbacks run inside dispatchEvent, so the list is complete when it returns. Claims are not
    // reset here: a MOVED sent after a BEGAN continues the same touch.
    Labels send(Code code, std::vector<Touch*> list) {
        // Without this the result would also hold what earlier sends recorded, and every later
        // expectation would have to repeat them.
        heard.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
        return heard;
    }
    // Sends touch 0 alone, which is why most expected strings end in ":0".
    Labels send(Code code) { return send(code, {&touches[0]}); }

    // The same two objects are sent in every phase, so that a claim taken on a touch at began can
    // be matched to it at moved, ended or cancelled.
    Touch touches[2];
};

}  // namespace

TEST_F(TouchDispatchTest, AClaimedTouchIsFollowedToItsEnd) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("a", true, false), 1);
    EXPECT_EQ(send(Code::BEGAN), Labels{"a:began:0"});
    EXPECT_EQ(send(Code::MOVED), Labels{"a:moved:0"});
    EXPECT_EQ(send(Code::ENDED), Labels{"a:ended:0"});
    // Ended, so no longer claimed.
    EXPECT_EQ(send(Code::MOVED), Labels{});
}

TEST_F(TouchDispatchTest, FalseFromBeganMeansNoLaterPhases) {
    for (Code later : {Code::MOVED, Code::ENDED, Code::CANCELLED}) {
        SCOPED_TRACE(phaseName(later));
        // A new listener for each later phase, so that no pass depends on what the one before it
        // left behind.
        auto* listener = oneByOne("a", false, false);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        EXPECT_EQ(send(Code::BEGAN), Labels{"a:began:0"});
        EXPECT_EQ(send(later), Labels{});
        // Checked as well as the silence above: an unclaimed touch must not be remembered, or a
        // later phase could be delivered by mistake.
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        // Left registered, this listener would record too in the next pass, and "a:began:0" would
        // be heard twice.
        dispatcher->removeEventListener(listener);
    }
}

TEST_F(TouchDispatchTest, CancelledEndsAClaimToo) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("a", true, false), 1);
    send(Code::BEGAN);
    EXPECT_EQ(send(Code::CANCELLED), Labels{"a:cancelled:0"});
    // The claim went with the cancel, so an end that follows it for the same touch finds no taker.
    EXPECT_EQ(send(Code::ENDED), Labels{});
}

// One combination of the upper listener's answer and its swallow flag, with the strings expected
// from a began and from the moved that follows. The third flag adds an all-at-once listener behind
// the two others.
struct SwallowCase {
    const char* name;
    bool upperClaims;
    bool upperSwallows;
    bool withAllAtOnce;
    Labels began;
    Labels moved;
};

class TouchSwallowTest : public TouchDispatchTest, public testing::WithParamInterface<SwallowCase> {};

TEST_P(TouchSwallowTest, SwallowingKeepsAClaimedTouchFromTheOthers) {
    const SwallowCase& c = GetParam();
    // Lower numbers are called first, so "upper" at 1 decides whether "lower" at 2 and "all" at 3
    // get the touch. With the order reversed, swallowing would have nothing to keep from them.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("upper", c.upperClaims, c.upperSwallows), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    if (c.withAllAtOnce) dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 3);
    EXPECT_EQ(send(Code::BEGAN), c.began);
    // Depends on the began sent just before, which set the claims. In swallow_without_claim the
    // upper listener answered false, so the touch went on to "lower", and only "lower" hears it
    // move.
    EXPECT_EQ(send(Code::MOVED), c.moved);
}

// Swallowing takes effect only together with a claim. The rows cover both, claim alone and swallow
// alone; the last two add the all-at-once listener, which is reached exactly when the touch was
// not swallowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchSwallowTest,
    testing::Values(
        SwallowCase{"claim_and_swallow", true, true, false, {"upper:began:0"}, {"upper:moved:0"}},
        SwallowCase{"claim_without_swallow",
                    true,
                    false,
                    false,
                    {"upper:began:0", "lower:began:0"},
                    {"upper:moved:0", "lower:moved:0"}},
        SwallowCase{"swallow_without_claim",
                    false,
                    true,
                    false,
                    {"upper:began:0", "lower:began:0"},
                    {"lower:moved:0"}},
        // The only touch swallowed: the all-at-once listener is not called at all.
        SwallowCase{
            "swallowed_touch_skips_all_at_once", true, true, true, {"upper:began:0"}, {"upper:moved:0"}},
        SwallowCase{"unswallowed_touch_reaches_all_at_once",
                    true,
                    false,
                    true,
                    {"upper:began:0", "lower:began:0", "all:began:0"},
                    {"upper:moved:0", "lower:moved:0", "all:moved:0"}}),
    [](const testing::TestParamInfo<SwallowCase>& info) { return std::string(info.param.name); });

TEST_F(TouchDispatchTest, AllAtOnceListenersGetTheTouchesNobodySwallowed) {
    auto* picky = EventListenerTouchOneByOne::create();
    picky->setSwallowTouches(true);
    // Claims touch 0 and refuses touch 1. As swallowing needs a claim, touch 0 is taken out of the
    // event and touch 1 stays in it for the listeners that come later.
    picky->onTouchBegan = [this](Touch* touch, Event*) {
        record("picky", Code::BEGAN, touch);
        return touch->getId() == 0;
    };
    dispatcher->addEventListenerWithFixedPriority(picky, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);

    // One-by-one listeners are offered the touches singly before any all-at-once listener runs,
    // hence 0, then 1, then a single call whose list holds just touch 1.
    EXPECT_EQ(send(Code::BEGAN, {&touches[0], &touches[1]}),
              (Labels{"picky:began:0", "picky:began:1", "all:began:1"}));
    // Without a one-by-one listener of its own, a phase keeps every touch.
    dispatcher->removeEventListener(picky);
    // Touch 0 was swallowed at began, yet its end arrives here: what an all-at-once listener gets
    // is worked out anew for each event, not remembered from the began.
    EXPECT_EQ(send(Code::ENDED, {&touches[0], &touches[1]}), Labels{"all:ended:01"});
}

TEST_F(TouchDispatchTest, StoppingInAOneByOneListenerEndsTheWholeDispatch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        record("stopper", Code::BEGAN, touch);
        event->stopPropagation();
        // The false answer rules out a claim or a swallow as the cause of the silence that
        // follows, leaving the stop as the only reason.
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 3);
    // Touch 1 is missing even for the stopper itself. The stop ends the loop over touches as well
    // as the walk over the listeners.
    EXPECT_EQ(send(Code::BEGAN, {&touches[0], &touches[1]}), Labels{"stopper:began:0"});
}

TEST_F(TouchDispatchTest, ACloneStartsWithTheClaimedTouches) {
    auto* listener = oneByOne("a", true, false);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN);
    ASSERT_EQ(listener->getClaimedTouches().size(), 1u);
    // Taken out before the copy goes in, so that the end below can only be heard through the copy.
    // Removal leaves the claims in place, as the copy made afterwards still receives the end of
    // the touch.
    dispatcher->removeEventListener(listener);

    EventListenerTouchOneByOne* copy = listener->clone();
    EXPECT_EQ(copy->getClaimedTouches(), listener->getClaimedTouches());
    dispatcher->addEventListenerWithFixedPriority(copy, 1);
    // The copy never heard a began; the claim it was cloned with is what lets the end through. The
    // label shows that it carries the callbacks too.
    EXPECT_EQ(send(Code::ENDED), Labels{"a:ended:0"});
}

TEST_F(TouchDispatchTest, RemovingAListenerInsideBeganStopsItsClaim) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Captures by reference, which works because the listener variable and the test's frame
    // outlive the dispatch that runs this. The removal happens while the dispatcher is still
    // inside the callback.
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        record("self", Code::BEGAN, touch);
        dispatcher->removeEventListener(listener);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    // Unregistered when began returns: not claimed, not swallowed.
    EXPECT_EQ(send(Code::BEGAN), (Labels{"self:began:0", "lower:began:0"}));
    // Although began answered true and swallowing was on, nothing may be recorded for a listener
    // that is no longer registered. Otherwise "lower" would have been cut off from the touch.
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

TEST_F(TouchDispatchTest, SceneGraphListenersHearTopmostFirstAndSetTheTarget) {
    Scene* scene = runScene();
    Node* back = addNode(scene, "back");
    // Both nodes have equal orders, so being added later is what puts this one on top.
    Node* front = addNode(scene, "front");
    std::vector<Node*> targets;
    for (Node* node : {back, front}) {
        auto* listener = oneByOne(node->getName(), false, false);
        // The recording callback is copied out before it is replaced, and the wrapper calls it at
        // the end. The same wrapping is used wherever a test needs to observe more than the label.
        auto began = listener->onTouchBegan;
        listener->onTouchBegan = [&targets, began](Touch* touch, Event* event) {
            targets.push_back(event->getCurrentTarget());
            return began(touch, event);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    // Negative fixed priorities run before the scene graph listeners and positive ones after them,
    // so these two enclose the nodes in the expected order.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("-1", false, false), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("5", false, false), 5);

    EXPECT_EQ(send(Code::BEGAN), (Labels{"-1:began:0", "front:began:0", "back:began:0", "5:began:0"}));
    // Two entries and not four, because only the listeners tied to nodes were wrapped. They come
    // in the order of the calls: front, then back.
    EXPECT_EQ(targets, (std::vector<Node*>{front, back}));
}

TEST_F(TouchDispatchTest, SceneGraphListenersNeedARunningSceneAndAVisibleCamera) {
    // Created but not run yet, so the first send finds the node's listener registered but without
    // a scene to be ordered in, and only the fixed one hears it.
    Scene* scene = Scene::create();
    Node* node = addNode(scene, "node");
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("node", false, false), node);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("fixed", false, false), 1);
    EXPECT_EQ(send(Code::BEGAN), Labels{"fixed:began:0"});

    // The same two calls that runScene makes, spelled out here because the listener had to be
    // registered before the scene ran. It needs no second registration afterwards.
    director->pushScene(scene);
    director->setNextScene();
    EXPECT_EQ(send(Code::BEGAN), (Labels{"node:began:0", "fixed:began:0"}));

    // Scene graph listeners are reached through cameras. With the only camera hidden none is
    // reached, while fixed priorities do not depend on cameras.
    scene->getDefaultCamera()->setVisible(false);
    EXPECT_EQ(send(Code::BEGAN), Labels{"fixed:began:0"});
}

TEST_F(TouchDispatchTest, CamerasDeliverToTheNodesTheirFlagMatchesLastCameraFirst) {
    Scene* scene = runScene();
    Camera* second = Camera::create();
    // A camera shows the nodes whose mask shares a bit with its flag. Flag 2 leaves nodes with an
    // untouched mask to the default camera.
    second->setCameraFlag(2);
    second->setDepth(1);  // renders after the default camera, so it hears first
    scene->addChild(second);
    ASSERT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(scene->getCameras().back(), second);

    Node* onDefault = addNode(scene, "default");
    Node* onSecond = addNode(scene, "second");
    onSecond->setCameraMask(2);
    Node* onBoth = addNode(scene, "both");
    // 3 is 1 | 2, so both cameras show this node. The second camera offers the touch to "both" and
    // "second", then the default one to "both" and "default", each time from the topmost node
    // down.
    onBoth->setCameraMask(3);
    std::vector<const Camera*> visiting;
    for (Node* node : {onDefault, onSecond, onBoth}) {
        auto* listener = oneByOne(node->getName(), false, false);
        auto began = listener->onTouchBegan;
        listener->onTouchBegan = [&visiting, began](Touch* touch, Event* event) {
            // Read inside the callback, because the visiting camera is set only while its nodes
            // are being served.
            visiting.push_back(Camera::getVisitingCamera());
            return began(touch, event);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    EXPECT_EQ(send(Code::BEGAN),
              (Labels{"both:began:0", "second:began:0", "both:began:0", "default:began:0"}));
    EXPECT_EQ(visiting, (std::vector<const Camera*>{second, second, scene->getDefaultCamera(),
                                                    scene->getDefaultCamera()}));
    // Reset after the dispatch, so that code running later does not take itself to be inside a
    // camera's visit.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(TouchDispatchTest, AllAtOnceListenersFollowTheSameOrder) {
    Scene* scene = runScene();
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front", 0, 0);
    dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("back"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("front"), front);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("-3"), -3);
    // A moved without a began before it: all-at-once listeners hold no claims, so any phase
    // reaches them directly. The order is the one-by-one order, with the negative priority first
    // and then the front node.
    EXPECT_EQ(send(Code::MOVED), (Labels{"-3:moved:0", "front:moved:0", "back:moved:0"}));
}

TEST_F(TouchDispatchTest, ListenersAddedInsideATouchCallbackWaitForTheNextTouch) {
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        // Priorities 5 and 6 come after the adder's 1. If they joined at once, this same touch
        // would still reach them and the first send would not be empty.
        dispatcher->addEventListenerWithFixedPriority(oneByOne("added", true, false), 5);
        dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 6);
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    EXPECT_EQ(send(Code::BEGAN), Labels{});
    // The adder would otherwise add a second pair during the next send. It records nothing itself,
    // so it would not show in the strings.
    dispatcher->removeEventListener(adder);
    EXPECT_EQ(send(Code::BEGAN), (Labels{"added:began:0", "all:began:0"}));
}

namespace {

// The ways a game switches a listener off.
enum class SwitchOff { DISABLE, PAUSE_NODE, REMOVE_NODE };

// Which of the three ways is used, and whether the two listeners are all-at-once or one-by-one.
struct SwitchOffCase {
    const char* name;
    SwitchOff how;
    bool allAtOnce;
};

class TouchSwitchOffTest : public TouchDispatchTest, public testing::WithParamInterface<SwitchOffCase> {};

}  // namespace

// A pause button that switches the play layer off: the tap that pressed it must not reach the layer.
TEST_P(TouchSwitchOffTest, AListenerSwitchedOffByOneAboveItHearsNothingOfThatTouch) {
    const SwitchOffCase& c = GetParam();
    Scene* scene = runScene();
    Node* below = addNode(scene, "below");
    Node* above = addNode(scene, "above");
    below->retain();  // the game still holds it
    // The two listener types share only the base class, and the conditional needs one common type.
    // The base is enough for registering and for setEnabled.
    EventListener* lower = c.allAtOnce ? static_cast<EventListener*>(allAtOnce("below"))
                                       : static_cast<EventListener*>(oneByOne("below", true, false));
    dispatcher->addEventListenerWithSceneGraphPriority(lower, below);
    // Captures by reference and is itself held by reference in the callbacks below, so it must
    // stay alive until the last send of this test.
    auto switchOff = [&] {
        switch (c.how) {
            case SwitchOff::DISABLE:
                lower->setEnabled(false);
                break;
            case SwitchOff::PAUSE_NODE:
                below->pause();
                break;
            case SwitchOff::REMOVE_NODE:
                below->removeFromParent();
                break;
        }
    };
    if (c.allAtOnce) {
        auto* upper = allAtOnce("above");
        auto began = upper->onTouchesBegan;
        // Records before switching off, while the one-by-one version below does it the other way
        // round. Either order has to leave the lower listener silent.
        upper->onTouchesBegan = [began, &switchOff](const std::vector<Touch*>& list, Event* event) {
            began(list, event);
            switchOff();
        };
        dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    } else {
        auto* upper = oneByOne("above", false, false);
        auto began = upper->onTouchBegan;
        upper->onTouchBegan = [began, &switchOff](Touch* touch, Event* event) {
            switchOff();
            return began(touch, event);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(upper, above);
    }

    // "above" was added later and is therefore asked first. Its answer is false in the one-by-one
    // case, so "below" would get the touch if it were still switched on.
    EXPECT_EQ(send(Code::BEGAN), Labels{"above:began:0"});
    // An all-at-once listener hears the end without a claim. The one-by-one "above" refused the
    // touch and "below" never saw its began, so in that case nobody hears it.
    EXPECT_EQ(send(Code::ENDED), c.allAtOnce ? Labels{"above:ended:0"} : Labels{});
    // Balances the retain above. Without it the node would outlive the test.
    below->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchSwitchOffTest,
                         testing::Values(SwitchOffCase{"one_by_one_disabled", SwitchOff::DISABLE, false},
                                         SwitchOffCase{"one_by_one_paused", SwitchOff::PAUSE_NODE, false},
                                         SwitchOffCase{"one_by_one_removed", SwitchOff::REMOVE_NODE, false},
                                         SwitchOffCase{"all_at_once_disabled", SwitchOff::DISABLE, true},
                                         SwitchOffCase{"all_at_once_paused", SwitchOff::PAUSE_NODE, true},
                                         SwitchOffCase{"all_at_once_removed", SwitchOff::REMOVE_NODE, true}),
                         [](const testing::TestParamInfo<SwitchOffCase>& info) {
                             return std::string(info.param.name);
                         });

// A listener switched off while it holds a touch keeps no claim on it once the touch is over: a
// later touch at the same address is not taken for it.
TEST_F(TouchDispatchTest, AClaimOutlivesNoTouchItsListenerMissedTheEndOf) {
    auto* listener = oneByOne("a", true, false);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN);
    listener->setEnabled(false);
    // The listener is not called while disabled, but the dispatcher still has to drop its claim at
    // this point, which the next line checks.
    EXPECT_EQ(send(Code::ENDED), Labels{});
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    listener->setEnabled(true);
    // No new began was sent, so only a leftover claim could make this moved audible once the
    // listener is enabled again.
    EXPECT_EQ(send(Code::MOVED), Labels{});
}

namespace {

// Crosses two ways of losing the camera with two ways of ending a touch, which gives the four
// cases below.
struct CameraGoneCase {
    const char* name;
    bool removeCamera;
    Code end;
};

class TouchCameraGoneTest : public TouchDispatchTest, public testing::WithParamInterface<CameraGoneCase> {};

}  // namespace

// A listener seen only through a second camera claims a touch; the camera is then hidden or taken
// out of the scene. The rest of the touch still reaches the listener that claimed it, and only it.
TEST_P(TouchCameraGoneTest, AClaimedTouchReachesItsListenerToTheEndWhateverBecameOfItsCamera) {
    const CameraGoneCase& c = GetParam();
    Scene* scene = runScene();
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    second->setDepth(1);
    scene->addChild(second);
    Node* node = addNode(scene, "menu");
    node->setCameraMask(2);
    // Claims and swallows, so "other" is not even offered the began. Its silence in the later
    // phases then shows that losing the camera does not open the touch to new listeners.
    auto* listener = oneByOne("menu", true, true);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // A listener on the same camera that never claims: it hears nothing of the touch's later phases.
    Node* other = addNode(scene, "other", -1);
    // The order of -1 puts this node below "menu", which is therefore asked first and takes the
    // touch.
    other->setCameraMask(2);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("other", false, false), other);

    EXPECT_EQ(send(Code::BEGAN), Labels{"menu:began:0"});
    if (c.removeCamera) {
        // The pointer is not used again after this, as the scene may have held the last reference
        // to the camera.
        second->removeFromParent();
    } else {
        second->setVisible(false);
    }
    // The walk over visible cameras no longer finds the node, so the delivery has to come from the
    // claim itself.
    EXPECT_EQ(send(Code::MOVED), Labels{"menu:moved:0"});
    // Delivering to a listener whose camera is gone must not leave a visiting camera set either.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(send(c.end), Labels{std::string("menu:") + phaseName(c.end) + ":0"});
    // The claim must end here even though no camera leads to the node, or the next touch could be
    // mistaken for this one.
    EXPECT_TRUE(listener->getClaimedTouches().empty());
    // Nothing shows either node now: a new touch reaches neither.
    EXPECT_EQ(send(Code::BEGAN), Labels{});
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchCameraGoneTest,
                         testing::Values(CameraGoneCase{"hidden_ended", false, Code::ENDED},
                                         CameraGoneCase{"hidden_cancelled", false, Code::CANCELLED},
                                         CameraGoneCase{"removed_ended", true, Code::ENDED},
                                         CameraGoneCase{"removed_cancelled", true, Code::CANCELLED}),
                         [](const testing::TestParamInfo<CameraGoneCase>& info) {
                             return std::string(info.param.name);
                         });

// A node two cameras show: the listener claims the touch through the first camera that offers it, and
// hears each later phase once, not once per camera.
TEST_F(TouchDispatchTest, AListenerSeenThroughTwoCamerasHearsEachPhaseOfItsTouchOnce) {
    Scene* scene = runScene();
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    second->setDepth(1);
    scene->addChild(second);
    Node* node = addNode(scene, "both");
    node->setCameraMask(3);
    // Does not swallow, so that swallowing cannot be what keeps the touch from being offered again
    // through the default camera. The claim alone has to prevent it.
    auto* listener = oneByOne("both", true, false);
    std::vector<const Camera*> visiting;
    auto moved = listener->onTouchMoved;
    listener->onTouchMoved = [&visiting, moved](Touch* touch, Event* event) {
        visiting.push_back(Camera::getVisitingCamera());
        moved(touch, event);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    // Unlike the camera test above, where the same mask gave two began calls, the listener claims
    // at its first chance and is not asked a second time.
    EXPECT_EQ(send(Code::BEGAN), Labels{"both:began:0"});
    EXPECT_EQ(listener->getClaimedTouches().size(), 1u);
    EXPECT_EQ(send(Code::MOVED), Labels{"both:moved:0"});
    // A single moved, delivered while the second camera is visiting. Its depth of 1 puts it ahead
    // of the default camera, so it is the one through which the touch was claimed.
    EXPECT_EQ(visiting, std::vector<const Camera*>{second});
    EXPECT_EQ(send(Code::ENDED), Labels{"both:ended:0"});
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}
