#pragma once

#include <cstdint>

#include "ember/core/Clonable.h"
#include "ember/core/Ref.h"
#include "ember/core/Vector.h"
#include "ember/scene/AnimationFrame.h"

namespace ember {

class SpriteFrame;

// A sequence of animation frames played a number of times; each frame lasts its delay units times
// the seconds per unit.
class Animation : public Ref, public Clonable {
public:
    // Empty, one loop, no delay.
    static Animation* create();
    // One frame of one unit per sprite frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit = 0.0f,
                                             unsigned int loops = 1);
    // The very frames given, retained.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit, unsigned int loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                 unsigned int loops);

    // Appends a frame of one unit without user information.
    void addSpriteFrame(SpriteFrame* frame);

    // Seconds of one loop.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }

    // Shares the frames of this animation (they are not cloned).
    Animation* clone() const override;

protected:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    uint32_t _loops = 1;
};

}  // namespace ember
