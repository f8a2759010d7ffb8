// Touches and the jump chain, enemies' hits and kills, dropped items, shields, fires and walls.
#include <gtest/gtest.h>

#include <functional>

#include "GamePlayMenuLayer.h"
#include "PlayTestSupport.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/Vector.h"
#include "ember/scene/MenuItemImage.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Sprite.h"

namespace {

using ember::Vec2;
using ember::test::PlayTest;
using ember::test::TestChunks;

class GamePlaySceneHazardsTest : public PlayTest {
protected:
    // A stage with the hero standing at (220, 95), the start's hurt flash over, and then the chunk of
    // the layout (flat ground unless given).
    void standOnFlatGround(int stage = 0, const std::vector<std::string>& next = TestChunks::flat()) {
        ASSERT_NE(start(stage), nullptr);
        followWith(chunks.write("next-" + std::to_string(++_written) + ".tmx", next));
        ASSERT_TRUE(untilGrounded());
        play->_hurtFlash = false;
        play->_flashFrames = 0;
    }
    // An enemy of the kind on the chunk under the hero, at a point of the layer; the test holds it.
    ember::Sprite* enemyAt(int kind, float x, float y) {
        ember::TMXTiledMap* chunk = play->chunkAt(hero->getPositionX());
        ember::Sprite* enemy = play->createEnemy(int(x - chunk->getPositionX()), int(y), kind);
        chunk->addChild(enemy, 50, kind);
        held.pushBack(enemy);
        return enemy;
    }
    ember::Sprite* hold(ember::Sprite* sprite) {
        held.pushBack(sprite);
        return sprite;
    }
    bool alive(ember::Sprite* enemy) const { return enemy->getParent() != nullptr; }
    // A kill's drop of the item with the tag (1 a shield, 2 a heart), found by trying seeds; the test
    // holds it.
    ember::Sprite* dropOf(int tag) {
        for (unsigned seed = 1; seed < 10000; ++seed) {
            GameRandom::seed(seed);
            play->dropItem();
            if (play->_dropItem && play->_dropItem->getTag() == tag) return hold(play->_dropItem);
            if (play->_dropItem) play->removeFlyingItem(play->_dropItem);
        }
        ADD_FAILURE() << "no drop of item " << tag;
        return nullptr;
    }
    // The item stops where the hero catches it with the next frame.
    void bringToHero(ember::Sprite* item) {
        item->stopAllActions();
        item->setPosition(hero->getPosition() + Vec2(-10, 20));
    }

