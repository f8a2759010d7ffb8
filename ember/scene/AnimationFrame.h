#pragma once

#include "ember/core/Clonable.h"
#include "ember/core/Ref.h"
#include "ember/core/Value.h"

namespace ember {

class SpriteFrame;

// One sprite frame of an animation, shown for a number of delay units. Frames with user information
// announce themselves when the animate action shows them.
class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame, then releases the old one.
    void setSpriteFrame(SpriteFrame* spriteFrame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // A frame over a clone of the sprite frame, with the same units and a copy of the user information.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

}  // namespace ember
