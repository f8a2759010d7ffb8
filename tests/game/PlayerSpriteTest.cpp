/*
 * Checks the hero sprite at two levels. Most tests put a bare player in a running scene, call its
 * methods directly and read its fields, stepping frames by hand so that timed actions finish at
 * known points. The last test starts a whole run instead, because a landing needs ground to fall
 * on. Two fields link the tests: the jump count, which decides what follows a landing or hurt
 * animation, and the shield pointer, which stays set until the break animation is over.
 */
#include "PlayerSprite.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "PlayTestSupport.h"
#include "ember/core/Vector.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/AnimationFrame.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"

namespace {

using ember::test::PlayTest;
using ember::test::TestChunks;

class PlayerSpriteTest : public ember::test::GameTest {
protected:
    // A player in a running scene, so that its actions advance with the frames.
    PlayerSprite* makePlayer() {
        ember::Scene* scene = ember::Scene::create();
        PlayerSprite* player = PlayerSprite::create();
        // EXPECT, since gtest's fatal ASSERT macros only compile in functions that return void and
        // this one returns the player.
        EXPECT_NE(player, nullptr);
        scene->addChild(player);
        director->runWithScene(scene);
        // A scene handed to the director starts running with the next frame, so without this one
        // the player's actions would not yet advance.
        frame();
        return player;
    }
};

TEST_F(PlayerSpriteTest, ANewPlayerHasThreeHeartsAJumpCountOfTwoAndNoShield) {
    PlayerSprite* player = makePlayer();
    EXPECT_EQ(player->_lives, 3);
    EXPECT_EQ(player->_jumpCount, 2);
    EXPECT_EQ(player->_shield, nullptr);
    EXPECT_EQ(player->_energy, 0);
    EXPECT_EQ(player->_powerUpTimer, 0);
    EXPECT_EQ(player->getTag(), 6);
    EXPECT_EQ(player->getLocalZOrder(), 1);
    EXPECT_EQ(player->getAnchorPoint(), ember::Vec2(0.6f, 0.15f));
    // makePlayer has already run one frame, so this also shows that the frame left the starting
    // position alone.
    EXPECT_EQ(player->getPosition(), ember::Vec2(220, 350));
    // Falling, in the second jump's pose once its first step has run; the pet is the player's to
    // hand to the play layer.
    frame();
    EXPECT_TRUE(player->isFrameDisplayed(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("jump_11.png")));
    ASSERT_NE(player->_pet, nullptr);
    EXPECT_EQ(player->_pet->getParent(), nullptr);
    EXPECT_EQ(player->_pet->getPosition(), ember::Vec2(33, 200));
    EXPECT_EQ(player->_frameCache, ember::SpriteFrameCache::getInstance());
}

TEST_F(PlayerSpriteTest, AnimationsHaveTheirFramesDelaysAndTags) {
    PlayerSprite* player = makePlayer();
    struct Case {
        ember::ActionInterval* action;
        int tag;
        float seconds;  // of one pass; 0 for the loops
    };
    // The seconds are pictures times delay: the attack is 12 * 0.05 = 0.6 s, the second jump 0.4 s
    // and the landing 0.18 s. A change to a picture count or a delay must be matched here.
    const Case cases[] = {{player->createRunAction(), PlayerSprite::kRunTag, 0},
                          {player->createFlyAction(), PlayerSprite::kFlyTag, 0},
                          {player->createPetRunAction(), PlayerSprite::kPetRunTag, 0},
                          {player->createAttackAction(), PlayerSprite::kAttackTag, 12 * 0.05f},
                          {player->createSecondJumpAnimate(), -1, 8 * 0.05f},
                          {player->createLandAction(), -1, 3 * 0.06f},
                          {player->createHurtAction(), -1, 0.1f}};
    for (const Case& c : cases) {
        // Fatal, because the lines below dereference the action.
        ASSERT_NE(c.action, nullptr);
        EXPECT_EQ(c.action->getTag(), c.tag);
        if (c.seconds > 0) {
            EXPECT_NEAR(c.action->getDuration(), c.seconds, 1e-5);
        }
    }
    // The attack poses stand 43.5 pixels to the right.
    EXPECT_EQ(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("att3.png")->getOffsetInPixels(),
              ember::Vec2(43.5f, 0));
}

TEST_F(PlayerSpriteTest, OneShotAnimationsGoBackToTheRunOnTheGroundAndToTheJumpInTheAir) {
    PlayerSprite* player = makePlayer();
    // Zero jumps means on the ground, so the one-shot must hand over to the run. The landing takes
    // 0.18 s, about 11 frames at 60 a second, and 15 leave a margin.
    player->_jumpCount = 0;
    player->switchAction(player->createLandAction());
    frames(15);
    EXPECT_NE(player->getActionByTag(PlayerSprite::kRunTag), nullptr);
    // One jump means still in the air: after the 0.1 s hurt animation the first jump's pose
    // returns, and no run may start.
    player->_jumpCount = 1;
    player->switchAction(player->createHurtAction());
    frames(10);
    EXPECT_EQ(player->getActionByTag(PlayerSprite::kRunTag), nullptr);
    EXPECT_TRUE(player->isFrameDisplayed(ember::SpriteFrameCache::getInstance()->getSpriteFrameByName("jump_1.png")));
}

TEST_F(PlayerSpriteTest, TheShieldGrowsInAndBreaksAwayAfterItsAnimation) {
    PlayerSprite* player = makePlayer();
    player->showShield();
    ASSERT_NE(player->_shield, nullptr);
    EXPECT_EQ(player->_shield->getParent(), player);
    EXPECT_EQ(player->_shield->getPosition(), ember::Vec2(80, 50));
    EXPECT_EQ(player->_shield->getScale(), 0);
    frames(15);
    EXPECT_FLOAT_EQ(player->_shield->getScale(), 1.2f);
    player->breakShield();
    // The break lasts between 10 and 20 frames: the pointer is still set after these 10 and null
    // after the next 10.
    frames(10);
    EXPECT_NE(player->_shield, nullptr);
    frames(10);
    EXPECT_EQ(player->_shield, nullptr);
}

// One shield at a time: a second one while a shield is up makes nothing. A shield that is breaking
// makes way for a new one, and the break's end takes only the sprite that broke.
TEST_F(PlayerSpriteTest, OneShieldAtATimeAndTheBreaksEndTakesTheShieldThatBroke) {
    PlayerSprite* player = makePlayer();
    player->showShield();
    ember::Sprite* first = player->_shield;
    ASSERT_NE(first, nullptr);
    // Holding the first shield also keeps its address from being reused, so that comparing it with
    // the second by pointer means something.
    ember::Vector<ember::Sprite*> held;  // each shield outlives its removal for the checks
    held.pushBack(first);
    EXPECT_TRUE(player->hasShield());
    player->showShield();
    EXPECT_EQ(player->_shield, first);
    // The count catches a stray sprite that the unchanged pointer would not reveal.
    EXPECT_EQ(player->getChildrenCount(), 1);

    player->breakShield();
    // While a shield breaks, the pointer and hasShield() disagree on purpose: the sprite is still
    // there to animate but no longer counts as protection.
    EXPECT_EQ(player->_shield, first);
    EXPECT_FALSE(player->hasShield());
    // Five frames fall inside the break, so the new shield arrives while the old one is still
    // animating.
    frames(5);
    player->showShield();
    ember::Sprite* second = player->_shield;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    held.pushBack(second);
    EXPECT_TRUE(player->hasShield());
    // With the 5 before, 25 frames have passed since the break began, more than it lasts, so its
    // end has run with the second shield in place.
    frames(20);
    EXPECT_EQ(first->getParent(), nullptr) << "the broken shield is gone";
    EXPECT_EQ(player->_shield, second);
    EXPECT_EQ(second->getParent(), player);
    EXPECT_EQ(player->getChildrenCount(), 1);
    EXPECT_TRUE(player->hasShield());
}

TEST_F(PlayerSpriteTest, APowerUpLasts500Frames) {
    PlayerSprite* player = makePlayer();
    player->startPowerUp();
    // Read before another frame runs, so this is the full starting count.
    EXPECT_EQ(player->_powerUpTimer, 500);
}

class PlayerLandingTest : public PlayTest {};

TEST_F(PlayerLandingTest, AfterMoreThanOneJumpTheLandingAnimationComesFirst) {
    ASSERT_NE(start(0), nullptr);
    // The level goes on with a flat chunk, which gives the falling hero plain ground to land on.
    followWith(chunks.write("flat.tmx", TestChunks::flat()));
    // The start's fall counts as two jumps: the landing animation, then the run.
    ASSERT_TRUE(untilGrounded());
    // No run yet at touchdown: this tells the landing animation apart from going straight to the
    // run.
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kRunTag), nullptr);
    // 12 frames are 0.2 s at 60 a second, just past the landing's 3 * 0.06 = 0.18 s; a longer
    // landing needs more frames here.
    frames(12);
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kRunTag), nullptr);
}

}  // namespace
