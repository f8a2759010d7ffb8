// The play layer's touches and the player's moves, the enemies on the chunks, the items a kill
// drops, fires and walls, and the hit they deal.
#include <algorithm>
#include <cstdlib>

#include "GameArt.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GameRandom.h"
#include "GameSound.h"
#include "PlayerSprite.h"
#include "ember/core/Array.h"
#include "ember/core/Log.h"
#include "ember/core/Touch.h"
#include "ember/core/Value.h"
#include "ember/core/Vector.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/BezierBy.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/FadeTo.h"
#include "ember/scene/JumpBy.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/ProgressFromTo.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/Repeat.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateBy.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/TMXTiledMap.h"

using namespace ember;

namespace {

// One row per enemy kind: the frames of its attack loop, the two distances that decide when it
// starts and where it hits, and the pictures it breaks into when killed.
struct EnemyRules {
    const char* attackPattern;
    int attackFirst, attackLast;
    float attackDelay;
    // Idle frames come from the same picture pattern as the attack, numbered on from it, and
    // always run at 0.1 a frame.
    int idleFirst, idleLast;
    // Compared with the enemy's x plus its chunk's x; the attack loop starts once that sum drops
    // below this.
    float approach;
    // Negative, so the point that hurts lies to the left of the enemy, on the side the hero comes
    // from.
    float hitOffset;
    const char* pieceA;
    const char* pieceB;
};
// Indexed by the enemy's tag minus 50, so the order is fixed. A new kind needs a row here, a wider
// range in isEnemy and a counter of its own in killEnemy.
constexpr EnemyRules kEnemies[3] = {
    {"enemy_att%d.png", 1, 4, 0.05f, 5, 7, 427, -100, "enemy1_hurt1.png", "enemy1_hurt2.png"},
    {"enemy2_att%d.png", 1, 4, 0.07f, 5, 7, 420, -70, "enemy2_hurt2.png", "enemy2_hurt1.png"},
    {"enemy3_att%d.png", 1, 7, 0.1f, 8, 8, 650, -100, "enemy3_hurt1.png", "enemy3_hurt3.png"},
};

// True for tags 50 to 52. Chunks hold other children too, so each pass asks this before it looks
// up rules or casts to Sprite.
bool isEnemy(const Node* node) {
    return node->getTag() >= GamePlayScene::kFirstEnemyKind && node->getTag() < GamePlayScene::kFirstEnemyKind + 3;
}

// No range check: a tag outside 50 to 52 would read past the table, so ask isEnemy first.
const EnemyRules& rulesOf(const Node* enemy) {
    return kEnemies[enemy->getTag() - GamePlayScene::kFirstEnemyKind];
}

// The live chunks, held while a pass over them runs.
Vector<Node*> chunksOf(const ArrayObject* chunks) {
    Vector<Node*> list;
    for (Ref* object : *chunks)
        if (auto* node = dynamic_cast<Node*>(object)) list.pushBack(node);
    return list;
}

}  // namespace

// ---- Touches and moves ----

void GamePlayScene::onTouchesBegan(const std::vector<Touch*>& touches, Event* /*event*/) {
    // Only the first touch of a batch plays. An x of exactly 400 still counts as the attack side.
    if (touches.empty() || !touches[0]) return;
    const Vec2 point = touches[0]->getLocationInView();
    if (!takesTouch()) return;
    log("%d %d", static_cast<int>(point.x), static_cast<int>(480 - point.y));
    if (point.x <= 400)
        attack();
    else
        jump();
}

bool GamePlayScene::takesTouch() {
    // These holds come before the lesson test below, so a lesson picture left showing under a
    // panel cannot take a tap.
    if (_runOver || _leaving || _revivePanelShown || _nodesHeld || _layerHeld) return false;
    GamePlayMenuLayer* menu = findMenuLayer();
    if (menu && (menu->isPauseBoardShown() || menu->_exitToastShown)) return false;
    // A lesson holds the game for the tap it teaches, which the attack and the jump look for.
    if (menu && menu->shownLesson() != 0) return true;
    // Paused with none of the above up: nothing to play.
    return !Director::getInstance()->isPaused();
}

