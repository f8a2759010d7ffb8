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
        touches[0].setTouchInfo(0, 10, 10);
        touches[1].setTouchInfo(1, 20, 20);
    }

    // A per-touch listener recording "label:phase:touch id"; began answers claim.
    EventListenerTouchOneByOne* oneByOne(const std::string& label, bool claim, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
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
        auto make = [this, label](Code code) {
            return [this, label, code](const std::vector<Touch*>& list, Event*) {
                std::string ids;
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

    Labels send(Code code, std::vector<Touch*> list) {
        heard.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
        return heard;
    }
    Labels send(Code code) { return send(code, {&touches[0]}); }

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
        auto* listener = oneByOne("a", false, false);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        EXPECT_EQ(send(Code::BEGAN), Labels{"a:began:0"});
        EXPECT_EQ(send(later), Labels{});
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        dispatcher->removeEventListener(listener);
    }
}

TEST_F(TouchDispatchTest, CancelledEndsAClaimToo) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("a", true, false), 1);
    send(Code::BEGAN);
    EXPECT_EQ(send(Code::CANCELLED), Labels{"a:cancelled:0"});
    EXPECT_EQ(send(Code::ENDED), Labels{});
}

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
    dispatcher->addEventListenerWithFixedPriority(oneByOne("upper", c.upperClaims, c.upperSwallows), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    if (c.withAllAtOnce) dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 3);
    EXPECT_EQ(send(Code::BEGAN), c.began);
    EXPECT_EQ(send(Code::MOVED), c.moved);
}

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
    picky->onTouchBegan = [this](Touch* touch, Event*) {
        record("picky", Code::BEGAN, touch);
        return touch->getId() == 0;
    };
    dispatcher->addEventListenerWithFixedPriority(picky, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);

    EXPECT_EQ(send(Code::BEGAN, {&touches[0], &touches[1]}),
              (Labels{"picky:began:0", "picky:began:1", "all:began:1"}));
    // Without a one-by-one listener of its own, a phase keeps every touch.
    dispatcher->removeEventListener(picky);
    EXPECT_EQ(send(Code::ENDED, {&touches[0], &touches[1]}), Labels{"all:ended:01"});
}

TEST_F(TouchDispatchTest, StoppingInAOneByOneListenerEndsTheWholeDispatch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        record("stopper", Code::BEGAN, touch);
        event->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 3);
    EXPECT_EQ(send(Code::BEGAN, {&touches[0], &touches[1]}), Labels{"stopper:began:0"});
}

TEST_F(TouchDispatchTest, ACloneStartsWithTheClaimedTouches) {
    auto* listener = oneByOne("a", true, false);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    send(Code::BEGAN);
    ASSERT_EQ(listener->getClaimedTouches().size(), 1u);
    dispatcher->removeEventListener(listener);

    EventListenerTouchOneByOne* copy = listener->clone();
    EXPECT_EQ(copy->getClaimedTouches(), listener->getClaimedTouches());
    dispatcher->addEventListenerWithFixedPriority(copy, 1);
    EXPECT_EQ(send(Code::ENDED), Labels{"a:ended:0"});
}

TEST_F(TouchDispatchTest, RemovingAListenerInsideBeganStopsItsClaim) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        record("self", Code::BEGAN, touch);
        dispatcher->removeEventListener(listener);
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("lower", true, false), 2);
    // Unregistered when began returns: not claimed, not swallowed.
    EXPECT_EQ(send(Code::BEGAN), (Labels{"self:began:0", "lower:began:0"}));
    EXPECT_TRUE(listener->getClaimedTouches().empty());
}

TEST_F(TouchDispatchTest, SceneGraphListenersHearTopmostFirstAndSetTheTarget) {
    Scene* scene = runScene();
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front");
    std::vector<Node*> targets;
    for (Node* node : {back, front}) {
        auto* listener = oneByOne(node->getName(), false, false);
        auto began = listener->onTouchBegan;
        listener->onTouchBegan = [&targets, began](Touch* touch, Event* event) {
            targets.push_back(event->getCurrentTarget());
            return began(touch, event);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    dispatcher->addEventListenerWithFixedPriority(oneByOne("-1", false, false), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("5", false, false), 5);

    EXPECT_EQ(send(Code::BEGAN), (Labels{"-1:began:0", "front:began:0", "back:began:0", "5:began:0"}));
    EXPECT_EQ(targets, (std::vector<Node*>{front, back}));
}

TEST_F(TouchDispatchTest, SceneGraphListenersNeedARunningSceneAndAVisibleCamera) {
    Scene* scene = Scene::create();
    Node* node = addNode(scene, "node");
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("node", false, false), node);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("fixed", false, false), 1);
    EXPECT_EQ(send(Code::BEGAN), Labels{"fixed:began:0"});

    director->pushScene(scene);
    director->setNextScene();
    EXPECT_EQ(send(Code::BEGAN), (Labels{"node:began:0", "fixed:began:0"}));

    scene->getDefaultCamera()->setVisible(false);
    EXPECT_EQ(send(Code::BEGAN), Labels{"fixed:began:0"});
}

TEST_F(TouchDispatchTest, CamerasDeliverToTheNodesTheirFlagMatchesLastCameraFirst) {
    Scene* scene = runScene();
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    second->setDepth(1);  // renders after the default camera, so it hears first
    scene->addChild(second);
    ASSERT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(scene->getCameras().back(), second);

    Node* onDefault = addNode(scene, "default");
    Node* onSecond = addNode(scene, "second");
    onSecond->setCameraMask(2);
    Node* onBoth = addNode(scene, "both");
    onBoth->setCameraMask(3);
    std::vector<const Camera*> visiting;
    for (Node* node : {onDefault, onSecond, onBoth}) {
        auto* listener = oneByOne(node->getName(), false, false);
        auto began = listener->onTouchBegan;
        listener->onTouchBegan = [&visiting, began](Touch* touch, Event* event) {
            visiting.push_back(Camera::getVisitingCamera());
            return began(touch, event);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    EXPECT_EQ(send(Code::BEGAN),
              (Labels{"both:began:0", "second:began:0", "both:began:0", "default:began:0"}));
    EXPECT_EQ(visiting, (std::vector<const Camera*>{second, second, scene->getDefaultCamera(),
                                                    scene->getDefaultCamera()}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(TouchDispatchTest, AllAtOnceListenersFollowTheSameOrder) {
    Scene* scene = runScene();
    Node* back = addNode(scene, "back");
    Node* front = addNode(scene, "front", 0, 0);
    dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("back"), back);
    dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("front"), front);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("-3"), -3);
    EXPECT_EQ(send(Code::MOVED), (Labels{"-3:moved:0", "front:moved:0", "back:moved:0"}));
}

TEST_F(TouchDispatchTest, ListenersAddedInsideATouchCallbackWaitForTheNextTouch) {
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        dispatcher->addEventListenerWithFixedPriority(oneByOne("added", true, false), 5);
        dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 6);
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    EXPECT_EQ(send(Code::BEGAN), Labels{});
    dispatcher->removeEventListener(adder);
    EXPECT_EQ(send(Code::BEGAN), (Labels{"added:began:0", "all:began:0"}));
}
