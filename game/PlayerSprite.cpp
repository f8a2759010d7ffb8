/*
 * Builds the hero with its pet and shield, and makes the animations that run on them. init loads
 * the sprite sheets before it creates an animation, because the animations find their frames by
 * name. The attack, hurt and landing animations end by calling resumeDefaultAnimation, which picks
 * the run or jump loop from _jumpCount. The shield's state is _shield together with the tag on its
 * break action, so a breaking shield and its replacement can be on screen at once.
 */
#include "PlayerSprite.h"

#include <new>

#include "GameArt.h"
#include "GameBuild.h"
#include "GameSound.h"
#include "ember/core/Vec2.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"

using namespace ember;

namespace {

// A null inner action is passed on as null, which switchAction and the callers' if statements
// accept. A tag of -1 leaves the action's tag as it is.
ActionInterval* forever(ActionInterval* inner, int tag = -1) {
    if (!inner) return nullptr;
    RepeatForever* action = RepeatForever::create(inner);
    if (action && tag != -1) action->setTag(tag);
    return action;
}

}  // namespace

PlayerSprite* PlayerSprite::create() {
    return GameBuild::create(new (std::nothrow) PlayerSprite(), &PlayerSprite::init);
}

PlayerSprite::~PlayerSprite() {
    releasePet();
    if (_frameCache) _frameCache->release();
}

void PlayerSprite::releasePet() {
    if (!_pet) return;
    if (!_pet->getParent()) _pet->cleanup();
    _pet->release();
    _pet = nullptr;
}

bool PlayerSprite::init() {
    if (!Sprite::init()) return false;
    _shield = nullptr;
    _lives = 3;
    _distance = _jewels = _kills = 0;
    _killsKind52 = _killsKind50 = _killsKind51 = 0;
    _powerUpTimer = 0;
    // The hero starts in the air, so the count is not 0, which resumeDefaultAnimation takes for
    // standing on the ground.
    _jumpCount = 2;
    _verticalSpeed = 0.0f;
    _energy = 0;
    setAnchorPoint(Vec2(0.6f, 0.15f));
    // In the air: the hero falls onto the first chunk.
    setPosition(220, 350);
    setLocalZOrder(1);
    loadSpriteFrames();
    if (ActionInterval* falling = createSecondJumpAnimate()) runAction(falling);
    setTag(kTag);

    _pet = Sprite::create();
    if (!_pet) return false;
    // The pet gets no parent here, so the player holds its own reference until releasePet gives it
    // up.
    _pet->retain();
    if (ActionInterval* run = createPetRunAction()) _pet->runAction(run);
    _pet->setAnchorPoint(Vec2::ZERO);
    _pet->setPosition(33, 200);
    if (ActionInterval* floating = createPetFloatAction()) _pet->runAction(floating);
    _pet->setLocalZOrder(50);
    return true;
}

void PlayerSprite::loadSpriteFrames() {
    // The null check keeps a second call from retaining the cache again; the destructor releases
    // it once.
    if (!_frameCache) {
        _frameCache = SpriteFrameCache::getInstance();
        if (_frameCache) _frameCache->retain();
    }
    GameArt::addSheet("broken.plist");
    GameArt::addSheet("protect.plist");
    _shield = nullptr;
    for (const char* sheet :
         {"att.plist", "jump_new.plist", "petRun.plist", "run.plist", "fly.plist", "playerLoad.plist", "petLight.plist"})
        GameArt::addSheet(sheet);
    GameArt::cutFrame("load.png", Rect(0, 0, 99, 97), "load.png");
    GameArt::cutFrame("player_hurt.png", Rect(0, 0, 99, 97), "player_hurt.png");
}

// Movements of the hero stop too, not just its animations. The pet and the shield are separate
// nodes and keep their own actions.
void PlayerSprite::switchAction(ActionInterval* action) {
    stopAllActions();
    if (action) runAction(action);
}

void PlayerSprite::resumeDefaultAnimation() {
    switchAction(_jumpCount == 0 ? createRunAction() : createJumpAction());
}

ActionInterval* PlayerSprite::createRunAction() {
    return forever(GameArt::animate("run%d.png", 1, 10, 0.05f), kRunTag);
}

ActionInterval* PlayerSprite::createJumpAction() {
    return forever(GameArt::animate("jump_%d.png", 1, 4, 0.15f));
}

ActionInterval* PlayerSprite::createSecondJumpAnimate() {
    return GameArt::animate("jump_%d.png", 11, 18, 0.05f);
}

ActionInterval* PlayerSprite::createFlyAction() {
    return forever(GameArt::animate("fly%d.png", 1, 3, 0.07f), kFlyTag);
}