// Does not ask takesTouch: a finger lifted after the run was held or ended must still put the
// buttons back. Both are reset, whichever one was pressed.
void GamePlayScene::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {
    if (_attackButton) _attackButton->setVisible(true);
    if (_jumpButton) _jumpButton->setVisible(true);
    if (_attackButtonPressed) _attackButtonPressed->setVisible(false);
    if (_jumpButtonPressed) _jumpButtonPressed->setVisible(false);
}

void GamePlayScene::attack() {
    if (_guide) {
        // The guided run attacks only in its attack lesson, which takes its tap whatever the hero
        // can do then (a revive may hide him): the lesson must not hold the game for good.
        GamePlayMenuLayer* menu = findMenuLayer();
        if (!menu || !menu->isTutorialPictureShown(2)) return;
        menu->hideTutorialPicture(2);
        // Resuming comes before the checks below, any of which may return; the game runs on even
        // if this tap starts no attack.
        resumeGameNodes();
    }
    // The cooldown bar is also the timer: it runs from 100 to 0 in half a second, and a tap while
    // it is above 0 is dropped.
    if (_taskMet || _attackCooldown->getPercentage() != 0 || !_player->isVisible()) return;
    _attackCooldown->runAction(ProgressFromTo::create(0.5f, 100, 0));
    if (_attackButton) _attackButton->setVisible(false);
    if (_attackButtonPressed) _attackButtonPressed->setVisible(true);
    // During a flight or a revive the tap still spends the cooldown and shows the pressed button,
    // but the hero's action is left alone.
    if (!_runOver && !_autoRun && !_flying) _player->switchAction(_player->createAttackAction());
}

void GamePlayScene::jump() {
    GamePlayMenuLayer* guideMenu = _guide ? findMenuLayer() : nullptr;
    // A lesson takes its tap whatever the hero can do then.
    if (_taskMet && !_player->isVisible() && !(guideMenu && guideMenu->shownLesson() != 0)) return;
    if (_jumpButton) _jumpButton->setVisible(false);
    if (_jumpButtonPressed) _jumpButtonPressed->setVisible(true);
    // Counted before the tests below, so a tap they turn down still moves the count on: a third
    // tap with 80 energy does nothing, yet the next one is the fourth.
    const int count = ++_player->_jumpCount;
    if (_guide) {
        if (GamePlayMenuLayer* menu = guideMenu) {
            if (menu->isTutorialPictureShown(1)) {
                log("teach jump");
                menu->hideTutorialPicture(1);
                resumeGameNodes();
            } else if (menu->isTutorialPictureShown(3)) {
                // This lesson wants the third tap. A hero who comes to it with a count of 1 gets
                // no move from the next tap (count 2); the one after clears the picture and goes
                // on to the flight.
                if (count < 3) return;
                menu->hideTutorialPicture(3);
                resumeGameNodes();
            } else if (menu->isTutorialPictureShown(4)) {
                return;
            }
        }
    }
    if (_runOver || _autoRun) return;
    // The first two jumps are free; from the third tap on, each needs at least 90 energy.
    if (count > 2 && _player->_energy < 90) return;
    const bool big = isPlayerBig();
    if (count == 1) {
        _player->_verticalSpeed = 14;
        _player->switchAction(_player->createJumpAction());
        GameSound::playEffect("jump.mp3");
    } else if (count == 2) {
        _player->_verticalSpeed = 14;
        _player->switchAction(_player->createSecondJumpAnimate());
        GameSound::playEffect("jump2.mp3");
    } else if (count == 3) {
        // A big hero gets no lift and no flight from the third tap on, only the puff of light
        // below.
        if (!big) {
            _player->_verticalSpeed = 6;
            _player->switchAction(_player->createFlyAction());
        }
    } else if (!big) {
        _player->_verticalSpeed = 5;
    }
    // The light is a child of the chunk, so it scrolls away with the ground. Taking off the
    // chunk's position gives local coordinates: hero at x 230, chunk at -300, light at 530.
    // Without a chunk under the hero there is no light.
    if (TMXTiledMap* chunk = chunkAt(_player->getPositionX()))
        addEffect(chunk, createJumpLightAnimate(), Vec2(0.5f, 0),
                  _player->getPosition() - chunk->getPosition() - Vec2(0, 35), 10);
}

