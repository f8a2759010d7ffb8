// The game fixture itself: touches reach the running scene at the design point they were given.
#include <gtest/gtest.h>

#include <vector>

#include "GameTestSupport.h"
#include "ember/core/Touch.h"
#include "ember/scene/Layer.h"
#include "ember/scene/Scene.h"

namespace {

class TouchRecorder : public ember::Layer {
public:
    static TouchRecorder* create() {
        auto* layer = new TouchRecorder();
        layer->init();
        layer->autorelease();
        layer->setTouchEnabled(true);
        return layer;
    }
    void onTouchesBegan(const std::vector<ember::Touch*>& touches, ember::Event*) override {
        for (ember::Touch* t : touches) began.push_back(t->getLocationInView());
    }
    void onTouchesEnded(const std::vector<ember::Touch*>& touches, ember::Event*) override {
        ended += static_cast<int>(touches.size());
    }
    std::vector<ember::Vec2> began;
    int ended = 0;
};

class GameFixture : public ember::test::GameTest {};

TEST_F(GameFixture, TapsArriveInDesignPoints) {
    ember::Scene* scene = ember::Scene::create();
    TouchRecorder* recorder = TouchRecorder::create();
    scene->addChild(recorder);
    director->runWithScene(scene);
    frame();
    tap(700, 240);
    tap(100, 240);
    ASSERT_EQ(recorder->began.size(), 2u);
    EXPECT_NEAR(recorder->began[0].x, 700, 0.01);
    EXPECT_NEAR(recorder->began[0].y, 240, 0.01);
    EXPECT_NEAR(recorder->began[1].x, 100, 0.01);
    EXPECT_EQ(recorder->ended, 2);
    EXPECT_EQ(director->getWinSize().width, 800);
    // Each test has a store of its own, with the sound off and the guided run done.
    EXPECT_FALSE(prefs->getBoolForKey("isSoundOn", true));
    EXPECT_FALSE(prefs->getBoolForKey("isGuide", true));
}

}  // namespace
