/*
 * Couples a sprite frame, held by one reference, with its delay units and its own copy of the user
 * information.
 */
#include "ember/scene/AnimationFrame.h"

#include <new>

#include "ember/scene/SpriteFrame.h"

namespace ember {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    return createAutoreleased(new (std::nothrow) AnimationFrame(), &AnimationFrame::initWithSpriteFrame,
                              spriteFrame, delayUnits, userInfo);
}

AnimationFrame::~AnimationFrame() {
    if (_spriteFrame) _spriteFrame->release();
    _spriteFrame = nullptr;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* spriteFrame) {
    // Retaining first matters when the same frame is set again: releasing its last reference first
    // would destroy it.
    if (spriteFrame) spriteFrame->retain();
    if (_spriteFrame) _spriteFrame->release();
    _spriteFrame = spriteFrame;
}

AnimationFrame* AnimationFrame::clone() const {
    // A missing sprite frame, or one that cannot be cloned, gives a copy without a sprite frame,
    // not a null result.
    SpriteFrame* copy = _spriteFrame ? _spriteFrame->clone() : nullptr;
    return create(copy, _delayUnits, _userInfo);
}

}  // namespace ember