ActionInterval* GamePlayScene::createJumpLightAnimate() {
    return GameArt::animate("jump_light%d.png", 1, 7, 0.1f);
}

// ---- Enemies ----

ActionInterval* GamePlayScene::createEnemyAttackAction(int kind) {
    // The kind is the enemy's tag, 50 to 52, and is not checked here.
    const EnemyRules& rules = kEnemies[kind - kFirstEnemyKind];
    Animate* attack = GameArt::animate(rules.attackPattern, rules.attackFirst, rules.attackLast, rules.attackDelay);
    Animate* idle = GameArt::animate(rules.attackPattern, rules.idleFirst, rules.idleLast, 0.1f);
    if (!attack || !idle) return nullptr;
    // The hit is tested once per round, when the attack frames end and before the idle ones, so
    // the hero is hurt only if he stands in reach at that moment.
    RepeatForever* loop = RepeatForever::create(
        Sequence::create(attack, CallFuncN::create([this](Node* enemy) { onEnemyAttack(enemy); }), idle));
    // The tag is how approachEnemies knows that this enemy already attacks; without it a new loop
    // would be added on every pass.
    if (loop) loop->setTag(kEnemyAttackTag);
    return loop;
}

void GamePlayScene::approachEnemies() {
    for (Node* chunk : chunksOf(_chunks)) {
        for (Node* enemy : chunk->getChildren()) {
            if (!isEnemy(enemy) || enemy->getActionByTag(kEnemyAttackTag)) continue;
            // For kind 50 (limit 427), an enemy at 600 in a chunk at -170 stands at 430 and waits;
            // with the chunk at -180 it stands at 420 and starts.
            if (enemy->getPositionX() + chunk->getPositionX() >= rulesOf(enemy).approach) continue;
            if (ActionInterval* loop = createEnemyAttackAction(enemy->getTag())) enemy->runAction(loop);
        }
    }
}

void GamePlayScene::onEnemyAttack(Node* enemy) {
    // No hit while the stage clear or a revive runs.
    if (_attacking || _runOver || _autoRun || isPlayerBig() || !_player->isVisible()) return;
    Node* chunk = enemy->getParent();
    if (!chunk) return;
    log("%d", chunk->getTag());
    // With the hero at x 230 his body spans 180 to 280. A kind 50 enemy at 300 on screen strikes
    // at 200, which is a hit; at 400 it strikes at 300 and misses.
    const Vec2 hit(enemy->getPositionX() + chunk->getPositionX() + rulesOf(enemy).hitOffset, enemy->getPositionY() + 40);
    const Rect body(_player->getPositionX() - 50, _player->getPositionY(), 100, 80);
    // The hurt flash and the knock-back are the hero's respite after a hit: while either lasts,
    // further blows are ignored.
    if (body.containsPoint(hit) && !_hurtFlash && !_player->getActionByTag(PlayerSprite::kKnockBackTag)) hurtPlayer(false);
}

void GamePlayScene::killEnemies() {
    // A strong hero kills by touch, on the ground or in the air. Otherwise only a stomp kills,
    // which needs him airborne and falling.
    const bool strong = _attacking || _flying || isPlayerBig();
    const float px = _player->getPositionX();
    const float py = _player->getPositionY();
    // The strong reach lies wholly ahead of the hero; the stomp reach starts 30 behind him and 20
    // above his position.
    const Rect reach = strong ? Rect(px, py, _flying ? 150.0f : 146.0f, 112) : Rect(px - 30, py + 20, 100, 100);
    for (Node* chunk : chunksOf(_chunks)) {
        // A copy: killed enemies leave the chunk while it is walked.
        const Vector<Node*> children = chunk->getChildren();
        for (Node* child : children) {
            if (!isEnemy(child)) continue;
            // The stomp tests a point higher on the enemy. With the hero at y 200 the stomp reach
            // is 220 to 320, so an enemy at y 150 is tested at 240 and can be squashed.
            const Vec2 point(child->getPositionX() + chunk->getPositionX(), child->getPositionY() + (strong ? 50 : 90));
            // Worked out anew for each enemy, because a stomp sets the speed to 12 in killEnemy:
            // the hero is then rising, and a second enemy in reach is not stomped in the same
            // pass.
            const bool stomp = _player->_jumpCount != 0 && _player->_verticalSpeed < 0;
            if ((strong || stomp) && !_autoRun && !_runOver && reach.containsPoint(point))
                killEnemy(static_cast<Sprite*>(child), static_cast<TMXTiledMap*>(chunk), strong);
        }
    }
}

