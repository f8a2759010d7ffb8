/*
 * Builds the frame list together with a running sum of its delay units, so that the length of a
 * loop needs no walk over the frames. Sprite frames are wrapped one by one, while ready animation
 * frames are taken over as a list and summed afterwards.
 */
#include "ember/scene/Animation.h"

#include <new>

#include "ember/scene/SpriteFrame.h"

namespace ember {

Animation* Animation::create() {
    return createAutoreleased(new (std::nothrow) Animation(), &Animation::init);
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops) {
    return createAutoreleased(new (std::nothrow) Animation(), &Animation::initWithSpriteFrames, frames,
                              delayPerUnit, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    return createAutoreleased(new (std::nothrow) Animation(), &Animation::initWithAnimationFrames, frames,
                              delayPerUnit, loops);
}

Animation::~Animation() = default;

bool Animation::init() {
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                     unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    for (SpriteFrame* frame : frames) addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // Adds to the total instead of setting it, which counts on a fresh object. Units of 1, 2 and 1
    // at 0.5 seconds each total 4, a loop of 2 seconds.
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    AnimationFrame* animationFrame = AnimationFrame::create(frame, 1.0f, ValueMap());
    // A frame that could not be made changes neither the list nor the total, so the two stay in
    // step.
    if (!animationFrame) return;
    _frames.pushBack(animationFrame);
    _totalDelayUnits += 1.0f;
}

Animation* Animation::clone() const {
    // The total is summed anew from the shared frames; only the restore flag has to be copied by
    // hand.
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy) copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

}  // namespace ember