    ember::Vector<ember::Sprite*> held;

private:
    int _written = 0;
};

TEST_F(GamePlaySceneHazardsTest, ATouchAt400AttacksAndAt401Jumps) {
    standOnFlatGround();
    tap(400, 240);
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
    EXPECT_EQ(hero->_jumpCount, 0);
    frame();
    EXPECT_GT(play->_attackCooldown->getPercentage(), 90);
    touchDown(401, 240);
    EXPECT_EQ(hero->_jumpCount, 1);
    EXPECT_FLOAT_EQ(hero->_verticalSpeed, 14);
    EXPECT_FALSE(play->_jumpButton->isVisible());
    EXPECT_TRUE(play->_jumpButtonPressed->isVisible());
    touchUp(401, 240);
    EXPECT_TRUE(play->_jumpButton->isVisible());
    EXPECT_FALSE(play->_jumpButtonPressed->isVisible());
    // The jump ended the attack's animation; a second attack waits for the cooldown.
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
    tap(100, 240);
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
    ASSERT_TRUE(runUntil([this] { return play->_attackCooldown->getPercentage() == 0; }, 40));
    tap(100, 240);
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
}

// While the pause board, the revive panel or the exit question holds the run, a tap beside their
// buttons is for nothing under them: the hero neither jumps nor attacks, then or once the run goes on.
TEST_F(GamePlaySceneHazardsTest, TapsBesideTheBoardsThatHoldTheRunAreNotPlayed) {
    const struct {
        const char* board;
        std::function<void()> open;
        std::function<void()> close;
        Vec2 left, right;  // beside the board's buttons, on either half
    } cases[] = {
        {"the pause board", [this] { tapNode(menuLayer()->_pauseButton); },
         [this] { menuLayer()->onPause(nullptr); }, Vec2(200, 240), Vec2(500, 240)},
        {"the revive panel",
         [this] {
             hero->setPositionY(-501);
             frames(3);
         },
         [this] { play->onBuyRevive(nullptr); }, Vec2(200, 300), Vec2(560, 300)},
        {"the exit question",
         [this] {
             menuLayer()->onKeyReleased(ember::EventKeyboard::KeyCode::KEY_BACK, nullptr);
             frames(16);
         },
         [this] { menuLayer()->onCloseExitToast(nullptr); }, Vec2(150, 320), Vec2(650, 320)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        prefs->setIntegerForKey("moneyCount", 30000);
        standOnFlatGround(3);
        c.open();
        const float cooldown = play->_attackCooldown->getPercentage();
        const float speed = hero->_verticalSpeed;
        tap(c.left.x, c.left.y);
        tap(c.right.x, c.right.y);
        EXPECT_EQ(hero->_jumpCount, 0);
        EXPECT_FLOAT_EQ(hero->_verticalSpeed, speed);
        EXPECT_FLOAT_EQ(play->_attackCooldown->getPercentage(), cooldown);
        EXPECT_TRUE(play->_jumpButton->isVisible());
        EXPECT_TRUE(play->_attackButton->isVisible());
        c.close();
        frame();
        EXPECT_EQ(hero->getActionByTag(PlayerSprite::kAttackTag), nullptr);
        EXPECT_LE(hero->_verticalSpeed, 0) << "no jump once the run goes on";
    }
}

TEST_F(GamePlaySceneHazardsTest, ThirdJumpNeedsNinetyEnergyForTheFlight) {
    for (int energy : {89, 90}) {
        standOnFlatGround();
        hero->_energy = energy;
        tap(700, 240);
        tap(700, 240);
        ASSERT_FLOAT_EQ(hero->_verticalSpeed, 14);
        tap(700, 240);
        EXPECT_EQ(hero->_jumpCount, 3);
        if (energy == 89) {
            EXPECT_FLOAT_EQ(hero->_verticalSpeed, 14);
            EXPECT_EQ(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);
        } else {
            EXPECT_FLOAT_EQ(hero->_verticalSpeed, 6);
            EXPECT_NE(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);
            tap(700, 240);  // each later tap lifts the flight a little
            EXPECT_FLOAT_EQ(hero->_verticalSpeed, 5);
        }
    }
}

TEST_F(GamePlaySceneHazardsTest, HitKillAndStompRectangles) {
    enum Mode { RUNNING, ATTACKING, FLYING, BIG, FALLING, RISING };
    enum Check { KILL, HIT };
    struct Case {
        const char* name;
        Check check;
        Mode mode;
        int kind;
        float dx, dy;  // the enemy's position less the hero's
        bool happens;
    };
    const Case cases[] = {
        // Strong contact: (x, y, 146, 112) around (enemy x, enemy y + 50); 150 wide in flight.
        {"attack at the hero's x", KILL, ATTACKING, 50, 0, -50, true},
        {"attack at the far edge", KILL, ATTACKING, 50, 146, -50, true},
        {"attack past the far edge", KILL, ATTACKING, 50, 147, -50, false},
        {"attack at the top edge", KILL, ATTACKING, 51, 60, 62, true},
        {"attack above the top", KILL, ATTACKING, 51, 60, 63, false},
        {"attack behind the hero", KILL, ATTACKING, 52, -1, 0, false},
        {"flight is wider", KILL, FLYING, 50, 150, 0, true},
        {"flight edge", KILL, FLYING, 50, 151, 0, false},
        {"big", KILL, BIG, 52, 100, 0, true},
        // Without strong contact only a falling hero kills: (x - 30, y + 20, 100, 100) around
        // (enemy x, enemy y + 90).
        {"running into an enemy", KILL, RUNNING, 50, 0, -70, false},
        {"stomp, left edge", KILL, FALLING, 50, -30, -70, true},
        {"stomp, right edge", KILL, FALLING, 51, 70, 30, true},
        {"stomp, too far", KILL, FALLING, 51, 71, 30, false},
        {"stomp, too low", KILL, FALLING, 50, 0, -71, false},
        {"rising does not stomp", KILL, RISING, 50, 0, -70, false},
        // An enemy's hit: (enemy x + offset, enemy y + 40) in (x - 50, y, 100, 80); the offset is
        // -100, or -70 for kind 51.
        {"hit, near edge", HIT, RUNNING, 50, 50, -40, true},
        {"hit, far edge", HIT, RUNNING, 52, 150, 40, true},
        {"hit, too far", HIT, RUNNING, 50, 151, 0, false},
        {"hit, too near", HIT, RUNNING, 50, 49, 0, false},
        {"kind 51 reaches 70", HIT, RUNNING, 51, 120, 0, true},
        {"kind 51 too far", HIT, RUNNING, 51, 121, 0, false},
        {"hit from above the head", HIT, RUNNING, 52, 100, 41, false},
        {"no hit while attacking", HIT, ATTACKING, 50, 100, 0, false},
        {"no hit while big", HIT, BIG, 50, 100, 0, false},
        {"a hit in the air", HIT, RISING, 50, 100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standOnFlatGround();
        const float x = hero->getPositionX(), y = hero->getPositionY();
        ember::Sprite* enemy = enemyAt(c.kind, x + c.dx, y + c.dy);
        play->_attacking = c.mode == ATTACKING;
        play->_flying = c.mode == FLYING;
        if (c.mode == BIG) hero->setScale(1.5f);
        if (c.mode == FALLING || c.mode == RISING) {
            hero->_jumpCount = 1;
            hero->_verticalSpeed = c.mode == FALLING ? -1.0f : 1.0f;
        }
        if (c.check == HIT) {
            play->onEnemyAttack(enemy);
            EXPECT_EQ(hero->_lives, c.happens ? 2 : 3);
            continue;
        }
        play->killEnemies();
        EXPECT_EQ(!alive(enemy), c.happens);
        EXPECT_EQ(hero->_kills, c.happens ? 1 : 0);
        if (!c.happens) continue;
        EXPECT_EQ(hero->_energy, 4);
        const int kindKills[3] = {hero->_killsKind50, hero->_killsKind51, hero->_killsKind52};
        EXPECT_EQ(kindKills[c.kind - 50], 1);
        if (c.mode == FALLING) {
            // The stomp bounces the hero.
            EXPECT_FLOAT_EQ(hero->_verticalSpeed, 12);
            EXPECT_EQ(hero->_jumpCount, 1);
        }
    }
}

TEST_F(GamePlaySceneHazardsTest, EnemiesStartAttackingWithinTheirDistanceAndHitOnTheirOwn) {
    standOnFlatGround();
    ember::Sprite* far = enemyAt(52, 651, 95);
    ember::Sprite* edge = enemyAt(51, 420, 95);
    ember::Sprite* near = enemyAt(50, 400, 95);
    play->approachEnemies();
    EXPECT_EQ(far->getActionByTag(17), nullptr);
    EXPECT_EQ(edge->getActionByTag(17), nullptr);
    EXPECT_NE(near->getActionByTag(17), nullptr);
    far->removeFromParent();
    edge->removeFromParent();
    // Its loop hits once its attack frames are through, when it has come within reach.
    ASSERT_TRUE(runUntil([this] { return hero->_lives < 3; }, 30));
    EXPECT_TRUE(play->_hurtFlash);
    EXPECT_GE(play->_shakeFrames, 9);
}

TEST_F(GamePlaySceneHazardsTest, NoEnemyHitsWhileTheStageClearOrAReviveRuns) {
    standOnFlatGround();
    hero->_lives = 1;
    ember::Sprite* enemy = enemyAt(50, 320, 95);
    play->_autoRun = true;
    play->onEnemyAttack(enemy);
    EXPECT_EQ(hero->_lives, 1);
    EXPECT_FALSE(play->_runOver);
}

TEST_F(GamePlaySceneHazardsTest, LosingTheLastHeartEndsTheRunOnceAndTheFramesGoOn) {
    standOnFlatGround();
    for (int hit = 0; hit < 3; ++hit) {
        play->_hurtFlash = false;
        play->hurtPlayer(false);
    }
    EXPECT_EQ(hero->_lives, 0);
    // The death offers the paid revive; closing its panel ends the run.
    ASSERT_TRUE(play->_revivePanelShown);
    EXPECT_FALSE(play->_runOver);
    frames(2);
    play->onCloseRevivePanel(nullptr);
    EXPECT_TRUE(play->_runOver);
    const int money = prefs->getIntegerForKey("moneyCount", 500);
    EXPECT_EQ(money, 500);  // no bonus without hearts, no jewels
    play->_hurtFlash = false;
    play->hurtPlayer(false);
    EXPECT_EQ(hero->_lives, 0);
    frames(5);
    EXPECT_EQ(prefs->getIntegerForKey("moneyCount", 500), money);
    for (int tag : {100, 101, 102}) EXPECT_FALSE(play->getChildByTag(tag)->isVisible());
}

TEST_F(GamePlaySceneHazardsTest, AShieldAbsorbsAHitAndBreaks) {
    standOnFlatGround();
    hero->showShield();
    ASSERT_NE(hero->_shield, nullptr);
    ember::Sprite* enemy = enemyAt(50, 320, 95);
    play->onEnemyAttack(enemy);
    EXPECT_EQ(hero->_lives, 3);
    EXPECT_TRUE(play->_hurtFlash);
    // The shield goes once its break animation has played.
    EXPECT_NE(hero->_shield, nullptr);
    ASSERT_TRUE(runUntil([this] { return hero->_shield == nullptr; }, 40));
    play->_hurtFlash = false;
    play->onEnemyAttack(enemyAt(50, 320, 95));
    EXPECT_EQ(hero->_lives, 2);
}

TEST_F(GamePlaySceneHazardsTest, AFlyingHeroIsKnockedOutOfTheFlightWithoutLosingAHeart) {
    standOnFlatGround();
    hero->_energy = 95;
    play->_powerBar->setPercentage(95);
    for (int i = 0; i < 3; ++i) tap(700, 240);
    frames(3);
    ASSERT_TRUE(play->_flying);
    ember::Sprite* enemy = enemyAt(50, hero->getPositionX() + 100, hero->getPositionY() - 20);
    play->onEnemyAttack(enemy);
    EXPECT_EQ(hero->_lives, 3);
    EXPECT_EQ(hero->getActionByTag(PlayerSprite::kFlyTag), nullptr);
    EXPECT_NE(hero->getActionByTag(PlayerSprite::kKnockBackTag), nullptr);
    EXPECT_FLOAT_EQ(hero->_verticalSpeed, 17);
    EXPECT_EQ(hero->_energy, 0);
    EXPECT_EQ(hero->_jumpCount, 0);
    EXPECT_FALSE(play->_hurtFlash);
    // While knocked back nothing else hurts.
    play->onEnemyAttack(enemy);
    EXPECT_EQ(hero->_lives, 3);
}

TEST_F(GamePlaySceneHazardsTest, WallsHurtARunningHeroAndNotAJumpingOne) {
    std::vector<std::string> wallInRunningRow = TestChunks::flat();
    wallInRunningRow[12][12] = 'W';
    for (bool jumpOver : {false, true}) {
        standOnFlatGround(0, wallInRunningRow);
        ember::TMXTiledMap* wallChunk = chunkAtIndex(1);
        // The wall, 384 into its chunk, reaches the hero at 220.
        bool jumped = false;
        for (int f = 0; f < 140; ++f) {
            if (jumpOver && !jumped && wallChunk->getPositionX() + 384 - 220 < 40) {
                tap(700, 240);
                jumped = true;
            }
            frame();
        }
        EXPECT_EQ(hero->_lives, jumpOver ? 3 : 2);
    }
}

TEST_F(GamePlaySceneHazardsTest, NoDropOnStageZeroOrInAGuidedRunAndNoHeartWithThreeHearts) {
    struct Case {
        int stage;
        bool guided;
        int lives;
        bool shield;
        int shields, hearts;  // whether any (1) or none (0) drop
    };
    const Case cases[] = {{0, false, 1, false, 0, 0}, {2, true, 1, false, 0, 0}, {2, false, 3, true, 0, 0},
                          {2, false, 3, false, 1, 0}, {2, false, 1, true, 0, 1}, {2, false, 1, false, 1, 1}};
    for (const Case& c : cases) {
        prefs->setBoolForKey("isGuide", c.guided);
        standOnFlatGround(c.stage);
        GameRandom::seed(7);
        hero->_lives = c.lives;
        if (c.shield) hero->showShield();
        int shields = 0, hearts = 0;
        for (int i = 0; i < 400; ++i) {
            play->dropItem();
            if (!play->_dropItem) continue;
            (play->_dropItem->getTag() == 1 ? shields : hearts)++;
            play->removeFlyingItem(play->_dropItem);
        }
        EXPECT_EQ(shields > 0, c.shields == 1) << c.stage << " " << c.lives << " " << c.shield;
        EXPECT_EQ(hearts > 0, c.hearts == 1) << c.stage << " " << c.lives << " " << c.shield;
    }
}

TEST_F(GamePlaySceneHazardsTest, ADroppedHeartIsPickedUpInFlight) {
    standOnFlatGround(2);
    hero->_lives = 2;
    ember::Sprite* item = dropOf(2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getPosition(), hero->getPosition() + Vec2(30, 0));
    // The item starts right of the hero; it is caught once it and its right side are in reach.
    bringToHero(item);
    frame();
    EXPECT_EQ(play->_dropItem, nullptr);
    EXPECT_EQ(hero->_lives, 3);
}

// A shield item caught while a shield is up is used up without a second shield; one caught while the
// shield breaks is the hero's new shield, which outlasts the broken one's animation.
TEST_F(GamePlaySceneHazardsTest, ACaughtShieldKeepsOneShieldOnTheHero) {
    for (bool breaking : {false, true}) {
        SCOPED_TRACE(breaking ? "caught while the shield breaks" : "caught with a shield up");
        standOnFlatGround(2);
        ember::Sprite* item = dropOf(1);
        ASSERT_NE(item, nullptr);
        // The shield comes from the button while the item flies.
        hero->showShield();
        ember::Sprite* first = hold(hero->_shield);
        if (breaking) {
            play->onEnemyAttack(enemyAt(50, 320, 95));
            ASSERT_FALSE(hero->hasShield());
            ASSERT_EQ(hero->_lives, 3);
        }
        bringToHero(item);
        frame();
        EXPECT_EQ(play->_dropItem, nullptr);
        EXPECT_EQ(item->getParent(), nullptr) << "the item is used up";
        EXPECT_EQ(hero->_shield == first, !breaking);
        frames(30);
        ASSERT_NE(hero->_shield, nullptr);
        EXPECT_EQ(hero->_shield->getParent(), hero);
        EXPECT_EQ(first->getParent(), breaking ? nullptr : hero);
        EXPECT_EQ(hero->getChildrenCount(), 1) << "one shield sprite on the hero";
        // The shield takes the next hit.
        play->_hurtFlash = false;
        play->onEnemyAttack(enemyAt(50, 320, 95));
        EXPECT_EQ(hero->_lives, 3);
    }
}

// The shield button gives a new shield while the old one breaks, and takes nothing while one is up.
TEST_F(GamePlaySceneHazardsTest, TheShieldButtonWorksWhileTheShieldBreaks) {
    prefs->setIntegerForKey("defense", 2);
    standOnFlatGround(2);
    GamePlayMenuLayer* menu = menuLayer();
    tapNode(menu->_shieldButton);
    ember::Sprite* first = hold(hero->_shield);
    ASSERT_NE(first, nullptr);
    tapNode(menu->_shieldButton);
    EXPECT_EQ(hero->_shield, first);
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 1);
    play->onEnemyAttack(enemyAt(50, 320, 95));
    ASSERT_FALSE(hero->hasShield());
    tapNode(menu->_shieldButton);
    EXPECT_NE(hero->_shield, first);
    EXPECT_TRUE(hero->hasShield());
    EXPECT_EQ(prefs->getIntegerForKey("defense", 0), 0);
    frames(30);
    EXPECT_EQ(first->getParent(), nullptr);
    ASSERT_NE(hero->_shield, nullptr);
    EXPECT_EQ(hero->_shield->getParent(), hero);
}

// A flight or an attack hides the shield; it hides as well one that broke just before a new one came
// and still plays its break.
TEST_F(GamePlaySceneHazardsTest, AFlightOrAnAttackHidesTheNewShieldAndTheOneStillBreaking) {
    for (bool flight : {false, true}) {
        SCOPED_TRACE(flight ? "in a flight" : "in an attack");
        standOnFlatGround(2);
        hero->showShield();
        ember::Sprite* broken = hold(hero->_shield);
        ASSERT_NE(broken, nullptr);
        play->onEnemyAttack(enemyAt(50, 320, 95));
        ASSERT_FALSE(hero->hasShield());
        hero->showShield();
        ember::Sprite* shield = hold(hero->_shield);
        ASSERT_NE(shield, broken);
        frame();
        EXPECT_TRUE(shield->isVisible());
        EXPECT_TRUE(broken->isVisible());
        if (flight) {
            hero->_energy = 95;
            for (int i = 0; i < 3; ++i) tap(700, 240);
        } else {
            tap(400, 240);
        }
        frame();
        ASSERT_TRUE(flight ? play->_flying : play->_attacking);
        ASSERT_EQ(broken->getParent(), hero) << "the break still plays";
        EXPECT_FALSE(shield->isVisible());
        EXPECT_FALSE(broken->isVisible()) << "the shield that broke is hidden too";
    }
}

TEST_F(GamePlaySceneHazardsTest, FireComesOnlyAfterStageZeroAndOutsideTheGuidedRun) {
    standOnFlatGround(0);
    play->launchFireHazard();
    EXPECT_EQ(play->_hazardLayer->getChildrenCount(), 0);
    EXPECT_EQ(play->_warningLayer->getChildrenCount(), 0);

    standOnFlatGround(5);
    // The fire launched with the HUD, high above the standing hero, goes by.
    ASSERT_EQ(play->_hazardLayer->getChildrenCount(), 1);
    ASSERT_TRUE(runUntil([this] { return play->_hazardLayer->getChildrenCount() == 0; }, 120));
    EXPECT_EQ(hero->_lives, 3);
    play->_hurtFlash = false;
    play->launchFireHazard();
    ember::Sprite* fire = hold(play->_fire);
    ember::Sprite* warning = hold(play->_fireWarning);
    EXPECT_EQ(fire->getParent(), play->_hazardLayer);
    EXPECT_EQ(warning->getParent(), play->_warningLayer);
    EXPECT_EQ(fire->getPosition(), Vec2(800, 95));
    EXPECT_EQ(warning->getPosition(), Vec2(0, 95));
    // It crosses the hero about 1.6 s after its launch and hurts once.
    ASSERT_TRUE(runUntil([this] { return hero->_lives < 3; }, 120));
    EXPECT_EQ(hero->_lives, 2);
    // The warning blinks five times and goes; the fire leaves too.
    frames(60);
    EXPECT_EQ(warning->getParent(), nullptr);
    EXPECT_EQ(fire->getParent(), nullptr);
}

TEST_F(GamePlaySceneHazardsTest, TheRunsEndFadesTheEnemiesOut) {
    standOnFlatGround();
    ember::Sprite* enemy = enemyAt(52, 600, 95);
    play->fadeOutEnemies();
    frames(130);
    EXPECT_FALSE(alive(enemy));
}

}  // namespace