void GamePlayScene::killEnemy(Sprite* enemy, TMXTiledMap* chunk, bool strongContact) {
    dropItem();
    const int kind = enemy->getTag();
    int* const kindCounters[3] = {&_player->_killsKind50, &_player->_killsKind51, &_player->_killsKind52};
    // The counters stand in tag order, as the rows of kEnemies do.
    ++*kindCounters[kind - kFirstEnemyKind];
    ++_player->_kills;
    GameSound::playEffect("enemyDied.mp3");
    _player->_energy += 4;

    const EnemyRules& rules = rulesOf(enemy);
    // Copied before the enemy is removed below, since it may not outlive its removal; the pieces
    // start from here.
    const Vec2 at = enemy->getPosition();
    Sprite* pieceA = GameArt::spriteFromFile(rules.pieceA);
    Sprite* pieceB = GameArt::spriteFromFile(rules.pieceB);
    chunk->removeChild(enemy, true);
    // The jump is relative, so this ends it at y -200 in the chunk whatever the start: from 150
    // the fall is -350.
    const float fallB = -200 - at.y;
    if (pieceB) {
        pieceB->setPosition(at);
        pieceB->setAnchorPoint(Vec2(1, 0));
        const float dx = static_cast<float>(GameRandom::next() % 600 - 300);
        const float height = static_cast<float>(GameRandom::next() % 100 + 350);
        pieceB->runAction(JumpBy::create(1.3f, Vec2(dx, fallB), height, 1));
        pieceB->runAction(RotateBy::create(0.8f, static_cast<float>(GameRandom::next() % 300)));
    }
    if (pieceA) {
        pieceA->setPosition(at);
        pieceA->setAnchorPoint(Vec2(1, 0.2f));
    }
    // A kill by stomp comes with a jump count above 0 and no strong contact, so it takes the other
    // branch.
    if (strongContact || _player->_jumpCount == 0) {
        const float dx = static_cast<float>(GameRandom::next() % 600 - 300);
        const float height = static_cast<float>(GameRandom::next() % 100 + 200);
        if (pieceA) pieceA->runAction(JumpBy::create(0.8f, Vec2(dx, fallB), height, 1));
    } else {
        // A stomp: the enemy is squashed and the hero bounces off it.
        if (pieceA) pieceA->runAction(ScaleTo::create(0.1f, 1.0f, 0.1f));
        _player->switchAction(_player->createJumpAction());
        _player->_verticalSpeed = 12;
        // The bounce counts as the first jump, so the next tap gives the second.
        _player->_jumpCount = 1;
    }
    // The 50 is the drawing order, not a tag, so the pieces do not get an enemy's tag from it.
    if (pieceA) chunk->addChild(pieceA, 50);
    if (pieceB) chunk->addChild(pieceB, 50);
}

// The enemies stay on their chunks, tags and all, until the two seconds of fading are over; only
// then does each remove itself.
void GamePlayScene::fadeOutEnemies() {
    if (Sprite* pet = _player->_pet) pet->runAction(Sequence::create(FadeOut::create(2.0f), RemoveSelf::create()));
    for (Node* chunk : chunksOf(_chunks))
        for (Node* child : chunk->getChildren())
            if (isEnemy(child)) child->runAction(Sequence::create(FadeOut::create(2.0f), RemoveSelf::create()));
}

// ---- Items ----

