/*
 * Drives interval actions by hand and checks the values they leave on a node. The shared helper
 * starts an action on a node, feeds it progress values and compares one property after each. A run
 * starts from wherever the previous one left the node, so within a test the expected numbers chain
 * from call to call and the order of calls matters. Where actions must overlap or follow each
 * other, the tests run them through the action manager instead, with a tick of zero before any
 * real time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ember/scene/BezierBy.h"
#include "ember/scene/FadeTo.h"
#include "ember/scene/JumpBy.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/RotateBy.h"
#include "ember/scene/RotateTo.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Sequence.h"
#include "tests/scene/ActionTestSupport.h"

namespace ember::test {
namespace {

using NodeActionsTest = ActionFixture;

// Applies the progress values in turn and reads the node after each.
template <typename Read>
void expectTimeline(ActionInterval* action, Node* node, const std::vector<float>& progress,
                    const std::vector<float>& expected, Read read) {
    // The action takes its start values from the node here, so the node must be set up before the
    // call. The same action can be passed in again for a fresh run.
    action->startWithTarget(node);
    // The expected values are indexed by the progress count, so that list needs at least as many
    // entries.
    for (size_t i = 0; i < progress.size(); ++i) {
        action->update(progress[i]);
        EXPECT_NEAR(read(node), expected[i], 1e-3f) << "at progress " << progress[i];
    }
}

TEST_F(NodeActionsTest, MoveByAndMoveTo) {
    Node* node = makeNode();
    node->setPosition(10, 20);
    MoveBy* move = MoveBy::create(2, Vec2(30, -10));
    expectTimeline(move, node, {0, 0.5f, 1}, {10, 25, 40}, [](Node* n) { return n->getPositionX(); });
    EXPECT_FLOAT_EQ(node->getPositionY(), 10);
    // The reverse starts at x 40, where the first run ended, and takes off 30 to reach 10. The
    // clone then climbs from 10 back to 40, the start the MoveTo below relies on.
    expectTimeline(move->reverse(), node, {1}, {10}, [](Node* n) { return n->getPositionX(); });
    expectTimeline(move->clone(), node, {1}, {40}, [](Node* n) { return n->getPositionX(); });
    // The offset has no x or y part, so z goes to 8 * 0.25 = 2 while x stays at 40.
    MoveBy* deep = MoveBy::create(1, Vec3(0, 0, 8));
    expectTimeline(deep, node, {0.25f}, {2}, [](Node* n) { return n->getPositionZ(); });

    MoveTo* to = MoveTo::create(1, Vec2(100, 100));
    // Starts at x 40, so halfway is (40 + 100) / 2 = 70.
    expectTimeline(to, node, {0, 0.5f, 1}, {40, 70, 100}, [](Node* n) { return n->getPositionX(); });
    EXPECT_FLOAT_EQ(node->getPositionY(), 100);
    // An absolute target says nothing of where the node came from, so the reverse is null and
    // callers must be ready for that.
    EXPECT_EQ(to->reverse(), nullptr);
    expectTimeline(to->clone(), node, {1}, {100}, [](Node* n) { return n->getPositionX(); });
}

TEST_F(NodeActionsTest, MovesStackWithEachOtherAndWithDirectChanges) {
    Node* node = makeNode();
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->runAction(MoveBy::create(1, Vec2(0, 20)));
    node->runAction(JumpBy::create(1, Vec2(100, 0), 5, 2));
    manager()->update(0);
    manager()->update(0.5f);
    // A direct change in the same frame is carried into the moves' starts.
    node->setPosition(node->getPosition() + Vec2(1000, 0));
    // The moves and the jump end in this tick. x sums 10 from the first move, 100 from the jump
    // and 1000 from the direct change; y has only the second move's 20, as the jump is back at its
    // base line. An action that wrote its own start plus offset, ignoring the others, would wipe
    // out their share.
    manager()->update(0.5f);
    EXPECT_NEAR(node->getPositionX(), 1110, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 20, 1e-3f);

    Node* curved = makeNode();
    curved->runAction(BezierBy::create(1, BezierConfig{Vec2(50, 0), Vec2(0, 40), Vec2(50, 40)}));
    curved->runAction(MoveBy::create(1, Vec2(0, -30)));
    manager()->update(0);
    // The tick is longer than the one-second duration, yet both actions stop exactly at their
    // ends: y is the curve's 0 plus the move's -30.
    manager()->update(2);
    EXPECT_NEAR(curved->getPositionX(), 50, 1e-3f);
    EXPECT_NEAR(curved->getPositionY(), -30, 1e-3f);
}

TEST_F(NodeActionsTest, JumpByHopsOnTheWayToItsOffset) {
    Node* node = makeNode();
    // Two hops share the run, so each takes half of the progress. At 0.25 the first is at its top:
    // 8 plus a quarter of the climb, 2.5, gives 10.5. At 0.75 it is 8 + 7.5 = 15.5.
    JumpBy* jump = JumpBy::create(1, Vec2(40, 10), 8, 2);
    // At its base line (plus the climb of the offset) at 0, 0.5 and 1, at full height at 0.25, 0.75.
    expectTimeline(jump, node, {0, 0.25f, 0.5f, 0.75f, 1}, {0, 10.5f, 5, 15.5f, 10},
                   [](Node* n) { return n->getPositionY(); });
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3f);
    // The reverse negates the offset but not the height: it still hops upwards while sinking from
    // 10 to 0. A negated height would give -0.5 at 0.25 instead of 15.5.
    expectTimeline(jump->reverse(), node, {0.25f, 1}, {10 - 2.5f + 8, 0},
                   [](Node* n) { return n->getPositionY(); });
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3f);

    Node* still = makeNode();
    // With a negative jump count the action can still be started and updated, but it leaves the
    // node where it is, in x as well as y.
    JumpBy* refused = JumpBy::create(1, Vec2(40, 10), 8, -1);
    expectTimeline(refused, still, {0.25f, 0.5f, 1}, {0, 0, 0}, [](Node* n) { return n->getPositionY(); });
    EXPECT_EQ(still->getPositionX(), 0);
    expectTimeline(jump->clone(), still, {0.25f}, {10.5f}, [](Node* n) { return n->getPositionY(); });
}

TEST_F(NodeActionsTest, BezierByFollowsTheCurveAndItsReverseRunsItBack) {
    Node* node = makeNode();
    // The end position comes first, then the two control points, all as offsets from the node's
    // start.
    const BezierConfig config{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)};
    BezierBy* curve = BezierBy::create(1, config);
    // B(0.5) = 0.375 * c1 + 0.375 * c2 + 0.125 * end.
    expectTimeline(curve, node, {0, 0.5f, 1}, {0, 75, 0}, [](Node* n) { return n->getPositionY(); });
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3f);
    // The reverse follows the same curve from its other end: the end is negated, and the control
    // points swap places and are measured from the old end. The new first point is (100, 100) -
    // (100, 0) = (0, 100), the new second one (0, 100) - (100, 0) = (-100, 100).
    BezierBy* back = curve->reverse();
    EXPECT_EQ(back->getConfig().endPosition, Vec2(-100, 0));
    EXPECT_EQ(back->getConfig().controlPoint1, Vec2(0, 100));
    EXPECT_EQ(back->getConfig().controlPoint2, Vec2(-100, 100));
    expectTimeline(back, node, {0.5f, 1}, {75, 0}, [](Node* n) { return n->getPositionY(); });
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3f);
    EXPECT_EQ(curve->clone()->getConfig().controlPoint2, config.controlPoint2);
}

TEST_F(NodeActionsTest, RotateToTakesTheShorterTurn) {
    struct Case {
        float from;
        float to;
        float halfway;
        float end;
    };
    // The start is first brought within one turn, so 720 counts as 0, then a difference beyond
    // half a turn goes the other way round: 10 - 350 = -340 becomes +20. Exactly 180 is left as it
    // is and turns forwards. The end is not wrapped, so 350 to 10 finishes at 370.
    const Case cases[] = {
        {350, 10, 360, 370},    // +20, not -340
        {-190, 0, -275, -360},  // -170
        {10, 350, 0, -10},      // -20
        {720, 90, 45, 90},      // the start within one turn
        {0, 180, 90, 180},
    };
    for (const Case& c : cases) {
        Node* node = makeNode();
        node->setRotation(c.from);
        expectTimeline(RotateTo::create(1, c.to), node, {0.5f, 1}, {c.halfway, c.end},
                       [](Node* n) { return n->getRotation(); });
    }
    // Different skews turn each on its own.
    Node* skewed = makeNode();
    skewed->setRotationSkewX(0);
    skewed->setRotationSkewY(90);
    // The Y skew falls from 90 to 45 while the X skew rises from 0 to 45. Both are then equal, so
    // the last check can read them as one rotation.
    expectTimeline(RotateTo::create(1, 45), skewed, {1}, {45}, [](Node* n) { return n->getRotationSkewY(); });
    EXPECT_FLOAT_EQ(skewed->getRotationSkewX(), 45);
    EXPECT_EQ(RotateTo::create(1, 45)->reverse(), nullptr);
    expectTimeline(RotateTo::create(1, 30)->clone(), skewed, {1}, {30},
                   [](Node* n) { return n->getRotation(); });
}

TEST_F(NodeActionsTest, RotateByTurnsByItsAngle) {
    Node* node = makeNode();
    node->setRotation(350);
    RotateBy* turn = RotateBy::create(1, 30);
    // The angle is added without wrapping at 360. The reverse and the clone go back to 350 and up
    // to 380 again, which is where the skew turn below begins: 380 + 20 for Y and 380 + 10 for X.
    expectTimeline(turn, node, {0.5f, 1}, {365, 380}, [](Node* n) { return n->getRotation(); });
    expectTimeline(turn->reverse(), node, {1}, {350}, [](Node* n) { return n->getRotation(); });
    expectTimeline(turn->clone(), node, {1}, {380}, [](Node* n) { return n->getRotation(); });

    RotateBy* skew = RotateBy::create(1, 10, 20);
    expectTimeline(skew, node, {1}, {400}, [](Node* n) { return n->getRotationSkewY(); });
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 390);

    Node* spatial = makeNode();
    RotateBy* threeD = RotateBy::create(1, Vec3(10, 20, 30));
    expectTimeline(threeD, spatial, {0.5f}, {10}, [](Node* n) { return n->getRotation3D().y; });
    EXPECT_FLOAT_EQ(spatial->getRotation3D().x, 5);
    EXPECT_FLOAT_EQ(spatial->getRotation3D().z, 15);
    // The run before stopped at half, leaving y at 10, so a full reverse ends at 10 - 20 = -10 and
    // the clone brings it back to 10.
    expectTimeline(threeD->reverse(), spatial, {1}, {-10}, [](Node* n) { return n->getRotation3D().y; });
    expectTimeline(threeD->clone(), spatial, {1}, {10}, [](Node* n) { return n->getRotation3D().y; });
}

TEST_F(NodeActionsTest, ScaleToReachesItsScale) {
    Node* node = makeNode();
    node->setScale(2);
    ScaleTo* scale = ScaleTo::create(1, 4);
    expectTimeline(scale, node, {0.5f, 1}, {3, 4}, [](Node* n) { return n->getScaleX(); });
    EXPECT_FLOAT_EQ(node->getScaleY(), 4);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 4);
    // The form with two factors still sets z: it goes from 4 to 1 rather than keeping its value.
    ScaleTo* flat = ScaleTo::create(1, 1, 2);
    expectTimeline(flat, node, {1}, {1}, [](Node* n) { return n->getScaleX(); });
    EXPECT_FLOAT_EQ(node->getScaleY(), 2);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1);
    EXPECT_EQ(scale->reverse(), nullptr);
    expectTimeline(scale->clone(), node, {1}, {4}, [](Node* n) { return n->getScaleZ(); });
}

TEST_F(NodeActionsTest, FadesTruncateAndTheirReversesReturnToTheStart) {
    Node* node = makeNode();
    node->setOpacity(0);
    auto opacity = [](Node* n) { return static_cast<float>(n->getOpacity()); };
    // Half of 255 is 127.5, and the fraction is dropped, not rounded up to 128.
    expectTimeline(FadeIn::create(1), node, {0.5f, 1}, {127, 255}, opacity);

    node->setOpacity(200);
    FadeOut* out = FadeOut::create(1);
    // The reverse is made before the fade-out has run, so it cannot know the opacity to return to
    // yet. It has to get the 200 from its partner once the sequence has played that one.
    FadeTo* back = out->reverse();
    EXPECT_NE(dynamic_cast<FadeIn*>(back), nullptr);
    EXPECT_EQ(back->getReversePartner(), out);
    node->runAction(Sequence::create(out, back, nullptr));
    manager()->update(0);
    manager()->update(1);
    EXPECT_EQ(node->getOpacity(), 0);
    manager()->update(1);
    EXPECT_EQ(node->getOpacity(), 200);

    // The same the other way round.
    node->setOpacity(60);
    FadeIn* in = FadeIn::create(1);
    FadeTo* inBack = in->reverse();
    EXPECT_NE(dynamic_cast<FadeOut*>(inBack), nullptr);
    expectTimeline(in, node, {1}, {255}, opacity);
    // Runs from 255 back to the 60 its partner started at; halfway is 157.5, truncated to 157.
    expectTimeline(inBack, node, {0.5f, 1}, {157, 60}, opacity);
    // The partner link belongs to the one reversed action: clones of either fade have none.
    EXPECT_EQ(in->clone()->getReversePartner(), nullptr);
    EXPECT_EQ(inBack->clone()->getReversePartner(), nullptr);
}

TEST_F(NodeActionsTest, AReversedFadeKeepsItsPartnerAlive) {
    Node* node = makeNode();
    node->setOpacity(90);
    FadeOut* out = FadeOut::create(1);
    // This run gives the fade-out its start of 90, which the reverse reads from it later.
    runDirectly(out, node, {0, 1});
    EXPECT_EQ(node->getOpacity(), 0);
    FadeTo* back = out->reverse();
    // Must come before the pool is cleared, which would otherwise drop the reversed fade too.
    back->retain();
    // Only the reversed fade still holds the one it reverses.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(back->getReversePartner()->getReferenceCount(), 1u);
    runDirectly(back, node, {0, 1});
    EXPECT_EQ(node->getOpacity(), 90);
    back->release();
}

TEST_F(NodeActionsTest, AReversedFadeGoesBackToItsPartnersStartOnlyOnceThePartnerRan) {
    struct Case {
        const char* name;
        // Makes the action run on the node; `other` is a second node at opacity 50.
        std::function<FiniteTimeAction*(Node* other)> make;
        int end;  // the node starts at 100
    };
    // Without a partner that has run, a reversed fade goes to the full value of its own kind: 255
    // when it fades in, 0 when it fades out. Once the partner has run, it goes to that one's start
    // instead.
    const std::vector<Case> cases = {
        {"a fade-out's reverse on its own", [](Node*) { return FadeOut::create(1)->reverse(); }, 255},
        {"a fade-in's reverse on its own", [](Node*) { return FadeIn::create(1)->reverse(); }, 0},
        {"the reverse of a reverse on its own",
         [](Node*) { return FadeOut::create(1)->reverse()->reverse(); }, 0},
        {"a reversed sequence of fade-outs on its own",
         [](Node*) { return Sequence::create(FadeOut::create(1), FadeOut::create(1), nullptr)->reverse(); },
         255},
        {"a fade-out and its reverse",
         [](Node*) {
             // The sequence must hold the very action that was reversed, so that it runs first and
             // records the 100 to return to.
             FadeOut* out = FadeOut::create(1);
             return Sequence::create(out, out->reverse(), nullptr);
         },
         100},
        {"a fade-in and its reverse",
         [](Node*) {
             FadeIn* in = FadeIn::create(1);
             return Sequence::create(in, in->reverse(), nullptr);
         },
         100},
        {"a reverse whose partner ran on another node",
         [this](Node* other) {
             // The partner started at 50 on the other node, so the reverse ends there too,
             // although its own node began at 100.
             FadeOut* out = FadeOut::create(1);
             runDirectly(out, other, {0, 1});
             return out->reverse();
         },
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        node->setOpacity(100);
        Node* other = makeNode();
        other->setOpacity(50);
        FiniteTimeAction* action = c.make(other);
        ASSERT_NE(action, nullptr);
        node->runAction(action);
        manager()->update(0);
        // The longest cases last two seconds; the ticks after that show that the final opacity
        // stays put.
        for (int i = 0; i < 4; ++i) manager()->update(1);
        EXPECT_EQ(static_cast<int>(node->getOpacity()), c.end);
    }
}

TEST_F(NodeActionsTest, NodeActionsWithoutATargetDoNothing) {
    ActionInterval* actions[] = {MoveBy::create(1, Vec2(1, 1)),
                                 JumpBy::create(1, Vec2(1, 1), 1, 1),
                                 BezierBy::create(1, BezierConfig{}),
                                 RotateBy::create(1, 5),
                                 RotateTo::create(1, 5),
                                 ScaleTo::create(1, 2),
                                 FadeIn::create(1)};
    // None of these was started, so each has to cope with having no node. There is no expectation:
    // the test passes if every update returns.
    for (ActionInterval* action : actions) action->update(0.5f);
}

}  // namespace
}  // namespace ember::test
