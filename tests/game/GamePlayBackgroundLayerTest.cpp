/*
 * Checks how the background of a run is laid out and scrolls: the picture width each stage gets,
 * the drift per frame, and when pictures and clouds leave or are added. Each test starts a run,
 * then steps frames and reads the layer's own fields. To reach a limit quickly, a node is placed
 * just short of it and the frames on both sides are compared.
 */
#include "GamePlayBackgroundLayer.h"

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "ember/scene/Sprite.h"

namespace {

using ember::test::PlayTest;

class GamePlayBackgroundLayerTest : public PlayTest {
protected:
    // Looked up through play on each call, so a test that starts several runs gets the current
    // run's layer.
    GamePlayBackgroundLayer* background() const { return play->_backgroundLayer; }
};

TEST_F(GamePlayBackgroundLayerTest, PicturesAndCloudsByBackgroundType) {
    const std::pair<int, int> widths[] = {{0, 720}, {1, 717}, {2, 800}};
    for (const auto& [stage, width] : widths) {
        ASSERT_NE(start(stage), nullptr);
        EXPECT_EQ(background()->_tileWidth, width);
        EXPECT_EQ(background()->getTag(), 3);
        // Two pictures side by side, each with a cloud in front.
        ASSERT_EQ(background()->getChildrenCount(), 4);
        EXPECT_EQ(background()->_lastTile->getPositionX(), width);
        int clouds = 0;
        for (ember::Node* child : background()->getChildren()) {
            // Local z-order 1 tells the clouds from the pictures behind them.
            if (child->getLocalZOrder() != 1) continue;
            ++clouds;
            EXPECT_EQ(child->getPositionX(), 800);
            EXPECT_GE(child->getPositionY(), 100);
            EXPECT_LT(child->getPositionY(), 400);
        }
        EXPECT_EQ(clouds, 2);
    }
}

TEST_F(GamePlayBackgroundLayerTest, ItDriftsOnePointAFrameWhateverTheSpeedAndStopsWithTheRun) {
    ASSERT_NE(start(0), nullptr);
    ember::Sprite* first = background()->_lastTile;
    float x = first->getPositionX();
    frame();
    EXPECT_EQ(first->getPositionX(), x - 1);
    // If the drift followed the speed, five frames would move the picture by 100 instead of 5.
    play->_speed = 20;
    x = first->getPositionX();
    frames(5);
    EXPECT_EQ(first->getPositionX(), x - 5);
    play->_runOver = true;
    x = first->getPositionX();
    frames(5);
    EXPECT_EQ(first->getPositionX(), x);
}

TEST_F(GamePlayBackgroundLayerTest, PicturesAndCloudsLeaveOnceTheirWidthPastTheLeftEdgeAndNewOnesFollow) {
    ASSERT_NE(start(0), nullptr);
    ember::Node* cloud = nullptr;
    for (ember::Node* child : background()->getChildren())
        if (child->getLocalZOrder() == 1) cloud = child;
    ASSERT_NE(cloud, nullptr);
    // Keeps the cloud alive after the layer drops it, so that its parent can still be read; the
    // release below balances this.
    cloud->retain();
    // Gone once x + 720 < 0.
    cloud->setPositionX(-719);
    // The limit is strict: -720 + 720 is 0, so the cloud stays one more frame and goes at -721.
    frame();
    EXPECT_EQ(cloud->getPositionX(), -720);
    EXPECT_NE(cloud->getParent(), nullptr);
    frame();
    EXPECT_EQ(cloud->getParent(), nullptr);
    cloud->release();
    // A picture comes once the newest is left of 300, 720 after it.
    ember::Sprite* newest = background()->_lastTile;
    // One frame takes it to 300, which is not yet left of 300; the next takes it to 299, and the
    // new picture joins its right edge at 1019.
    newest->setPositionX(301);
    frame();
    EXPECT_EQ(background()->_lastTile, newest);
    frame();
    ASSERT_NE(background()->_lastTile, newest);
    EXPECT_EQ(background()->_lastTile->getPositionX(), 299 + 720);
}

}  // namespace
