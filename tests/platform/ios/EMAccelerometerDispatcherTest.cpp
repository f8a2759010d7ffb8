/*
 * Follows accelerometer readings until they arrive as acceleration events. The fixture gives the
 * director a view and registers a listener that copies each event into heard. A reading enters
 * either by a direct call of accelerometer(), which shows how it is turned with the interface
 * orientation, or from the host's motion manager while refresh() advances the display. The
 * dispatcher, the status bar orientation and the device acceleration outlive a test, so TearDown
 * resets them.
 */
#include "ember/platform/ios/EMAccelerometerDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "ember/core/EventListenerAcceleration.h"
#include "ember/platform/host/MotionManager.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Layer.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

class EMAccelerometerDispatcherTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Director::getInstance()->setOpenGLView(HeadlessGLView::create(8, 8));  // events are delivered
        auto* listener = EventListenerAcceleration::create(
            [this](Acceleration* a, Event*) { heard.push_back(*a); });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        EMAccelerometerDispatcher::destroy();
        host::Application::shared().setStatusBarOrientation(0);
        host::MotionManager::setDeviceAcceleration(0, 0, -1);
        PlatformTest::TearDown();
    }
    std::vector<Acceleration> heard;
};

TEST_F(EMAccelerometerDispatcherTest, ReadingsTurnWithTheInterfaceOrientation) {
    // The reading fed in has x 0.25 and y 0.5, unequal so that swapped axes cannot pass for a mere
    // change of sign. In LANDSCAPE_RIGHT the new x is -y = -0.5 and the new y is x = 0.25;
    // LANDSCAPE_LEFT has the opposite signs. The z axis points out of the screen and is never
    // turned.
    const struct {
        int orientation;
        double x, y;
    } cases[] = {
        {host::Application::PORTRAIT, 0.25, 0.5},
        {host::Application::PORTRAIT_UPSIDE_DOWN, -0.5, -0.25},
        {host::Application::LANDSCAPE_RIGHT, -0.5, 0.25},
        {host::Application::LANDSCAPE_LEFT, 0.5, -0.25},
    };
    EMAccelerometerDispatcher* dispatcher = EMAccelerometerDispatcher::sharedAccelerometerDispatcher();
    for (const auto& c : cases) {
        host::Application::shared().setStatusBarOrientation(c.orientation);
        dispatcher->accelerometer(0.25, 0.5, -0.75, 12.5);
        ASSERT_FALSE(heard.empty());
        EXPECT_DOUBLE_EQ(heard.back().x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(heard.back().y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(heard.back().z, -0.75);
        EXPECT_DOUBLE_EQ(heard.back().timestamp, 12.5);
    }
    host::Application::shared().setStatusBarOrientation(host::Application::LANDSCAPE_LEFT);
    dispatcher->accelerometer(0.5, 0, -0.87, 1);
    EXPECT_DOUBLE_EQ(heard.back().x, 0);
    EXPECT_DOUBLE_EQ(heard.back().y, -0.5);
    EXPECT_DOUBLE_EQ(heard.back().z, -0.87);
}

TEST_F(EMAccelerometerDispatcherTest, AnUnknownOrientationIsTakenUpright) {
    host::Application::shared().setStatusBarOrientation(9);
    LogCapture log;
    EMAccelerometerDispatcher::sharedAccelerometerDispatcher()->accelerometer(0.25, 0.5, -0.75, 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(heard[0].x, 0.25);
    EXPECT_DOUBLE_EQ(heard[0].y, 0.5);
    // The unknown value is logged once, and the reading is still delivered with its axes
    // unchanged.
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(EMAccelerometerDispatcherTest, ALayerSwitchesTheDeviceAndReadingsComeEveryFiftiethOfASecond) {
    launchHost();
    host::Application::shared().setStatusBarOrientation(host::Application::PORTRAIT);
    host::MotionManager::setDeviceAcceleration(0.1, 0.2, -0.9);
    Layer* layer = Layer::create();
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(EMAccelerometerDispatcher::sharedAccelerometerDispatcher()->isEnabled());
    refresh(30);  // half a second: a reading every 0.02 s, at most one a refresh
    // Half a second at 0.02 s a reading gives 25 readings. The upper bound leaves room for one
    // more at the edge of the period, and the lower one is deliberately loose.
    ASSERT_GE(heard.size(), 12u);
    ASSERT_LE(heard.size(), 26u);
    EXPECT_DOUBLE_EQ(heard.back().y, 0.2);
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(EMAccelerometerDispatcher::sharedAccelerometerDispatcher()->isEnabled());
    const size_t before = heard.size();
    refresh(10);
    EXPECT_EQ(heard.size(), before);
    // On again: the same record, the new reading only.
    host::MotionManager::setDeviceAcceleration(0.3, 0, -1);
    layer->setAccelerometerEnabled(true);
    refresh(2);
    ASSERT_GT(heard.size(), before);
    // This is the first reading after switching on again. A value of 0.1 here would be an old
    // reading kept from before the pause.
    EXPECT_DOUBLE_EQ(heard[before].x, 0.3);
    layer->setAccelerometerEnabled(false);
}

TEST_F(EMAccelerometerDispatcherTest, TheReadingsOfASecondAreThoseTheIntervalAsksFor) {
    launchHost();
    EMAccelerometerDispatcher* dispatcher = EMAccelerometerDispatcher::sharedAccelerometerDispatcher();
    struct Case {
        float interval;
        int readings;  // in one second, 60 refreshes
    };
    // Readings come only at refreshes, about 0.0167 s apart, so 0.02 s falls between two of them.
    // If the wait began anew at each reading, 0.02 s would round up to two refreshes and give 30
    // readings a second. Reaching 50 needs the time left over to be carried on to the next
    // reading; likewise 0.03 s would give 30 and not 33.
    const Case cases[] = {{0.02f, 50}, {0.05f, 20}, {0.1f, 10}, {0.03f, 33}};
    for (const Case& c : cases) {
        dispatcher->setAccelerometerInterval(c.interval);
        dispatcher->setAccelerometerEnabled(true);
        heard.clear();
        refresh(60);
        EXPECT_NEAR(static_cast<double>(heard.size()), c.readings, 1.0) << c.interval;
        dispatcher->setAccelerometerEnabled(false);
    }
}

}  // namespace
}  // namespace ember::test