void GamePlayScene::dropItem() {
    // Five kills in a hundred pass the roll, and none drops anything while an earlier item is
    // still in the air.
    if (GameRandom::next() % 100 >= 5 || _dropItem) return;
    PlayerSprite* p = _player;
    // Stays 0 when nothing may drop. An even second roll tries the shield first; if that is
    // refused, or the roll is odd, the heart is tried, which needs fewer than three lives. At full
    // hearts an odd roll therefore drops nothing.
    int tag = 0;
    if (GameRandom::next() % 2 == 0 && _stage != 0 && !_guide && !p->hasShield() && !_flying && p->_powerUpTimer == 0)
        tag = kShieldItemTag;
    else if (p->_powerUpTimer == 0 && p->_lives < 3 && _stage != 0 && !_guide && !_flying)
        tag = kHeartItemTag;
    if (!tag) return;
    Sprite* item = GameArt::spriteFromFile(tag == kShieldItemTag ? "tool1.png" : "tool2.png");
    if (!item) return;
    item->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The item belongs to the play layer, not to a chunk, so it flies on its own path and does not
    // scroll with the ground.
    item->setPosition(_player->getPosition() + Vec2(30, 0));
    addChild(item, 50, tag);
    BezierConfig curve;
    curve.controlPoint1 = Vec2(400, 0);
    curve.controlPoint2 = Vec2(300, 200);
    // Offsets from the start, not screen points: dropped by a hero at x 230, the item starts at
    // 260 and ends at -140 two seconds later.
    curve.endPosition = Vec2(-400, 100);
    item->runAction(Sequence::create(BezierBy::create(2.0f, curve),
                                     CallFuncN::create([this](Node* node) { removeFlyingItem(node); })));
    // This pointer is what blocks a second drop, so both ways an item can end, here in pickUpItem
    // and in removeFlyingItem, must clear it.
    _dropItem = item;
}

void GamePlayScene::removeFlyingItem(Node* item) {
    if (item == _dropItem) _dropItem = nullptr;
    item->removeFromParentAndCleanup(true);
}

void GamePlayScene::pickUpItem() {
    if (!_dropItem || _flying) return;
    const Rect reach(_player->getPositionX() - 50, _player->getPositionY() - 10, 100, 80);
    const Vec2 at = _dropItem->getPosition();
    // Both the item's position and a point 30 to its right must be in reach. A new item starts 30
    // ahead of the hero, so its second point is at 60, beyond the edge at 50: it cannot be picked
    // up at once.
    if (!reach.containsPoint(at) || !reach.containsPoint(at + Vec2(30, 0))) return;
    if (_dropItem->getTag() == kShieldItemTag) {
        _player->showShield();
    } else {
        // The heart of the last life still left, before the new one is added: with two lives, tag
        // 101. Its beat is stopped and its size restored.
        if (Node* heart = getChildByTag(_player->_lives + kFirstHeartTag - 1)) {
            heart->stopActionByTag(kHeartBeatTag);
            heart->setScale(1.0f);
        }
        _player->_lives = std::min(_player->_lives + 1, 3);
    }
    removeChild(_dropItem, true);
    _dropItem = nullptr;
}

// ---- Hazards ----

void GamePlayScene::launchFireHazard() {
    if (isPlayerBig() || !_player->isVisible() || _taskMet || _runOver || _flying || _stage == 0 || _guide) return;
    // The height is taken once, at launch: the fire keeps to this line, so the hero can get out of
    // its way.
    float y = _player->getPositionY();
    _fireWarning = GameArt::spriteFromFile("fireWarnning.png");
    if (_fireWarning) {
        _fireWarning->setAnchorPoint(Vec2(0, 0.2f));
        _fireWarning->setPosition(0, y);
        // Five blinks of 0.3 make 1.5 seconds, so the warning still shows for the first 0.3 of the
        // fire's move.
        _fireWarning->runAction(Sequence::create(
            Repeat::create(Sequence::create(ToggleVisibility::create(), DelayTime::create(0.3f)), 5), RemoveSelf::create()));
        _warningLayer->addChild(_fireWarning, 50);
        y = _fireWarning->getPositionY();
    }
    _fire = Sprite::create();
    if (!_fire) return;
    _fire->setAnchorPoint(Vec2(0, 0.2f));
    _fire->setPosition(800, y);
    if (Animate* burning = GameArt::animate("fire (%d).png", 1, 8, 0.05f)) _fire->runAction(RepeatForever::create(burning));
    // The fire waits at x 800 for 1.2 seconds, then covers 1000 points in 0.7 and ends at -200. It
    // reaches a hero at x 230 about 0.4 seconds after it sets off.
    _fire->runAction(
        Sequence::create(DelayTime::create(1.2f), MoveBy::create(0.7f, Vec2(-1000, 0)), RemoveSelf::create()));
    // checkObstacles looks for fires in this layer only, so the warning, kept in its own layer,
    // cannot hurt.
    _hazardLayer->addChild(_fire, 50);
}

