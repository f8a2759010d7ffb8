// The generated pictures fit the places the game gives them, looked at in the drawn frame: what
// must stay hidden is hidden, and what must be read is in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameCoverLayer.h"
#include "GamePlayMenuLayer.h"
#include "GameStartScene.h"
#include "PlayTestSupport.h"
#include "ember/core/AffineTransform.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "tests/support/PngFile.h"

namespace {

using ember::test::GameTest;
using ember::test::PlayTest;

// The design's own size: a frame pixel is a design point.
constexpr int kWidth = 800, kHeight = 480;

size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
    return count;
}

class GameTitlePicturesTest : public GameTest {
protected:
    GameTitlePicturesTest() : GameTest(kWidth, kHeight) {}

    // The pixels the two switches add to the still frame (the director paused, so that nothing moves).
    size_t switchPixels() {
        director->pause();
        frame();
        const std::vector<uint8_t> shown = framePixels();
        cover->_musicSwitch->setVisible(false);
        cover->_soundSwitch->setVisible(false);
        frame();
        const std::vector<uint8_t> bare = framePixels();
        cover->_musicSwitch->setVisible(true);
        cover->_soundSwitch->setVisible(true);
        director->resume();
        return differingPixels(shown, bare);
    }

    GameCoverLayer* cover = nullptr;
};

// At first display the switches wait at (200, 70) under the settings button at (210, 55), and after a
// closing at (210, 55): at neither place may any of their pixels show. Open, they do show.
TEST_F(GameTitlePicturesTest, TheSwitchesAreWhollyUnderTheSettingsButtonUntilItOpens) {
    GameStartScene* scene = GameStartScene::create();
    ASSERT_NE(scene, nullptr);
    director->runWithScene(scene);
    frame();
    cover = scene->_coverLayer;
    // The tests run with the sound off: the sound switch carries its off mark too.
    ASSERT_TRUE(cover->_soundOffMark->isVisible());
    EXPECT_EQ(switchPixels(), 0u) << "at first display";

    cover->_settingsButton->activate();
    frames(25);
    EXPECT_GT(switchPixels(), 2000u) << "open";

    cover->_settingsButton->activate();
    frames(25);
    ASSERT_EQ(cover->_musicSwitch->getPosition(), ember::Vec2(210, 55));
    EXPECT_EQ(switchPixels(), 0u) << "after closing";
}

class GameResultPicturesTest : public PlayTest {
protected:
    GameResultPicturesTest() : PlayTest(kWidth, kHeight) {}
};

// The ribbon ("win.png" or "lose.png") lies behind the result board: every row of its text must be in
// view once the board has come to rest. Its text is the picture's pure white.
TEST_F(GameResultPicturesTest, TheRibbonsTextIsNotCoveredByTheBoard) {
    for (const bool win : {false, true}) {
        SCOPED_TRACE(win ? "won" : "lost");
        ASSERT_NE(start(0), nullptr);
        ASSERT_TRUE(untilGrounded());
        play->finishRun(win);
        GamePlayMenuLayer* menu = menuLayer();
        ASSERT_TRUE(runUntil([menu] { return menu->isResultAtRest(); }, 400));
        menu->_fireworkBatch->setVisible(false);
        director->pause();
        frame();
        const std::vector<uint8_t> screen = framePixels();
        director->resume();

        ember::test::PngImage ribbon;
        ASSERT_TRUE(ember::test::readPng(
            std::string(EMBER_GAME_RESOURCES_DIR) + "/eng/" + (win ? "win.png" : "lose.png"), &ribbon));
        const ember::AffineTransform toScreen = menu->_resultPicture->getNodeToWorldAffineTransform();
        int text = 0, inView = 0;
        for (int y = 0; y < ribbon.height; ++y) {
            for (int x = 0; x < ribbon.width; ++x) {
                const uint8_t* p = &ribbon.rgba[(size_t(y) * size_t(ribbon.width) + size_t(x)) * 4];
                if (p[0] < 250 || p[1] < 250 || p[2] < 250 || p[3] < 250) continue;
                ++text;
                const ember::Vec2 at = ember::applyAffineTransformToPoint(
                    ember::Vec2(x + 0.5f, ribbon.height - y - 0.5f), toScreen);
                const int sx = int(at.x), sy = int(at.y);
                if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
                const uint8_t* s = &screen[(size_t(sy) * kWidth + size_t(sx)) * 4];
                if (s[0] > 225 && s[1] > 225 && s[2] > 225) ++inView;
            }
        }
        ASSERT_GT(text, 300) << "the ribbon has no text";
        EXPECT_GE(inView, text * 9 / 10) << inView << " of " << text << " text pixels in view";
    }
}

}  // namespace
