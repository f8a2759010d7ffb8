/*
 * Checks how a view fits a design resolution into a frame of pixels, and how it turns the
 * platform's touch ids into touches with small slot numbers. The resolution tests create a view of
 * known frame size, set a design size under a policy and compare scale, viewport and visible area
 * with worked figures. The touch tests send pixel points into a FILL view and read them back from
 * a listener on the director's event dispatcher. Touches that are down sit in a table shared by
 * the process, so one left down would take a slot from the next test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/loop/GLView.h"
#include "ember/scene/EventDispatcher.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {
namespace {

using Policy = GLView::ResolutionPolicy;

// ---- Design resolution ----

struct PolicyCase {
    // The policy is the input; the other fields are what a 1136x640 frame must give for a
    // requested design of 800x480.
    Policy policy;
    float scaleX, scaleY;
    // In frame pixels. The origin goes negative where the scaled design overflows the frame and is
    // cropped evenly on both sides.
    Rect viewport;
    // The design size after the policy has acted, which the FIXED policies change from the
    // requested one.
    Size design;
    // In design units, like the origin below: the part of the design that the frame really shows.
    Size visibleSize;
    Vec2 visibleOrigin;
};

class GLViewResolutionTest : public DirectorFixture {};

// The width ratio is 1136 / 800 = 1.42 and the height ratio 640 / 480 = 4/3. FIT takes the
// smaller, so the viewport is 800 * 4/3 = 1066.67 wide with bars of 34.67. FILL takes the larger,
// so it is 480 * 1.42 = 681.6 high, starts at (640 - 681.6) / 2 = -20.8 and shows 640 / 1.42 =
// 450.70 units. FIXED_HEIGHT widens the design to 1136 / (4/3) = 852; FIXED_WIDTH rounds 450.70 up
// to 451, which overflows the frame by 0.42 pixels.
TEST_F(GLViewResolutionTest, PoliciesAtTheWideScreenAgainstTheGameDesign) {
    const float third = 4.0f / 3.0f;
    const PolicyCase cases[] = {
        {Policy::STRETCH, 1.42f, third, Rect(0, 0, 1136, 640), Size(800, 480), Size(800, 480), Vec2(0, 0)},
        {Policy::UNSET, 1.42f, third, Rect(0, 0, 1136, 640), Size(800, 480), Size(800, 480), Vec2(0, 0)},
        {Policy::FIT, third, third, Rect(34.6667f, 0, 1066.6667f, 640), Size(800, 480), Size(800, 480),
         Vec2(0, 0)},
        {Policy::FILL, 1.42f, 1.42f, Rect(0, -20.8f, 1136, 681.6f), Size(800, 480), Size(800, 450.7042f),
         Vec2(0, 14.6479f)},
        {Policy::FIXED_HEIGHT, third, third, Rect(0, 0, 1136, 640), Size(852, 480), Size(852, 480),
         Vec2(0, 0)},
        {Policy::FIXED_WIDTH, 1.42f, 1.42f, Rect(0, -0.21f, 1136, 640.42f), Size(800, 451), Size(800, 451),
         Vec2(0, 0)},
    };
    for (const PolicyCase& c : cases) {
        // Several rows share the same figures, so a failure has to name its policy.
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(c.policy));
        FakeGLView* view = FakeGLView::create(1136, 640);
        view->setDesignResolutionSize(800, 480, c.policy);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-5);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-5);
        const Rect& viewport = view->getViewportRect();
        EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(viewport.size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(viewport.size.height, c.viewport.size.height, 1e-3);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 1e-3);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
        const Rect visible = view->getVisibleRect();
        EXPECT_FLOAT_EQ(visible.origin.y, view->getVisibleOrigin().y);
        EXPECT_FLOAT_EQ(visible.size.height, view->getVisibleSize().height);
        // The director lays out in the design size.
        EXPECT_FLOAT_EQ(director->getWinSize().width, c.design.width);
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.design.height);
    }
}

// A zero in either dimension rejects the whole call, policy included, so the FIT state from the
// first call must survive both later ones.
TEST_F(GLViewResolutionTest, AZeroDesignSizeChangesNothing) {
    FakeGLView* view = FakeGLView::create(1136, 640);
    view->setDesignResolutionSize(800, 480, Policy::FIT);
    view->setDesignResolutionSize(0, 320, Policy::FILL);
    view->setDesignResolutionSize(480, 0, Policy::STRETCH);
    EXPECT_EQ(view->getResolutionPolicy(), Policy::FIT);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 800);
    EXPECT_NEAR(view->getScaleX(), 4.0f / 3.0f, 1e-6);
}

// With an empty frame there is no ratio to compute: the scale stays 1, the viewport stays empty
// and the director's window size is still 0.
TEST_F(GLViewResolutionTest, BeforeTheFrameIsKnownTheDesignIsOnlyStored) {
    FakeGLView* view = FakeGLView::create(0, 0);
    view->setDesignResolutionSize(800, 480, Policy::FILL);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 800);
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getViewportRect().size.width, 0.0f);
    EXPECT_EQ(director->getWinSize().width, 0.0f);
}

TEST_F(GLViewResolutionTest, SettingTheFrameSizeSetsTheDesignSizeToo) {
    FakeGLView* view = FakeGLView::create(10, 10);
    view->setFrameSize(320, 200);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 320);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 200);
}

// The attributes are static and outlive the test, so the initial set is put back at the end. The
// checks before that are EXPECTs, which let the test run on to the restore even when one fails.
TEST(GLViewContextAttributes, StartAtTheDefaultsAndAreReplacedWhole) {
    const GLContextAttributes initial = GLView::getGLContextAttributes();
    EXPECT_EQ(initial.redBits, 5);
    EXPECT_EQ(initial.greenBits, 6);
    EXPECT_EQ(initial.blueBits, 5);
    EXPECT_EQ(initial.alphaBits, 0);
    EXPECT_EQ(initial.depthBits, 16);
    EXPECT_EQ(initial.stencilBits, 0);
    GLView::setGLContextAttributes({8, 8, 8, 8, 24, 8});
    EXPECT_EQ(GLView::getGLContextAttributes().alphaBits, 8);
    EXPECT_EQ(GLView::getGLContextAttributes().stencilBits, 8);
    GLView::setGLContextAttributes(initial);
}

// ---- Touches ----

struct TouchRecord {
    // Values copied out of the Touch during the callback, since the view drops its reference to
    // the object when the touch ends.
    std::string phase;
    int id;
    Vec2 location;
};

class GLViewTouchTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // FILL makes both scales 1.42 and shifts the viewport by -20.8, so a missing offset or
        // scale shows up in the recorded points.
        view = attachView(1136, 640, 800, 480, Policy::FILL);
        auto* listener = EventListenerTouchAllAtOnce::create();
        const auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                // Counted once per callback while heard grows once per touch, which lets a test
                // tell one call with two touches from two calls.
                ++events;
                for (Touch* t : touches) heard.push_back({phase, t->getId(), t->getLocationInView()});
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override {
        // Leave the process-wide table empty for the next test.
        for (intptr_t id : begun) {
            float x = 0, y = 0;
            view->handleTouchesCancel(1, &id, &x, &y);
        }
        DirectorFixture::TearDown();
    }

    void began(intptr_t id, float x = 0, float y = 0) {
        // Noted before the view sees it, so TearDown covers the id whether or not the view accepts
        // it.
        begun.push_back(id);
        view->handleTouchesBegin(1, &id, &x, &y);
    }
    void moved(intptr_t id, float x = 0, float y = 0) { view->handleTouchesMove(1, &id, &x, &y); }
    void ended(intptr_t id, float x = 0, float y = 0) { view->handleTouchesEnd(1, &id, &x, &y); }

    std::vector<int> ids() const {
        std::vector<int> result;
        for (const TouchRecord& r : heard) result.push_back(r.id);
        return result;
    }

    FakeGLView* view = nullptr;
    std::vector<intptr_t> begun;
    std::vector<TouchRecord> heard;
    int events = 0;
};

// A point becomes (pixel - viewport origin) / scale: 142 / 1.42 = 100 and (121.2 + 20.8) / 1.42 =
// 100. The last point lies below the 640 pixel frame and still maps to (681.6 / 1.42) = 480, so
// points are not clamped to the frame.
TEST_F(GLViewTouchTest, PointsAreTakenFromPixelsIntoTheDesignArea) {
    // The FILL viewport starts at (0, -20.8): that pixel is the design origin.
    began(100, 0, -20.8f);
    moved(100, 142, 121.2f);
    ended(100, 1136, 660.8f);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_NEAR(heard[0].location.x, 0, 1e-4);
    EXPECT_NEAR(heard[0].location.y, 0, 1e-4);
    EXPECT_NEAR(heard[1].location.x, 100, 1e-3);
    EXPECT_NEAR(heard[1].location.y, 100, 1e-3);
    EXPECT_NEAR(heard[2].location.x, 800, 1e-3);
    EXPECT_NEAR(heard[2].location.y, 480, 1e-3);
    EXPECT_EQ(heard[0].phase, "began");
    EXPECT_EQ(heard[2].phase, "ended");
}

// Fifteen slots, 0 to 14, go out in order; the id 1015 finds none free and causes no dispatch.
TEST_F(GLViewTouchTest, SlotsAreTheLowestFreeAndTheSixteenthTouchIsIgnored) {
    for (intptr_t id = 1000; id < 1016; ++id) began(id);
    EXPECT_EQ(events, 15);
    std::vector<int> expected;
    for (int slot = 0; slot < 15; ++slot) expected.push_back(slot);
    EXPECT_EQ(ids(), expected);

    // The sixteenth is not down: its moves and ends are ignored too.
    heard.clear();
    moved(1015);
    ended(1015);
    EXPECT_TRUE(heard.empty());

    // Ending slot 3 frees it for the next touch.
    ended(1003);
    began(2000);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].phase, "began");
    EXPECT_EQ(heard[1].id, 3);
}

// An id that is already down keeps its first touch, and a move or end of an id that is not down
// reaches no listener.
TEST_F(GLViewTouchTest, ADuplicateBeganOrAnUnknownTouchIsIgnored) {
    began(7, 10, 10);
    began(7, 50, 50);
    moved(8);
    ended(9);
    EXPECT_EQ(events, 1);
    ASSERT_EQ(heard.size(), 1u);

    // One call of several inputs dispatches once, with only the touches that are down.
    intptr_t ids[3] = {7, 8, 7};
    float xs[3] = {20, 30, 40}, ys[3] = {20, 30, 40};
    view->handleTouchesMove(3, ids, xs, ys);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(heard.size(), 3u);
}

// The test's own retain keeps the object readable after its end, so the count shows which
// references the view holds.
TEST_F(GLViewTouchTest, ATouchKeepsItsObjectUntilItsEndAndIsReleasedThen) {
    Touch* seen = nullptr;
    auto* keeper = EventListenerTouchAllAtOnce::create();
    keeper->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        seen = touches[0];
        seen->retain();
    };
    keeper->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) { EXPECT_EQ(touches[0], seen); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keeper, 2);
    began(1, 0, 0);
    moved(1, 14.2f, 0);
    ASSERT_NE(seen, nullptr);
    // One reference belongs to the table and one to the retain above.
    EXPECT_EQ(seen->getReferenceCount(), 2u);
    EXPECT_NEAR(seen->getPreviousLocationInView().x, 0, 1e-4);
    // 14.2 pixels / 1.42 = 10 design units, while the previous location still holds the point of
    // the began.
    EXPECT_NEAR(seen->getLocationInView().x, 10, 1e-4);
    ended(1, 14.2f, 0);
    EXPECT_EQ(seen->getReferenceCount(), 1u);  // the table's reference went with the end
    seen->release();
}

// The second touch gets slot 0 again, which it could not if the cancelled one still held it.
TEST_F(GLViewTouchTest, CancelFreesTheSlotLikeEnd) {
    began(5);
    intptr_t id = 5;
    float x = 0, y = 0;
    view->handleTouchesCancel(1, &id, &x, &y);
    began(6);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[1].phase, "cancelled");
    EXPECT_EQ(heard[2].id, 0);
}

}  // namespace
}  // namespace ember::test