ActionInterval* PlayerSprite::createAttackAction() {
    std::vector<std::string> names = GameArt::frameNames("att%d.png", 1, 6);
    // The attack poses are drawn to the right of the running poses.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // The offset is set on the frames in the cache, before the animation is built. It is a fixed
    // value, so repeated attacks do not shift the poses further.
    for (const std::string& name : names)
        if (SpriteFrame* frame = cache ? cache->getSpriteFrameByName(name) : nullptr)
            frame->setOffsetInPixels(Vec2(43.5f, 0.0f));
    // The swing goes out and back: att1 to att6, then att6 to att1, which is 12 names at 0.05 s,
    // or 0.6 s.
    const std::vector<std::string> back = GameArt::frameNames("att%d.png", 6, 1);
    names.insert(names.end(), back.begin(), back.end());
    Animate* swing = GameArt::animate(names, 0.05f);
    if (!swing) return nullptr;
    Sequence* attack = Sequence::create(swing, CallFunc::create([this] { resumeDefaultAnimation(); }));
    if (attack) attack->setTag(kAttackTag);
    return attack;
}

ActionInterval* PlayerSprite::createHurtAction() {
    Animate* hurt = GameArt::animate({"player_hurt.png"}, 0.1f);
    if (!hurt) return nullptr;
    return Sequence::create(hurt, CallFunc::create([this] { resumeDefaultAnimation(); }));
}

// The next loop is chosen when the three frames are over (3 x 0.06 = 0.18 s), so _jumpCount must
// be 0 by then for the run loop to follow.
ActionInterval* PlayerSprite::createLandAction() {
    Animate* land = GameArt::animate("playerLoad%d.png", 1, 3, 0.06f);
    if (!land) return nullptr;
    return Sequence::create(land, CallFunc::create([this] { resumeDefaultAnimation(); }));
}

ActionInterval* PlayerSprite::createPetRunAction() {
    return forever(GameArt::animate("petRun%d.png", 1, 8, 0.1f), kPetRunTag);
}

// The moves are relative and cancel out, so each 4 s round ends where it began: from y 200 down to
// 150 and back.
ActionInterval* PlayerSprite::createPetFloatAction() {
    return forever(Sequence::create(MoveBy::create(2.0f, Vec2(0, -50)), MoveBy::create(2.0f, Vec2(0, 50))));
}

void PlayerSprite::showShield() {
    if (hasShield()) return;
    _shield = Sprite::create();
    if (!_shield) return;
    _shield->setAnchorPoint(Vec2(0.5f, 0.5f));
    _shield->setPosition(80, 50);
    _shield->setScale(1.0f);
    if (ActionInterval* glow = forever(GameArt::animate("protect (%d).png", 1, 10, 0.1f))) _shield->runAction(glow);
    _shield->setScale(0.0f);
    _shield->runAction(ScaleTo::create(0.2f, 1.2f));
    addChild(_shield);
}

void PlayerSprite::removeShield() {
    if (!_shield) return;
    removeChild(_shield, true);
    _shield = nullptr;
}

// Once the break action runs, hasShield is false, so a second call during the 0.28 s of the break
// (4 x 0.07) does nothing.
void PlayerSprite::breakShield() {
    if (!hasShield()) return;
    GameSound::playEffect("broken.mp3");
    // The glow stops, so the break frames are the ones shown.
    _shield->stopAllActions();
    Animate* breaking = GameArt::animate("broken%d.png", 1, 4, 0.07f);
    Sequence* brokenAway =
        breaking ? Sequence::create(breaking, CallFuncN::create([this](Node* shield) { removeBrokenShield(shield); }))
                 : nullptr;
    if (!brokenAway) {
        removeShield();
        return;
    }
    brokenAway->setTag(kShieldBreakTag);
    _shield->runAction(brokenAway);
}

bool PlayerSprite::hasShield() {
    return _shield && !_shield->getActionByTag(kShieldBreakTag);
}

void PlayerSprite::setShieldsVisible(bool visible) {
    if (_shield) _shield->setVisible(visible);
    // A shield that broke before a new one came is no longer _shield but stays until its break ends.
    for (Node* child : getChildren())
        if (child != _shield && child->getActionByTag(kShieldBreakTag)) child->setVisible(visible);
}

void PlayerSprite::removeBrokenShield(Node* broken) {
    // The pointer is cleared only if it still names the shield that broke; one that showShield has
    // put up meanwhile stays.
    if (broken == _shield) _shield = nullptr;
    removeChild(broken, true);
}

// The timer is set, not added to: with 120 frames left, a new power-up gives 500, not 620.
void PlayerSprite::startPowerUp() {
    _powerUpTimer = kPowerUpFrames;
}
