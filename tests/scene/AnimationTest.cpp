/*
 * Plays sprite frame animations on a director whose clock the test moves by hand, and checks which
 * frame is shown at what time. The fixture's frame() advances the clock and then runs one pass of
 * the main loop, and run() repeats that and notes the index shown after each pass. The recording
 * sprite keeps each frame it is given, which reveals skipped or repeated frames that sampling
 * would miss. Where exact times matter, tests start and step an action themselves, without the
 * manager. The last tests look at the animation data alone: durations, clones and the cache.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/HeadlessGLView.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/Animate.h"
#include "ember/scene/Animation.h"
#include "ember/scene/AnimationCache.h"
#include "ember/scene/AnimationFrame.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteFrame.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ember;

namespace {

// A double, because near 5000 s, where the test's clock begins, neighbouring floats lie about
// 0.0005 s apart, too coarse for adding up frames of 1/60 s.
constexpr double kFrame = 1.0 / 60;

// A sprite that keeps every frame it was asked to show, in order.
class RecordingSprite : public Sprite {
public:
    static RecordingSprite* create(SpriteFrame* frame) {
        // The cast settles which initWithSpriteFrame is meant, since a template cannot deduce the
        // type from an overloaded name.
        return createAutoreleased(new (std::nothrow) RecordingSprite(),
                                  static_cast<bool (Sprite::*)(SpriteFrame*)>(&Sprite::initWithSpriteFrame),
                                  frame);
    }
    using Sprite::setSpriteFrame;
    // Records before passing the frame on, and without comparing, so a frame set twice in a row
    // appears twice.
    void setSpriteFrame(SpriteFrame* frame) override {
        shown.push_back(frame);
        Sprite::setSpriteFrame(frame);
    }
    // Plain pointers without a reference, good for comparing as long as the fixture holds the
    // frames.
    std::vector<SpriteFrame*> shown;
};

// A director on a headless view, stepped one 1/60 s frame at a time on a manual clock, running a
// scene with one sprite whose frames are cut from a 5 x 1 texture (frame 4 is the sprite's own).
class AnimateTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the director runs a frame, so the time it measures comes from the manual
        // clock alone.
        host::RunLoop::main().setClock(clock);
        view = HeadlessGLView::create(64, 64);
        // A failure here leaves SetUp at once, with the members below still null; TearDown runs
        // all the same and checks for that.
        ASSERT_NE(view, nullptr) << "no headless GL context";
        view->retain();
        director = Director::getInstance();
        director->setOpenGLView(view);

        Image image;
        std::vector<Color4B> pixels(5, Color4B::WHITE);
        // Five pixels of 4 bytes make the 20 bytes given.
        ASSERT_TRUE(image.initWithPixels(reinterpret_cast<const unsigned char*>(pixels.data()), 20, 5, 1, 8));
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(&image));
        // Frame i covers the pixel at x = i, so its rectangle identifies it even in a copy.
        for (int i = 0; i < 5; ++i) {
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(static_cast<float>(i), 0, 1, 1),
                                                                false, Vec2(0, 0), Size(1, 1));
            // The main loop drains the autorelease pool, which would otherwise take the frames
            // away during the test.
            frame->retain();
            frames.push_back(frame);
        }
        original = frames[4];
        scene = Scene::create();
        sprite = RecordingSprite::create(original);
        sprite->setPosition(32, 32);
        scene->addChild(sprite);
        director->runWithScene(scene);
        // One pass with the new scene before a test begins, so that the test's own first pass is
        // the one that starts its action's clock.
        frame();
        // Forgets the frames set while building the scene; the tests compare the whole list.
        sprite->shown.clear();
    }

    // The director goes first, with one more main loop pass after end, while the frames, texture
    // and view are still there. The manual clock is taken out last because that pass still uses
    // it.
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
        }
        for (SpriteFrame* f : frames) f->release();
        if (texture) texture->release();
        if (view) view->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Camera::setDefaultViewport(Viewport());
        host::RunLoop::main().setClock(nullptr);
    }

    void frame() {
        // The clock moves first, so the pass that follows sees 1/60 s gone by.
        clock->advance(kFrame);
        director->mainLoop();
    }

    // The index among the test's frames of the one the sprite shows (-1: another).
    int shownIndex() const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite->getSpriteFrame() == frames[i]) return static_cast<int>(i);
        // Pointers are compared, so a cloned sprite frame also ends here; the test of reversed
        // animations looks at rectangles instead.
        return -1;
    }

    // `count` may be at most 5, the number of frames in the fixture.
    Vector<SpriteFrame*> firstFrames(int count) const {
        Vector<SpriteFrame*> result;
        for (int i = 0; i < count; ++i) result.pushBack(frames[static_cast<size_t>(i)]);
        return result;
    }

    // The shown frame after each of `count` director frames.
    std::vector<int> run(int count) {
        std::vector<int> timeline;
        for (int i = 0; i < count; ++i) {
            frame();
            timeline.push_back(shownIndex());
        }
        return timeline;
    }

    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(5000.0);
    HeadlessGLView* view = nullptr;
    Director* director = nullptr;
    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;
    SpriteFrame* original = nullptr;
    // Neither the scene nor the sprite is retained here: the director holds the running scene, and
    // the scene holds the sprite.
    Scene* scene = nullptr;
    RecordingSprite* sprite = nullptr;
};

// Frame f of the timeline at director frame i: the first step starts the clock, so the action's
// elapsed time after director frame i (from 0) is i / 60 seconds.
std::vector<int> expectedTimeline(int frameCount, float seconds, unsigned loops, int directorFrames) {
    std::vector<int> timeline;
    for (int i = 0; i < directorFrames; ++i) {
        const double elapsed = i * kFrame;
        const double total = frameCount * seconds * loops;
        // From the end on the last frame stays: with 4 frames of 0.1 s and one loop, director
        // frame 26 is at 0.433 s, past 0.4 s, which gives 3.
        if (elapsed >= total) {
            timeline.push_back(frameCount - 1);
            continue;
        }
        // Takes off the loops already completed. With two loops of 0.4 s, director frame 27 is at
        // 0.45 s; less one loop that leaves 0.05 s, so frame 0.
        const double inLoop =
            elapsed - static_cast<int>(elapsed / (frameCount * seconds)) * frameCount * seconds;
        timeline.push_back(static_cast<int>(inLoop / seconds));
    }
    return timeline;
}

TEST_F(AnimateTest, StepsFrameByFrameOnTheDirectorsClock) {
    Animation* animation = Animation::createWithSpriteFrames(firstFrames(4), 0.1f, 1);
    Animate* animate = Animate::create(animation);
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    // The tag lets the test ask the sprite later whether the action is still there.
    animate->setTag(7);
    sprite->runAction(animate);

    // Six director frames per animation frame; sample away from the boundaries, where the sum of the
    // frame times may fall either side.
    const std::vector<int> timeline = run(30);
    const std::vector<int> expected = expectedTimeline(4, 0.1f, 1, 30);
    // The frame changes at multiples of 6, which are left out: index 5 is at 0.083 s, still frame
    // 0, and index 8 at 0.133 s, frame 1.
    for (int i : {0, 3, 5, 8, 11, 14, 17, 20, 23, 26, 29})
        EXPECT_EQ(timeline[i], expected[i]) << "frame " << i;
    // Each frame was shown once, in order, and the last stays.
    EXPECT_EQ(sprite->shown, (std::vector<SpriteFrame*>{frames[0], frames[1], frames[2], frames[3]}));
    EXPECT_EQ(sprite->getActionByTag(7), nullptr) << "done and removed";
    EXPECT_EQ(shownIndex(), 3);
}

TEST_F(AnimateTest, LoopsRestartAtTheFirstFrameAndTheLastFrameEndsTheAnimation) {
    Animation* animation = Animation::createWithSpriteFrames(firstFrames(4), 0.1f, 2);
    Animate* animate = Animate::create(animation);
    // Four frames of 0.1 s, played twice.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    sprite->runAction(animate);
    // The two loops take 48 director frames; the samples at 50 and 53 look past the end.
    const std::vector<int> timeline = run(54);
    const std::vector<int> expected = expectedTimeline(4, 0.1f, 2, 54);
    for (int i : {3, 9, 15, 21, 27, 33, 39, 45, 50, 53}) EXPECT_EQ(timeline[i], expected[i]) << "frame " << i;
    // The second loop begins with frame 0 again, but the end of the last loop adds no further
    // frame 0.
    EXPECT_EQ(sprite->shown, (std::vector<SpriteFrame*>{frames[0], frames[1], frames[2], frames[3], frames[0],
                                                        frames[1], frames[2], frames[3]}));
    EXPECT_EQ(shownIndex(), 3);
}

TEST_F(AnimateTest, RestoresTheOriginalFrameWhenAsked) {
    Animation* animation = Animation::createWithSpriteFrames(firstFrames(3), 0.1f, 1);
    animation->setRestoreOriginalFrame(true);
    // Kept past the frames that drain the pool, for the second run.
    animation->retain();
    sprite->runAction(Animate::create(animation));
    // The tenth pass is at 9/60 = 0.15 s, in the middle of frame 1. Thirty more lead to 0.65 s,
    // well past the 0.3 s the animation lasts.
    run(10);
    EXPECT_EQ(shownIndex(), 1);
    run(30);
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    // The return to the original goes through setSpriteFrame, like the frames themselves.
    EXPECT_EQ(sprite->shown.back(), original);

    // Stopped half way it also goes back.
    Animate* animate = Animate::create(animation);
    animate->startWithTarget(sprite);
    // The first step sets the clock to 0 and shows frame 0; the 0.15 s count from there and reach
    // frame 1.
    animate->step(0.0f);
    animate->step(0.15f);
    EXPECT_EQ(shownIndex(), 1);
    // Called before the duration is over, so the restoring must hang on the stop and not on
    // reaching the end.
    animate->stop();
    EXPECT_EQ(sprite->getSpriteFrame(), original);
    animation->release();
}

TEST_F(AnimateTest, FramesWithUserInformationAnnounceThemselves) {
    ValueMap first{{"step", Value(1)}};
    ValueMap third{{"step", Value(3)}};
    Vector<AnimationFrame*> animationFrames;
    // An empty map means no event for the frame, so of the four only frames 1 and 3 announce
    // themselves.
    animationFrames.pushBack(AnimationFrame::create(frames[0], 1, ValueMap()));
    animationFrames.pushBack(AnimationFrame::create(frames[1], 1, first));
    animationFrames.pushBack(AnimationFrame::create(frames[2], 2, ValueMap()));
    animationFrames.pushBack(AnimationFrame::create(frames[3], 1, third));
    Animation* animation = Animation::create(animationFrames, 0.1f, 1);
    // 1 + 1 + 2 + 1 units. At 0.1 s each the frames start at 0, 0.1, 0.2 and 0.4 s.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 5.0f);

    std::vector<int> steps;
    std::vector<Node*> targets;
    std::vector<int> shownWhenAnnounced;
    auto* listener =
        EventListenerCustom::create(AnimationFrameDisplayedNotification, [&](EventCustom* event) {
            auto* info = static_cast<AnimationFrameDisplayedInfo*>(event->getUserData());
            targets.push_back(info->target);
            steps.push_back(info->userInfo->at("step").asInt());
            // Read inside the callback to prove the order: the sprite already shows the frame when
            // its event arrives.
            shownWhenAnnounced.push_back(shownIndex());
        });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // One large step shows every frame whose start has passed, in order, with one event each for
    // those that carry information.
    Animate* animate = Animate::create(animation);
    animate->startWithTarget(sprite);
    animate->step(0.0f);
    // Frame 0 is shown by now, but it carries no information.
    EXPECT_TRUE(steps.empty());
    // 0.45 s lies past the last start, at 0.4 s, so one step has four frames to show.
    animate->step(0.45f);
    EXPECT_EQ(sprite->shown, (std::vector<SpriteFrame*>{frames[0], frames[1], frames[2], frames[3]}));
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
    EXPECT_EQ(targets, (std::vector<Node*>{sprite, sprite}));
    EXPECT_EQ(shownWhenAnnounced, (std::vector<int>{1, 3}));
    EXPECT_EQ(animate->getCurrentFrameIndex(), 3);
    animate->stop();

    // Frame 2 lasts two units: on the director's clock it starts at 0.2 s and frame 3 at 0.4 s.
    steps.clear();
    sprite->shown.clear();
    sprite->runAction(Animate::create(animation));
    // The eighteenth pass is at 17/60 = 0.283 s, in the first half of frame 2's interval from 0.2
    // to 0.4 s. Ten more reach 0.45 s, inside frame 3.
    run(18);
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(steps, (std::vector<int>{1}));
    run(10);
    EXPECT_EQ(shownIndex(), 3);
    EXPECT_EQ(steps, (std::vector<int>{1, 3}));
    // The listener's callback refers to local variables of this test, so it must be gone before
    // they are.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, RefusesWhatItCannotPlay) {
    test::LogCapture log;
    // Creation itself fails for a missing animation, and the caller gets null and one message.
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("the animation is missing"), std::string::npos) << log.first();

    // A node that is not a sprite: refused when the action starts; its steps change nothing.
    log.clear();
    Node* node = Node::create();
    scene->addChild(node);
    Animate* animate = Animate::create(Animation::createWithSpriteFrames(firstFrames(2), 0.1f, 1));
    animate->setTag(7);
    node->runAction(animate);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("not a sprite"), std::string::npos) << log.first();
    // Two frames of 0.1 s take 12 director frames, so the action is over well before the
    // twentieth.
    run(20);
    EXPECT_EQ(node->getActionByTag(7), nullptr) << "it still ends after its duration";
}

TEST_F(AnimateTest, AnAnimationWithoutLengthShowsItsLastFrame) {
    // No delay set: the whole animation fits in the first step instead of showing nothing.
    Animation* animation = Animation::create();
    for (int i = 0; i < 3; ++i) animation->addSpriteFrame(frames[static_cast<size_t>(i)]);
    // The delay per unit starts at 0, so three frames still add up to no time at all.
    EXPECT_EQ(animation->getDuration(), 0.0f);
    sprite->runAction(Animate::create(animation));
    // The second pass shows that nothing is displayed twice.
    run(2);
    EXPECT_EQ(sprite->shown, (std::vector<SpriteFrame*>{frames[0], frames[1], frames[2]}));
}

TEST_F(AnimateTest, ReverseAndCloneKeepTheAnimationsSettings) {
    Animation* animation = Animation::createWithSpriteFrames(firstFrames(3), 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);

    // The reversed action gets an animation of its own; the checks below compare its settings with
    // the source's.
    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    Animation* backwards = reversed->getAnimation();
    EXPECT_NE(backwards, animation);
    EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(backwards->getLoops(), 2u);
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(reversed->getDuration(), animate->getDuration());
    ASSERT_EQ(backwards->getFrames().size(), 3);
    for (int i = 0; i < 3; ++i) {
        AnimationFrame* copy = backwards->getFrames().at(i);
        // Position i of the reversed list matches position 2 - i of the source: 0 with 2, 1 with
        // 1, 2 with 0.
        AnimationFrame* source = animation->getFrames().at(2 - i);
        // Reversing copies both the animation frame and the sprite frame in it, so they are told
        // apart by pointer and matched by rectangle.
        EXPECT_NE(copy, source);
        EXPECT_NE(copy->getSpriteFrame(), source->getSpriteFrame());
        EXPECT_TRUE(copy->getSpriteFrame()->getRect().equals(source->getSpriteFrame()->getRect()));
    }

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animation);
    // A clone, unlike a reverse, gets a new animation that shares the animation frames with the
    // source.
    EXPECT_EQ(copy->getAnimation()->getFrames().at(0), animation->getFrames().at(0));
    EXPECT_TRUE(copy->getAnimation()->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());

    // The reverse plays the clones backwards: frames 2, 1, 0 by their rectangles.
    sprite->runAction(reversed);
    // The third pass is at 0.033 s, in the first frame shown, cut at x = 2. Twelve more lead to
    // 14/60 = 0.233 s, in the third, cut at x = 0 and still in the first of two loops.
    run(3);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(2, 0, 1, 1)));
    run(12);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 1, 1)));
}

class AnimationTest : public test::DirectorFixture {};

// Makes a frame without a texture, enough for tests that draw nothing; x tells the rectangles
// apart.
SpriteFrame* plainFrame(float x) {
    return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 4, 4), false, Vec2(0, 0), Size(4, 4));
}

TEST_F(AnimationTest, DurationIsTheUnitsTimesTheDelayPerUnit) {
    Animation* animation = Animation::create();
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_EQ(animation->getDelayPerUnit(), 0.0f);
    // A frame added this way counts as one delay unit and has no user information.
    for (int i = 0; i < 3; ++i) animation->addSpriteFrame(plainFrame(static_cast<float>(i)));
    // Set after the frames were added: the duration follows the current delay, 3 units times 0.1
    // s.
    animation->setDelayPerUnit(0.1f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    for (AnimationFrame* frame : animation->getFrames()) {
        EXPECT_EQ(frame->getDelayUnits(), 1.0f);
        EXPECT_TRUE(frame->getUserInfo().empty());
    }

    // Without frames the duration is 0 whatever the delay, while the loop count is kept as given.
    Animation* empty = Animation::createWithSpriteFrames(Vector<SpriteFrame*>(), 0.5f, 3);
    EXPECT_EQ(empty->getTotalDelayUnits(), 0.0f);
    EXPECT_EQ(empty->getDuration(), 0.0f);
    EXPECT_EQ(empty->getLoops(), 3u);
}

TEST_F(AnimationTest, ClonesShareFramesWhileFrameClonesCopyTheirSpriteFrame) {
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(plainFrame(0), 2, ValueMap{{"hit", Value(true)}}));
    frames.pushBack(AnimationFrame::create(plainFrame(4), 1, ValueMap()));
    Animation* animation = Animation::create(frames, 0.25f, 4);
    // (2 + 1) units times 0.25 s. The four loops are not in it: this is the length of one pass,
    // and Animate multiplies by the loops.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.75f);
    EXPECT_EQ(animation->getFrames().at(0), frames.at(0)) << "the very frames given";
    animation->setRestoreOriginalFrame(true);

    Animation* copy = animation->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, animation);
    // The same pointers: a change to a frame through one animation would show in the other.
    EXPECT_EQ(copy->getFrames().at(0), animation->getFrames().at(0));
    EXPECT_EQ(copy->getFrames().at(1), animation->getFrames().at(1));
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 3.0f);

    // Cloning a single frame goes deeper than cloning the animation: the sprite frame is copied
    // too, with its rectangle, delay units and user information kept.
    AnimationFrame* frameCopy = frames.at(0)->clone();
    ASSERT_NE(frameCopy, nullptr);
    EXPECT_NE(frameCopy->getSpriteFrame(), frames.at(0)->getSpriteFrame());
    EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(Rect(0, 0, 4, 4)));
    EXPECT_EQ(frameCopy->getDelayUnits(), 2.0f);
    EXPECT_TRUE(frameCopy->getUserInfo().at("hit").asBool());
}

TEST_F(AnimationTest, TheCacheFindsNothingAndGoesWithTheDirectorsReset) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(AnimationCache::getInstance(), cache);
    EXPECT_EQ(cache->getAnimation("run"), nullptr);
    // The id is compared, not the address, because a new instance may be placed where the old one
    // was.
    const uint32_t id = cache->getObjectId();
    director->reset();
    // A new instance carries a new object id.
    EXPECT_NE(AnimationCache::getInstance()->getObjectId(), id);
}

}  // namespace
