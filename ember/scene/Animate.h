#pragma once

#include <cstdint>
#include <vector>

#include "ember/core/Value.h"
#include "ember/scene/ActionInterval.h"

namespace ember {

class Animation;
class EventCustom;
class Node;
class SpriteFrame;

// The name of the event sent when a frame that carries user information is shown. Its user data
// points to an AnimationFrameDisplayedInfo.
extern const char* const AnimationFrameDisplayedNotification;

struct AnimationFrameDisplayedInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Plays an animation on a sprite: each frame is shown from the fraction of the pass at which it
// begins, for every loop of the animation.
class Animate : public ActionInterval {
public:
    // Null, with a log line, without an animation.
    static Animate* create(Animation* animation);

    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // Retains the new animation, then releases the old one.
    void setAnimation(Animation* animation);
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

    // Plays a clone of the animation.
    Animate* clone() const override;
    // Plays clones of the frames in the opposite order.
    Animate* reverse() const override;
    // A target that is not a sprite is refused with a log line: the action then shows nothing.
    void startWithTarget(Node* target) override;
    // Shows the frame the sprite had at the start again when the animation asks for it.
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    int _currentFrameIndex = 0;
    uint32_t _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrameDisplayedInfo _frameDisplayedEventInfo;
};

}  // namespace ember
