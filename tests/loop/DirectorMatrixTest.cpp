/*
 * Tests the director's model-view, projection and texture matrix stacks, then the projections that
 * fill them and the point conversions that read them back. The stack tests change a stack through
 * the director and compare its top exactly, with captured logs counting the calls that were
 * refused. The projection tests attach a fake view, since the window size comes from it, and
 * rebuild the expected matrices by hand. A listener added before each of those tests counts the
 * announced projection changes, so expected counts depend on when the dispatcher is enabled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/loop/Director.h"
#include "ember/scene/EventDispatcher.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

using Stack = Director::MatrixStackType;

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    // A tolerance of 0, as most callers pass, demands equal elements; it suits matrices that were
    // only copied or computed by the same steps as the expected one.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void expectPointNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The projection top applied to a world point, in normalised device coordinates.
Vec2 toDevice(Director* director, const Vec3& point) {
    // The model-view stands on the right, so it is applied to the point first and the projection
    // second.
    const Mat4 clip = director->getMatrix(Stack::PROJECTION) * director->getMatrix(Stack::MODELVIEW);
    Vec4 out;
    clip.transformVector(Vec4(point.x, point.y, point.z, 1), &out);
    // The perspective divide. Under the orthographic projection w stays 1; under the perspective
    // one it is the distance in front of the eye, so the point must not lie in the eye's own
    // plane.
    return Vec2(out.x / out.w, out.y / out.w);
}

class DirectorMatrixTest : public DirectorFixture {};

TEST_F(DirectorMatrixTest, EachStackStartsWithOneIdentity) {
    for (Stack type : {Stack::MODELVIEW, Stack::PROJECTION, Stack::TEXTURE})
        expectMatrixNear(director->getMatrix(type), Mat4::IDENTITY, 0);
}

TEST_F(DirectorMatrixTest, PushCopiesTheTopAndPopBringsBackTheOneBelow) {
    const Mat4 a = translation(1, 2, 3);
    const Mat4 b = translation(10, 0, 0);
    director->loadMatrix(Stack::MODELVIEW, a);
    director->pushMatrix(Stack::MODELVIEW);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), a, 0);
    director->multiplyMatrix(Stack::MODELVIEW, b);
    // The product is translation(11, 2, 3). Only the pushed copy takes it, which is why the pop
    // below finds a unchanged.
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), a * b, 0);
    // The other stacks are untouched.
    expectMatrixNear(director->getMatrix(Stack::PROJECTION), Mat4::IDENTITY, 0);
    director->popMatrix(Stack::MODELVIEW);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), a, 0);
    director->loadIdentityMatrix(Stack::MODELVIEW);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), Mat4::IDENTITY, 0);
}

TEST_F(DirectorMatrixTest, ResetLeavesOneIdentityInEveryStack) {
    // Each stack gets a second entry and a top that is not the identity, so a reset that only
    // dropped entries or only overwrote the top would be noticed.
    for (Stack type : {Stack::MODELVIEW, Stack::PROJECTION, Stack::TEXTURE}) {
        director->pushMatrix(type);
        director->loadMatrix(type, translation(5, 5, 5));
    }
    director->resetMatrixStack();
    // Capture starts after the reset, so the count below covers the three pops alone. An entry
    // left over in some stack would let its pop succeed without a message and bring the count
    // under 3.
    LogCapture logs;
    for (Stack type : {Stack::MODELVIEW, Stack::PROJECTION, Stack::TEXTURE}) {
        expectMatrixNear(director->getMatrix(type), Mat4::IDENTITY, 0);
        director->popMatrix(type);  // only one left: refused
    }
    EXPECT_EQ(logs.count(), 3u);
}

TEST_F(DirectorMatrixTest, PoppingTheLastMatrixKeepsIt) {
    const Mat4 a = translation(4, 0, 0);
    director->loadMatrix(Stack::PROJECTION, a);
    LogCapture logs;
    // Both pops meet a stack of one entry: each is refused with one message, and the loaded matrix
    // stays on top.
    director->popMatrix(Stack::PROJECTION);
    director->popMatrix(Stack::PROJECTION);
    expectMatrixNear(director->getMatrix(Stack::PROJECTION), a, 0);
    ASSERT_EQ(logs.count(), 2u);
    EXPECT_NE(logs.first().find("popMatrix"), std::string::npos);
}

TEST_F(DirectorMatrixTest, AnOutOfRangeTypeReadsTheModelViewAndChangesNothing) {
    const Stack bogus = static_cast<Stack>(7);
    // The two stacks hold different matrices, so a bogus call that wrote into either one would
    // show in the checks below.
    director->loadMatrix(Stack::MODELVIEW, translation(1, 0, 0));
    director->loadMatrix(Stack::TEXTURE, translation(0, 1, 0));
    director->pushMatrix(bogus);
    director->loadMatrix(bogus, translation(9, 9, 9));
    director->multiplyMatrix(bogus, translation(9, 9, 9));
    director->loadIdentityMatrix(bogus);
    director->popMatrix(bogus);
    expectMatrixNear(director->getMatrix(bogus), translation(1, 0, 0), 0);
    expectMatrixNear(director->getMatrix(Stack::TEXTURE), translation(0, 1, 0), 0);
    // Still exactly one entry in the model-view stack: a further push and pop balance.
    director->pushMatrix(Stack::MODELVIEW);
    director->popMatrix(Stack::MODELVIEW);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), translation(1, 0, 0), 0);
}

// ---- Projection ----

class DirectorProjectionTest : public DirectorFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, because the listener is registered through the director it
        // provides.
        DirectorFixture::SetUp();
        listener = EventListenerCustom::create("director_projection_changed", [this](EventCustom* event) {
            ++projectionChanges;
            EXPECT_EQ(event->getUserData(), director);
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    EventListenerCustom* listener = nullptr;
    // Counts the events heard, not the calls to setProjection: a change made while the dispatcher
    // is off leaves it alone.
    int projectionChanges = 0;
};

TEST_F(DirectorProjectionTest, TheDefaultProjectionIsThreeDimensional) {
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);
}

TEST_F(DirectorProjectionTest, TwoDimensionalProjectionIsAnOrthographicWindow) {
    attachView(800, 480, 800, 480);
    director->setProjection(Director::Projection::TWO_D);
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);

    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 800, 0, 480, -1024, 1024, &expected);
    expectMatrixNear(director->getMatrix(Stack::PROJECTION), expected, 0);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), Mat4::IDENTITY, 0);
    // The window's corners land on the corners of device space: x = 0 gives 2 * 0 / 800 - 1 = -1,
    // and x = 800 gives 1.
    expectPointNear(toDevice(director, Vec3(0, 0, 0)), Vec2(-1, -1), 1e-6f);
    expectPointNear(toDevice(director, Vec3(800, 480, 0)), Vec2(1, 1), 1e-6f);

    // View points have y down.
    expectPointNear(director->convertToGL(Vec2(0, 0)), Vec2(0, 480));
    expectPointNear(director->convertToGL(Vec2(800, 480)), Vec2(800, 0));
    // Only y changes, to 480 - y: 100 becomes 380, and convertToUI turns 380 back into 100.
    expectPointNear(director->convertToGL(Vec2(200, 100)), Vec2(200, 380));
    expectPointNear(director->convertToUI(Vec2(200, 380)), Vec2(200, 100));
}

TEST_F(DirectorProjectionTest, ThreeDimensionalProjectionLooksAtTheWindowFromTheEyeDistance) {
    attachView(800, 480, 800, 480);
    director->setProjection(Director::Projection::THREE_D);
    // About 415.01 for a height of 480. The far plane below lies half a window height behind z =
    // 0, at about 655.01 from the eye.
    const float zeye = 480 / 1.1566f;
    EXPECT_FLOAT_EQ(director->getZEye(), zeye);

    Mat4 perspective, lookAt;
    Mat4::createPerspective(60, 800.0f / 480.0f, 10, zeye + 240, &perspective);
    // The eye stands over the window's centre and looks straight down the z axis with y up, so the
    // centre projects to (0, 0).
    Mat4::createLookAt(Vec3(400, 240, zeye), Vec3(400, 240, 0), Vec3(0, 1, 0), &lookAt);
    expectMatrixNear(director->getMatrix(Stack::PROJECTION), perspective * lookAt, 0);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), Mat4::IDENTITY, 0);

    // The eye distance is rounded: the plane z = 0 shows a hair more than the window (the exact
    // divisor would be 2 tan 30 degrees).
    const float k = 2 * std::tan(30 * 3.14159265f / 180) / 1.1566f;
    expectPointNear(toDevice(director, Vec3(400, 240, 0)), Vec2(0, 0), 1e-5f);
    // Here k is about 0.99836: at this eye distance the half height in view at z = 0 is about
    // 239.606 rather than 240, so the window's corners come out at about 1.0016 in device
    // coordinates.
    expectPointNear(toDevice(director, Vec3(0, 0, 0)), Vec2(-1 / k, -1 / k), 1e-4f);
    expectPointNear(toDevice(director, Vec3(800, 480, 0)), Vec2(1 / k, 1 / k), 1e-4f);

    // A view point lands on z = 0, y flipped, scaled about the centre by k.
    const auto world = [&](float x, float y) { return Vec2(400 + (x - 400) * k, 240 - (y - 240) * k); };
    for (const Vec2& p : {Vec2(0, 0), Vec2(800, 480), Vec2(400, 240), Vec2(100, 60)}) {
        SCOPED_TRACE(testing::Message() << "view point " << p.x << ", " << p.y);
        expectPointNear(director->convertToGL(p), world(p.x, p.y), 0.01f);
        // The way back starts from the computed world point, not from convertToGL's result, so an
        // error in one conversion cannot cancel an error in the other.
        expectPointNear(director->convertToUI(world(p.x, p.y)), p, 0.01f);
    }
    // The same corner as plain numbers, independent of the lambda: 400 - 400 * 0.99836 is about
    // 0.657, and 240 + 240 * 0.99836 about 479.606.
    expectPointNear(director->convertToGL(Vec2(0, 0)), Vec2(0.657f, 479.606f), 0.01f);
}

TEST_F(DirectorProjectionTest, CustomChangesNoMatrixButIsStoredAndAnnounced) {
    attachView(800, 480, 800, 480);
    // A matrix that is not the identity goes into both stacks, so resetting either would be seen
    // as much as loading a projection.
    const Mat4 own = translation(3, 2, 1);
    director->loadMatrix(Stack::PROJECTION, own);
    director->loadMatrix(Stack::MODELVIEW, own);
    // Attaching the view has already been announced, so the test compares against the count so far
    // instead of zero.
    const int before = projectionChanges;
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    EXPECT_EQ(projectionChanges, before + 1);
    expectMatrixNear(director->getMatrix(Stack::PROJECTION), own, 0);
    expectMatrixNear(director->getMatrix(Stack::MODELVIEW), own, 0);
}

TEST_F(DirectorProjectionTest, EveryProjectionIsAnnouncedOnceTheViewIsAttached) {
    director->setProjection(Director::Projection::TWO_D);  // no view: the dispatcher is still off
    EXPECT_EQ(projectionChanges, 0);
    // Attaching sets the projection before it enables the dispatcher; the design size then sets it
    // again, heard.
    attachView(800, 480, 800, 480);
    EXPECT_EQ(projectionChanges, 1);
    // The projection chosen before there was a view is the one applied on attaching, not the
    // three-dimensional default.
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    director->setProjection(Director::Projection::THREE_D);
    EXPECT_EQ(projectionChanges, 2);
    // The same view again: nothing; another view: the defaults and the projection again.
    director->setOpenGLView(director->getOpenGLView());
    EXPECT_EQ(projectionChanges, 2);
    // The dispatcher is already enabled by now and the test sets no design size on this view, so
    // the projection is heard once.
    director->setOpenGLView(FakeGLView::create(800, 480));
    EXPECT_EQ(projectionChanges, 3);
}

TEST_F(DirectorProjectionTest, ConvertToGLWithoutAViewOrThroughASingularMatrixReturnsThePoint) {
    LogCapture logs;
    // With no view there is no window size to convert by: the point comes back as it was, with one
    // message.
    expectPointNear(director->convertToGL(Vec2(12, 34)), Vec2(12, 34), 0);
    EXPECT_EQ(logs.count(), 1u);

    attachView(800, 480, 800, 480);
    Mat4 flat = Mat4::IDENTITY;
    flat.m[0] = 0;  // x collapses: no inverse
    director->loadMatrix(Stack::PROJECTION, flat);
    // Drops the message from the call without a view, so the count below belongs to the singular
    // matrix alone.
    logs.clear();
    expectPointNear(director->convertToGL(Vec2(12, 34)), Vec2(12, 34), 0);
    EXPECT_EQ(logs.count(), 1u);
}

TEST_F(DirectorProjectionTest, WindowSizeInPixelsScalesByTheContentScaleFactor) {
    attachView(1136, 640, 800, 480);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 800);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 480);
    // The factor is 1, so the size in pixels equals the 800 of the window size and does not follow
    // the 1136 passed to attachView.
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().width, 800);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
}

}  // namespace
}  // namespace ember::test