bool GamePlayScene::isWallTile(TMXTiledMap* chunk, const char* layerName, int column, int row) const {
    const unsigned gid = getLayerTileGID(chunk, layerName, Vec2(static_cast<float>(column), static_cast<float>(row)));
    // A gid of 0 means there is no tile here; a tile without a property map is no wall either.
    if (!gid || chunk->getPropertiesForGID(static_cast<int>(gid)).getType() != Value::Type::MAP) return false;
    return tileProperty(chunk, gid, "rootX") != -1;
}

void GamePlayScene::checkObstacles(int column, int row, TMXTiledMap* chunk) {
    // Without a tile row the whole check is skipped, fires and item pickup included.
    if (row == -1 || _autoRun || _runOver || _player->_lives == 0) return;
    // Asked afresh before each hit, so once a fire has set the hurt flash, the wall tests further
    // down take no second heart in the same call.
    const auto mayHurt = [this] { return !_hurtFlash && !_player->getActionByTag(PlayerSprite::kKnockBackTag); };
    if (_hazardLayer->getChildrenCount() > 0 && _player->_powerUpTimer == 0) {
        const Rect body(_player->getPositionX(), _player->getPositionY(), 50, 50);
        // A copy, because a fatal hit can lead through playerDied to clearHazards, which empties
        // the layer while this loop is still walking it.
        const Vector<Node*> fires = _hazardLayer->getChildren();
        for (Node* fire : fires) {
            _fire = static_cast<Sprite*>(fire);
            const Vec2 at = fire->getPosition();
            if ((body.containsPoint(at + Vec2(10, 0)) || body.containsPoint(at + Vec2(50, 0))) && mayHurt() && !_flying && !_autoRun)
                hurtPlayer(true);
        }
    }
    // Before the walls on purpose of order: a hero with one life who reaches a heart and a wall in
    // the same call goes to two lives, then back to one, and lives.
    pickUpItem();
    if (isWallTile(chunk, "hinder", column, row) && mayHurt()) hurtPlayer(false);
    if (isWallTile(chunk, "root", column, row) && mayHurt()) hurtPlayer(false);
}

void GamePlayScene::hurtPlayer(bool byFire) {
    GameSound::playEffect("hinderHurt.mp3");
    _shakeFrames = 10;
    if (_flying) {
        // Knocked out of the flight, without losing a heart.
        _player->stopAllActions();
        // Started after the other actions are stopped, or it would be stopped with them. Its tag
        // keeps enemies, fires and walls from hitting again while it runs.
        if (ActionInterval* knock = _player->createSecondJumpAnimate()) {
            knock->setTag(PlayerSprite::kKnockBackTag);
            _player->runAction(knock);
        }
        _player->_verticalSpeed = 17;
        // With no energy left, the third jump is out of reach until 90 is gathered again; the jump
        // count of 0 makes the next tap a first jump.
        _player->_energy = 0;
        _player->_jumpCount = 0;
        return;
    }
    // Set before the shield is looked at, so losing the shield gives the same respite as losing a
    // heart.
    _hurtFlash = true;
    if (_player->hasShield()) {
        if (!byFire) GameSound::playEffect("hinderHurt.mp3");
        _player->breakShield();
        return;
    }
    _player->switchAction(_player->createHurtAction());
    _player->_lives = std::max(_player->_lives - 1, 0);
    // Last, because the pet's revive may set the lives back to 3 and switch the hero to running,
    // which the hurt action and the count above would otherwise overwrite.
    if (_player->_lives == 0) playerDied();
}
