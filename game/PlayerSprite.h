#pragma once

#include "ember/scene/Sprite.h"

namespace ember {
class ActionInterval;
class SpriteFrameCache;
}  // namespace ember

// The hero of the play scene: a sprite that carries the run's state (hearts, counters, jumps, energy,
// growth), owns the shield and the pet, and builds its animations from the sprite-frame cache. The
// play and menu layers read and change its state directly.
class PlayerSprite : public ember::Sprite {
public:
    // Action tags.
    static constexpr int kPetRunTag = 1;
    static constexpr int kRunTag = 8;
    static constexpr int kFlyTag = 11;
    static constexpr int kKnockBackTag = 12;
    static constexpr int kAttackTag = 18;
    // The break animation, an action of the shield sprite itself.
    static constexpr int kShieldBreakTag = 1;
    static constexpr int kTag = 6;
    // Frames of growth a power-up gives.
    static constexpr int kPowerUpFrames = 500;

    static PlayerSprite* create();

    ~PlayerSprite() override;

    bool init() override;

    // Every animation change goes through here: all actions stop, then the given one runs.
    void switchAction(ember::ActionInterval* action);
    // The end of the one-shot animations: the run loop on the ground, else the jump loop.
    void resumeDefaultAnimation();

    ember::ActionInterval* createRunAction();
    ember::ActionInterval* createJumpAction();
    ember::ActionInterval* createSecondJumpAnimate();
    ember::ActionInterval* createFlyAction();
    ember::ActionInterval* createAttackAction();
    ember::ActionInterval* createHurtAction();
    ember::ActionInterval* createLandAction();
    ember::ActionInterval* createPetRunAction();
    ember::ActionInterval* createPetFloatAction();

    // One shield at a time: none is made while one is up.
    void showShield();
    void removeShield();
    void breakShield();
    // Whether a shield is up; one that is breaking protects nothing and makes way for a new one.
    bool hasShield();
    // Shows or hides the shield that is up and any that is still playing its break.
    void setShieldsVisible(bool visible);
    void startPowerUp();
    void loadSpriteFrames();
    // Gives up the player's reference on the pet and clears it. A pet that never joined the scene has
    // its actions stopped first: nothing else would, and they would keep it alive.
    void releasePet();

    ember::SpriteFrameCache* _frameCache = nullptr;
    ember::Sprite* _shield = nullptr;
    ember::Sprite* _pet = nullptr;
    int _lives = 3;
    int _distance = 0;
    int _jewels = 0;
    int _kills = 0;
    int _killsKind52 = 0;
    int _killsKind50 = 0;
    int _killsKind51 = 0;
    int _powerUpTimer = 0;
    int _jumpCount = 2;
    float _verticalSpeed = 0.0f;
    int _energy = 0;

protected:
    PlayerSprite() = default;

private:
    // The end of a break: the sprite that broke goes, whichever shield is up by then.
    void removeBrokenShield(ember::Node* broken);
};
