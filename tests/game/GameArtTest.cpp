/*
 * Checks the picture helpers against the generated resources: building numbered frame names,
 * loading sheets, making animations, cutting frames out of a picture and creating sprites. Sheets
 * and cut frames are registered by name, and later calls find them by that name. Missing pictures
 * must give null, false or a shorter animation together with a log line, which the tests capture.
 */
#include "GameArt.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/support/LogCapture.h"

namespace {

class GameArtTest : public ember::test::GameTest {};

TEST_F(GameArtTest, FrameNamesRunEitherWay) {
    EXPECT_EQ(GameArt::frameNames("att%d.png", 1, 3), (std::vector<std::string>{"att1.png", "att2.png", "att3.png"}));
    // Both ends are included, and a first number above the last counts down.
    EXPECT_EQ(GameArt::frameNames("fire (%d).png", 2, 1), (std::vector<std::string>{"fire (2).png", "fire (1).png"}));
    EXPECT_EQ(GameArt::frameNames("x%d", 8, 8), (std::vector<std::string>{"x8"}));
}

TEST_F(GameArtTest, SheetsFramesAndAnimations) {
    GameArt::addSheet("run.plist");
    ember::Animate* run = GameArt::animate("run%d.png", 1, 10, 0.05f);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getAnimation()->getFrames().size(), 10u);
    // Ten frames of 0.05 seconds each make 0.5 seconds.
    EXPECT_FLOAT_EQ(run->getDuration(), 0.5f);
    // A missing frame is left out, and said.
    ember::test::LogCapture log;
    ember::Animate* partial = GameArt::animate({"run1.png", "no-such-frame.png"}, 0.1f);
    ASSERT_NE(partial, nullptr);
    // Only "run1.png" remains; the missing name neither leaves an empty frame nor makes the whole
    // animation fail.
    EXPECT_EQ(partial->getAnimation()->getFrames().size(), 1u);
    ASSERT_GE(log.count(), 1u);
    EXPECT_NE(log.all().back().find("no-such-frame.png"), std::string::npos);
}

TEST_F(GameArtTest, CutFramesAndMissingPictures) {
    ASSERT_TRUE(GameArt::cutFrame("coin.png", ember::Rect(32, 0, 32, 32), "test-coin2.png"));
    ember::Sprite* coin = GameArt::spriteFromFrame("test-coin2.png");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getContentSize().width, 32);
    // The sprite keeps the cut's offset within the picture, so x is 32 and not 0.
    EXPECT_EQ(coin->getTextureRect().origin.x, 32);

    ember::test::LogCapture log;
    EXPECT_FALSE(GameArt::cutFrame("no-such-picture.png", ember::Rect(0, 0, 8, 8), "nothing.png"));
    // A failed cut must not leave an entry under the new name.
    EXPECT_EQ(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("nothing.png"), nullptr);
    EXPECT_EQ(GameArt::spriteFromFile("no-such-picture.png"), nullptr);
    EXPECT_EQ(GameArt::spriteFromFrame("no-such-frame.png"), nullptr);
    bool named = false;
    // The other failed calls may log too, so every captured line is searched for the one naming
    // both the helper and the picture.
    for (const std::string& line : log.all()) named = named || line.find("GameArt::spriteFromFile: no picture no-such-picture.png") != std::string::npos;
    EXPECT_TRUE(named);
    // The localized copy is found in the language folder.
    EXPECT_NE(GameArt::spriteFromFile("teacher1.png"), nullptr);
}

}  // namespace
