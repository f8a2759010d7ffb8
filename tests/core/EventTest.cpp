/*
 * Checks the event and listener types by building them directly and reading them back; nothing
 * here goes through an event dispatcher. Events and touches live on the stack, while listeners
 * come from their create() and clone() calls and are used through raw pointers that no test
 * releases. The fixture clears the current autorelease pool after each test, so a listener pointer
 * must not be kept beyond the test that made it. The tests that span several listener kinds are
 * tables of rows run by one loop, with SCOPED_TRACE naming the row that failed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ember/core/Acceleration.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventAcceleration.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"

using namespace ember;

namespace {

// Clearing the pool in TearDown lets go of what a test autoreleased even when an ASSERT ended it
// early, so one test's objects do not pile up into the next.
class EventTest : public testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

}  // namespace

TEST_F(EventTest, TouchKeepsStartPreviousAndCurrentPoints) {
    Touch touch;
    // The first call has no earlier point to remember, so it must set start, previous and current
    // alike to (10, 20).
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getId(), 3);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getLocationInView(), Vec2(10, 20));

    touch.setTouchInfo(3, 30, 40);
    // Two moves are needed to tell the points apart: after one move, previous would still equal
    // start. Here start stays (10, 20), previous lags one call behind at (30, 40) and current is
    // (50, 60).
    touch.setTouchInfo(3, 50, 60);
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(30, 40));
    EXPECT_EQ(touch.getLocationInView(), Vec2(50, 60));
}

TEST_F(EventTest, EventsCarryTheirKindAndData) {
    EventTouch touches;
    EXPECT_EQ(touches.getType(), Event::Type::TOUCH);
    // Room for MAX_TOUCHES is reserved up front while the list is still empty, so filling it up to
    // that number does not reallocate.
    EXPECT_GE(touches.getTouches().capacity(), static_cast<size_t>(EventTouch::MAX_TOUCHES));
    EXPECT_TRUE(touches.getTouches().empty());

    EventCustom custom("director_after_draw");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "director_after_draw");
    // The user data was not set, and it must read as null rather than as garbage.
    EXPECT_EQ(custom.getUserData(), nullptr);
    EXPECT_FALSE(custom.isStopped());
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(key.getType(), Event::Type::KEYBOARD);
    // Pins the numeric value of the enumerator: inserting or reordering key codes ahead of it
    // would shift the number and fail here.
    EXPECT_EQ(static_cast<int>(key.getKeyCode()), 7);
    EXPECT_FALSE(key.isPressed());

    // The event holds its own copy of the sample.
    Acceleration sample(0.5, -1.0, 0.25, 12.0);
    EventAcceleration acceleration(sample);
    sample.x = 9.0;
    EXPECT_EQ(acceleration.getType(), Event::Type::ACCELERATION);
    // Exact comparison is fine for these samples, since 0.5, -1, 0.25 and 12 are all representable
    // in binary without rounding.
    EXPECT_EQ(acceleration.getAcceleration().x, 0.5);
    EXPECT_EQ(acceleration.getAcceleration().y, -1.0);
    EXPECT_EQ(acceleration.getAcceleration().z, 0.25);
    EXPECT_EQ(acceleration.getAcceleration().timestamp, 12.0);
    // The copy inside the event has a reference count of its own, starting at 1; copying the
    // sample must not carry over or raise a count.
    EXPECT_EQ(acceleration.getAcceleration().getReferenceCount(), 1u);
}

TEST_F(EventTest, ListenersStartUnregisteredPausedAndEnabledWithTheirIds) {
    // One row per listener kind: the object under test, the type it must report and the id it must
    // be filed under.
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        const char* id;
    };
    auto noop = [](EventCustom*) {};
    // The four built-in kinds have a fixed id, while a custom listener uses the event name it was
    // created with, here "game_over".
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE,
         "__em_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE,
         "__em_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__em_keyboard"},
        {EventListenerAcceleration::create([](Acceleration*, Event*) {}), EventListener::Type::ACCELERATION,
         "__em_acceleration"},
        {EventListenerCustom::create("game_over", noop), EventListener::Type::CUSTOM, "game_over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // ASSERT rather than EXPECT, because the following lines dereference the pointer.
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        EXPECT_FALSE(c.listener->isRegistered());
        // Paused and enabled are separate flags: a new listener is paused and enabled at the same
        // time.
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
    }
}

TEST_F(EventTest, RequiredCallbacksOfEachKind) {
    // The began callback returns a bool, unlike the other touch callbacks, so it needs a lambda of
    // its own.
    auto began = [](Touch*, Event*) { return true; };
    auto touch = [](Touch*, Event*) {};
    auto touches = [](const std::vector<Touch*>&, Event*) {};
    auto key = [](EventKeyboard::KeyCode, Event*) {};

    struct Case {
        const char* name;
        // A factory instead of a ready listener: each object is made inside the loop, and the
        // differing pointer types returned by the lambdas convert to EventListener* here.
        std::function<EventListener*()> make;
        bool complete;
    };
    // The rule differs by kind. One-by-one touch listeners must have began, whatever else is set;
    // for all-at-once and keyboard listeners a single callback is enough, even cancelled or
    // released; acceleration and custom listeners need the callback passed to create().
    const Case cases[] = {
        {"one-by-one without began",
         [&] {
             // Sets each callback except began, to show that the others cannot make up for it.
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = touch;
             l->onTouchEnded = touch;
             l->onTouchCancelled = touch;
             return l;
         },
         false},
        {"one-by-one with began",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = began;
             return l;
         },
         true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with cancelled only",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = touches;
             return l;
         },
         true},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with released only",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = key;
             return l;
         },
         true},
        {"acceleration with an empty callback", [] { return EventListenerAcceleration::create(nullptr); },
         false},
        {"acceleration with a callback",
         [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }, true},
        {"custom with an empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom with a callback", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        // Creation succeeds even with an empty callback; the missing callback shows up in
        // hasRequiredCallback() and not as a null listener.
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->hasRequiredCallback(), c.complete);
    }
}

TEST_F(EventTest, ClonesCopyCallbacksAndTouchStateButNotRegistration) {
    int began = 0;
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [&](Touch*, Event*) {
        ++began;
        return true;
    };
    original->setSwallowTouches(true);
    // Moves the original away from its default, so that a copied enabled flag would be visible:
    // the clone must be enabled again although its source is not.
    original->setEnabled(false);

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->isPaused());
    ASSERT_TRUE(copy->onTouchBegan);
    // Null arguments are fine because the lambda ignores them. It captured the counter by
    // reference, so calling the copy raises the same variable and proves that the callback came
    // along.
    copy->onTouchBegan(nullptr, nullptr);
    EXPECT_EQ(began, 1);

    int heard = 0;
    auto* custom = EventListenerCustom::create("ping", [&](EventCustom*) { ++heard; });
    EventListenerCustom* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(customCopy->getListenerID(), "ping");
    // The callback given to create() has to be carried over too; a clone with the name alone would
    // be incomplete.
    EXPECT_TRUE(customCopy->hasRequiredCallback());

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++heard; };
    EventListenerKeyboard* keyboardCopy = keyboard->clone();
    ASSERT_NE(keyboardCopy, nullptr);
    EXPECT_TRUE(keyboardCopy->onKeyPressed);
    // Callbacks that were unset in the source stay unset in the clone.
    EXPECT_FALSE(keyboardCopy->onKeyReleased);

    auto* acceleration = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++heard; });
    EventListenerAcceleration* accelerationCopy = acceleration->clone();
    ASSERT_NE(accelerationCopy, nullptr);
    EXPECT_TRUE(accelerationCopy->hasRequiredCallback());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    EventListenerTouchAllAtOnce* allAtOnceCopy = allAtOnce->clone();
    ASSERT_NE(allAtOnceCopy, nullptr);
    EXPECT_TRUE(allAtOnceCopy->onTouchesEnded);
    EXPECT_FALSE(allAtOnceCopy->onTouchesBegan);
}
