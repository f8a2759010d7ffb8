/*
 * Initialising works out, for each frame, the fraction of one pass at which it begins; update
 * turns the overall progress into a position within the current loop and shows the frames whose
 * start has been reached. The cursor _nextFrame carries the place from one update to the next and
 * goes back to 0 on a start or a new loop. Starting saves the sprite's own frame and stopping puts
 * it back, both only when the animation asks for it. The animation, the saved frame and the event
 * each hold one reference, dropped in the destructor.
 */
#include "ember/scene/Animate.h"

#include <cmath>
#include <new>

#include "ember/core/EventCustom.h"
#include "ember/core/Log.h"
#include "ember/scene/Animation.h"
#include "ember/scene/AnimationFrame.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"

namespace ember {

const char* const AnimationFrameDisplayedNotification = "EMAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation) {
    return createAutoreleased(new (std::nothrow) Animate(), &Animate::initWithAnimation, animation);
}

Animate::~Animate() {
    if (_animation) _animation->release();
    _animation = nullptr;
    if (_origFrame) _origFrame->release();
    _origFrame = nullptr;
    if (_frameDisplayedEvent) _frameDisplayedEvent->release();
    _frameDisplayedEvent = nullptr;
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        log("Animate::initWithAnimation: refused, the animation is missing");
        return false;
    }
    const float singleDuration = animation->getDuration();
    // The action covers all loops: four frames of one unit at 0.25 seconds make a pass of 1
    // second, so three loops last 3 seconds.
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame) _origFrame->release();
    _origFrame = nullptr;
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    const float totalUnits = animation->getTotalDelayUnits();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(frames.size()));
    float accumulatedUnits = 0.0f;
    for (AnimationFrame* frame : frames) {
        // An animation without length shows all its frames at once rather than none
        // (0 / 0).
        const bool hasLength = singleDuration > 0.0f && totalUnits > 0.0f;
        // The start is stored before the frame's own units are added, so the first is 0. Delay
        // units of 1, 2 and 1 give starts of 0, 0.25 and 0.75, whatever the seconds per unit.
        _splitTimes.push_back(hasLength ? (singleDuration / totalUnits) * accumulatedUnits / singleDuration
                                        : 0.0f);
        accumulatedUnits += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    if (animation == _animation) return;
    if (animation) animation->retain();
    if (_animation) _animation->release();
    _animation = animation;
}

Animate* Animate::clone() const {
    // Without an animation, or when it cannot be cloned, the result is null, so callers have to
    // check it.
    Animation* copy = _animation ? _animation->clone() : nullptr;
    return copy ? Animate::create(copy) : nullptr;
}

Animate* Animate::reverse() const {
    if (!_animation) {
        log("Animate::reverse: no reverse, the animation is missing");
        return nullptr;
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversedFrames(frames.size());
    // The index is signed: an empty list starts at -1 and skips the loop, and the walk down can
    // end below 0.
    for (ssize_t i = frames.size() - 1; i >= 0; --i) {
        AnimationFrame* copy = frames.at(i)->clone();
        // One failed copy gives up the whole reverse, rather than playing a sequence with a gap.
        if (!copy) {
            log("Animate::reverse: no reverse, a frame could not be copied");
            return nullptr;
        }
        reversedFrames.pushBack(copy);
    }
    Animation* reversed =
        Animation::create(reversedFrames, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!reversed) {
        log("Animate::reverse: no reverse, the animation could not be made");
        return nullptr;
    }
    // Animation::create takes no restore flag, so it is carried over separately.
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (target && !sprite) {
        log("Animate::startWithTarget: refused %s, which is not a sprite", target->getDescription().c_str());
        // Both update and stop cast _target to a sprite without a check of their own, relying on
        // it being null for other nodes.
        _target = nullptr;
    }
    // A restart drops the frame saved by an earlier start before it saves the present one.
    if (_origFrame) _origFrame->release();
    _origFrame = nullptr;
    if (sprite && _animation && _animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame) _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    if (_animation && _animation->getRestoreOriginalFrame() && _target) {
        auto* sprite = static_cast<Sprite*>(_target);
        // A sprite that had no frame at the start keeps the last one shown.
        if (_origFrame) sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!_target || !_animation) return;
    // A progress of 1 is left unscaled: with three loops it would become 3, whose remainder is 0,
    // and the end would look like the beginning. At 1, all remaining starts are reached and the
    // last frame is shown.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        // With three loops, a progress of 0.5 becomes 1.5: loop number 1, half-way through its
        // pass.
        const auto loopNumber = static_cast<uint32_t>(t);
        if (loopNumber > _executedLoops) {
            // Without the rewind, a cursor left past the last frame would show nothing in the new
            // loop.
            _nextFrame = 0;
            _executedLoops += 1;
        }
        t = std::fmod(t, 1.0f);
    }

    // Retained for the walk: a listener of the event may stop this action or drop
    // the animation.
    Animation* animation = _animation;
    animation->retain();
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    const int count = static_cast<int>(frames.size());
    // Both lengths bound the walk, since setAnimation replaces the animation without working out
    // the split times again.
    for (int i = _nextFrame; i < count && i < static_cast<int>(_splitTimes.size()); ++i) {
        // Starts of 0, 0.25 and 0.75 with a first progress of 0.8 show all three frames in turn,
        // so a long time step still announces those it passes. The target is tested on each pass
        // because a listener may have changed it.
        if (!_target || _splitTimes[static_cast<size_t>(i)] > t) break;
        AnimationFrame* frame = frames.at(i);
        _currentFrameIndex = i;
        static_cast<Sprite*>(_target)->setSpriteFrame(frame->getSpriteFrame());
        _nextFrame = i + 1;
        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            if (!_frameDisplayedEvent)
                _frameDisplayedEvent = new (std::nothrow) EventCustom(AnimationFrameDisplayedNotification);
            // The frame stays shown and counted even when its event cannot be made.
            if (!_frameDisplayedEvent) continue;
            _frameDisplayedEventInfo.target = _target;
            // The event and this structure are reused for later frames, and the pointer leads into
            // the frame itself, so a listener must copy what it keeps after the dispatch.
            _frameDisplayedEventInfo.userInfo = &userInfo;
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            SceneDirector* director = SceneDirector::getInstance();
            EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
            if (dispatcher) dispatcher->dispatchEvent(_frameDisplayedEvent);
        }
    }
    animation->release();
}

}  // namespace ember
