/*
 * Drives a director through run, push, replace, pop, level and reset calls, and checks which
 * life-cycle calls its scenes get and when. A change alters the stack at once, but the running
 * scene changes only at the switch step, so a test reads the shared log after the change and again
 * after the switch. Scenes that leave without running are cleaned up at the change; the running
 * one exits first and is cleaned up at the switch. Two tables cover several changes in one frame
 * and changes made from an exit callback.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ember/loop/DisplayLinkDirector.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/RotateBy.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

class DirectorSceneStackTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // Counts requests for an animation interval, which the tests read as animation starts. It
        // is installed before the view is attached, so a start caused by attaching would also show
        // in the tests that expect an exact count.
        Director::setAnimationIntervalHandler([this](float) { ++starts; });
        attachView(800, 480, 800, 480);
    }

    // The autorelease pool holds a reference to the new scene, so a test that checks what the
    // director has let go clears the pool first.
    RecordingScene* scene(const std::string& name) { return RecordingScene::create(name, &calls); }

    // The frame's switch step, alone.
    CallLog switchScenes() {
        // Drops what the changes themselves logged, so the result holds the switch's calls alone.
        // Expectations on the earlier calls must come before this.
        calls.clear();
        director->setNextScene();
        return calls;
    }

    // Names from the bottom of the stack to the top: pushing b over a gives {"a", "b"}.
    std::vector<std::string> stackNames() const {
        std::vector<std::string> names;
        for (Scene* s : director->getScenesStack()) names.push_back(s->getName());
        return names;
    }

    CallLog calls;
    int starts = 0;
};

TEST_F(DirectorSceneStackTest, RunWithSceneQueuesTheSceneAndStartsTheAnimation) {
    // Stopped first, so that the start expected below can only come from runWithScene.
    director->stopAnimation();
    RecordingScene* a = scene("a");
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);  // until the switch
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(static_cast<DisplayLinkDirector*>(director)->isAnimationStopped());
    EXPECT_EQ(switchScenes(), (CallLog{"a:enter", "a:finished"}));
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(a->getReferenceCount(), 3u);  // the pool, the stack and the running scene
}

TEST_F(DirectorSceneStackTest, PushKeepsTheCoveredSceneAndPopCleansUpTheLeavingOne) {
    director->runWithScene(scene("a"));
    switchScenes();
    director->pushScene(scene("b"));
    // A push leaves the flag false: a stays on the stack and must come back intact, so it gets its
    // exit calls without a clean-up. The pop below sets it, as b has left for good.
    EXPECT_FALSE(director->isSendCleanupToScene());
    EXPECT_EQ(switchScenes(), (CallLog{"a:exitStart", "a:exit", "b:enter", "b:finished"}));
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"a", "b"}));

    director->popScene();
    EXPECT_TRUE(director->isSendCleanupToScene());
    EXPECT_EQ(switchScenes(), (CallLog{"b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:finished"}));
    EXPECT_EQ(director->getRunningScene()->getName(), "a");
    EXPECT_EQ(stackNames(), std::vector<std::string>{"a"});
}

TEST_F(DirectorSceneStackTest, ResetCleansUpTheCoveredScenesSoTheirActionsLetThemGo) {
    director->runWithScene(scene("a"));
    switchScenes();
    RecordingScene* a = static_cast<RecordingScene*>(director->getRunningScene());
    // Our own reference keeps a alive past the reset, so that its action and its count can still
    // be read.
    a->retain();
    // An endless action: the action manager holds its target until the action is stopped.
    Action* spin = RepeatForever::create(RotateBy::create(1.0f, 90.0f));
    spin->setTag(7);
    a->runAction(spin);
    director->pushScene(scene("b"));
    switchScenes();
    // Drops the pool's references to the scenes and the action; otherwise the final count would
    // include the pool's.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    calls.clear();
    director->reset();
    // A reset is no switch, so the running b gets no exitStart. The covered a had its exit when b
    // came in, and only its clean-up is left.
    EXPECT_EQ(calls, (CallLog{"b:exit", "b:cleanup", "a:cleanup"}));
    EXPECT_EQ(director->getActionManager()->getActionByTag(7, a), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);  // only ours is left
    a->release();
}

TEST_F(DirectorSceneStackTest, ReplaceCleansUpTheLeavingScene) {
    director->runWithScene(scene("a"));
    switchScenes();
    RecordingScene* a = static_cast<RecordingScene*>(director->getRunningScene());
    a->retain();
    director->replaceScene(scene("b"));
    EXPECT_EQ(starts, 1);  // no second start
    EXPECT_EQ(switchScenes(), (CallLog{"a:exitStart", "a:exit", "a:cleanup", "b:enter", "b:finished"}));
    EXPECT_EQ(stackNames(), std::vector<std::string>{"b"});
    // Without this the pool would still hold a, and the count would be 2.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(a->getReferenceCount(), 1u);  // only ours is left
    a->release();
}

// With no scene leaving, a replace has nothing to clean up: it starts the stopped animation and
// leaves the clean-up flag false.
TEST_F(DirectorSceneStackTest, ReplaceBeforeAnySceneRunsActsAsRun) {
    director->stopAnimation();
    director->replaceScene(scene("a"));
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(static_cast<DisplayLinkDirector*>(director)->isAnimationStopped());
    EXPECT_FALSE(director->isSendCleanupToScene());
    EXPECT_EQ(switchScenes(), (CallLog{"a:enter", "a:finished"}));
}

// b is on the stack but not yet entered. Cleaning it up as the replaced scene would strip the very
// scene that is about to run.
TEST_F(DirectorSceneStackTest, ReplacingWithThePendingSceneDoesNothing) {
    director->runWithScene(scene("a"));
    switchScenes();
    RecordingScene* b = scene("b");
    director->replaceScene(b);
    calls.clear();
    director->replaceScene(b);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(stackNames(), std::vector<std::string>{"b"});
}

TEST_F(DirectorSceneStackTest, ASecondReplaceInOneFrameCleansUpTheFirstPendingScene) {
    director->runWithScene(scene("a"));
    switchScenes();
    director->replaceScene(scene("b"));
    calls.clear();
    director->replaceScene(scene("c"));
    EXPECT_EQ(calls, CallLog{"b:cleanup"});  // never entered: no exit
    EXPECT_EQ(switchScenes(), (CallLog{"a:exitStart", "a:exit", "a:cleanup", "c:enter", "c:finished"}));
    EXPECT_EQ(stackNames(), std::vector<std::string>{"c"});
}

TEST_F(DirectorSceneStackTest, PoppingTheLastSceneEndsTheDirector) {
    director->runWithScene(scene("a"));
    switchScenes();
    // The stack empties at once, but a keeps running until the main loop purges the director. The
    // purge is no switch either, hence no exitStart.
    director->popScene();
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
    EXPECT_TRUE(director->getScenesStack().empty());
    EXPECT_EQ(director->getRunningScene()->getName(), "a");  // until the purge
    calls.clear();
    director->mainLoop();
    EXPECT_EQ(calls, (CallLog{"a:exit", "a:cleanup"}));
}

TEST_F(DirectorSceneStackTest, PopToRootSceneLeavesTheFirstScene) {
    director->runWithScene(scene("a"));
    switchScenes();
    director->pushScene(scene("b"));
    switchScenes();
    director->pushScene(scene("c"));
    switchScenes();
    director->pushScene(scene("d"));  // pending, never entered
    calls.clear();
    // The stack is a, b, c, d with c running. The clean-ups go from the top down and pass over c,
    // whose clean-up has to follow its exit.
    director->popToRootScene();
    // The pending scene goes at once; the running one at the switch; the one between was covered.
    EXPECT_EQ(calls, (CallLog{"d:cleanup", "b:cleanup"}));
    EXPECT_EQ(stackNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(switchScenes(), (CallLog{"c:exitStart", "c:exit", "c:cleanup", "a:enter", "a:finished"}));
}

// The level is the number of scenes to keep: with three on the stack, 3 changes nothing and 2
// removes c. Level 0 removes them all and ends the director, while a negative level is logged and
// ignored.
TEST_F(DirectorSceneStackTest, PopToSceneStackLevelStopsAtTheLevel) {
    director->runWithScene(scene("a"));
    switchScenes();
    director->pushScene(scene("b"));
    switchScenes();
    director->pushScene(scene("c"));
    switchScenes();

    director->popToSceneStackLevel(3);  // already there
    EXPECT_EQ(switchScenes(), CallLog{});
    director->popToSceneStackLevel(2);
    EXPECT_EQ(switchScenes(), (CallLog{"c:exitStart", "c:exit", "c:cleanup", "b:enter", "b:finished"}));
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"a", "b"}));

    LogCapture logs;
    director->popToSceneStackLevel(-1);
    EXPECT_EQ(logs.count(), 1u);
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    director->popToSceneStackLevel(0);
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
}

TEST_F(DirectorSceneStackTest, NullScenesAndAnEmptyPopAreLoggedAndIgnored) {
    LogCapture logs;
    director->runWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    // Popping an empty stack differs from popping the last scene: it does not mark the director
    // for the purge.
    director->popScene();
    EXPECT_EQ(logs.count(), 4u);
    EXPECT_TRUE(director->getScenesStack().empty());
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    EXPECT_EQ(switchScenes(), CallLog{});
}

// ---- Several changes in one frame ----

// Changes made in one frame over a stack of scenes that have run, and the life-cycle calls they cause
// at once and at the switch. Every scene holds an endless action: the ones still on the stack keep
// it, the ones that left have lost it to their clean-up.
struct OneFrameCase {
    // Also the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> stack;    // pushed and switched to one by one beforehand
    std::vector<std::string> changes;  // "push x", "replace x", "pop" or "level n"
    CallLog atTheCalls;
    CallLog atTheSwitch;
    // Bottom to top. The last entry is also the expected running scene, so the list must not be
    // empty.
    std::vector<std::string> stackAfter;
};

// googletest finds this through the type's namespace and prints the name in place of the raw
// bytes.
void PrintTo(const OneFrameCase& c, std::ostream* out) {
    *out << c.name;
}

// In PushThenPop, b leaves before it ever ran and is cleaned up at once; the next scene is then
// the running a, so the switch does nothing. In TwoPops, the first pop leaves c running with b
// next, and the second cleans up b at once while c waits for the switch. In ReplaceThenPush, the
// later push must not cancel the clean-up that the replace owes a; b is covered before it enters
// and gets no calls.
const OneFrameCase kOneFrameCases[] = {
    {"PushThenPop", {"a"}, {"push b", "pop"}, {"b:cleanup"}, {}, {"a"}},
    {"PushThenReplace",
     {"a"},
     {"push b", "replace c"},
     {"b:cleanup"},
     {"a:exitStart", "a:exit", "c:enter", "c:finished"},
     {"a", "c"}},
    {"PopThenPush",
     {"a", "b"},
     {"pop", "push c"},
     {},
     {"b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:finished"},
     {"a", "c"}},
    {"TwoPops",
     {"a", "b", "c"},
     {"pop", "pop"},
     {"b:cleanup"},
     {"c:exitStart", "c:exit", "c:cleanup", "a:enter", "a:finished"},
     {"a"}},
    {"PopToRootThenPush",
     {"a", "b", "c"},
     {"level 1", "push d"},
     {"b:cleanup"},
     {"c:exitStart", "c:exit", "c:cleanup", "d:enter", "d:finished"},
     {"a", "d"}},
    {"ReplaceThenPush",
     {"a"},
     {"replace b", "push c"},
     {},
     {"a:exitStart", "a:exit", "a:cleanup", "c:enter", "c:finished"},
     {"b", "c"}},
    {"ReplaceThenPop",
     {"a", "b"},
     {"replace c", "pop"},
     {"c:cleanup"},
     {"b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:finished"},
     {"a"}},
    {"PushThenPopToTheRunningScene", {"a", "b"}, {"push c", "level 2"}, {"c:cleanup"}, {}, {"a", "b"}},
};

class DirectorOneFrameTest : public DirectorSceneStackTest, public testing::WithParamInterface<OneFrameCase> {
protected:
    static constexpr int kSpinTag = 7;

    // The action never ends by itself, so its absence shows that the scene was cleaned up. The
    // extra reference lets the test ask about a scene after the director has dropped it.
    RecordingScene* spinning(const std::string& name) {
        RecordingScene* s = scene(name);
        Action* spin = RepeatForever::create(RotateBy::create(1.0f, 90.0f));
        spin->setTag(kSpinTag);
        s->runAction(spin);
        made.push_back(s);
        s->retain();
        return s;
    }

    void TearDown() override {
        // Gives back the references taken in spinning().
        for (Scene* s : made) s->release();
        DirectorSceneStackTest::TearDown();
    }

    std::vector<Scene*> made;
};

TEST_P(DirectorOneFrameTest, ASceneIsCleanedUpOnceWhenItLeavesTheStackAndNeverWhileOnIt) {
    const OneFrameCase& c = GetParam();
    for (const std::string& name : c.stack) {
        // Each scene is switched to before the next is pushed, so all of them have entered and
        // only the top one is running when the changes start. The first push, onto an empty stack,
        // works as a run.
        director->pushScene(spinning(name));
        switchScenes();
    }
    calls.clear();
    for (const std::string& change : c.changes) {
        // The text after the first space: "push b" gives "b". For "pop" the search gives npos, and
        // adding 1 wraps to 0, so the argument is the whole word and goes unused.
        const std::string argument = change.substr(change.find(' ') + 1);
        if (change.rfind("push ", 0) == 0) {
            director->pushScene(spinning(argument));
        } else if (change.rfind("replace ", 0) == 0) {
            director->replaceScene(spinning(argument));
        } else if (change == "pop") {
            director->popScene();
        } else {
            director->popToSceneStackLevel(std::stoi(argument));
        }
    }
    // Compared before switchScenes() clears the log.
    EXPECT_EQ(calls, c.atTheCalls);
    EXPECT_EQ(switchScenes(), c.atTheSwitch);
    EXPECT_EQ(stackNames(), c.stackAfter);
    EXPECT_EQ(director->getRunningScene()->getName(), c.stackAfter.back());
    for (Scene* s : made) {
        const bool onStack = director->getScenesStack().contains(s);
        // All the actions share one tag, so the target tells them apart. The action must be there
        // exactly when its scene is still on the stack.
        EXPECT_EQ(director->getActionManager()->getActionByTag(kSpinTag, s) != nullptr, onStack) << s->getName();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DirectorOneFrameTest, testing::ValuesIn(kOneFrameCases),
                         [](const testing::TestParamInfo<OneFrameCase>& info) { return std::string(info.param.name); });

TEST_F(DirectorSceneStackTest, APopBeforeTheFirstSwitchLeavesNothingToSwitchTo) {
    RecordingScene* a = scene("a");
    a->retain();
    director->runWithScene(a);
    calls.clear();
    director->popScene();
    EXPECT_EQ(calls, CallLog{"a:cleanup"});
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
    // The popped scene must not remain as the next one, or the switch would enter a scene already
    // cleaned up.
    EXPECT_EQ(switchScenes(), CallLog{});
    EXPECT_EQ(director->getRunningScene(), nullptr);
    a->release();
}

TEST_F(DirectorSceneStackTest, AReplaceAfterTheLastPopIsLetGoWithTheDirector) {
    director->runWithScene(scene("a"));
    switchScenes();
    director->popScene();
    RecordingScene* b = scene("b");
    b->retain();
    // The stack is empty and the purge is due, yet b still goes onto the stack. The purge then
    // cleans it up without entering it, after the running a.
    director->replaceScene(b);
    EXPECT_EQ(stackNames(), std::vector<std::string>{"b"});
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    calls.clear();
    director->mainLoop();  // the purge
    EXPECT_EQ(calls, (CallLog{"a:exit", "a:cleanup", "b:cleanup"}));
    EXPECT_EQ(b->getReferenceCount(), 1u);  // only ours is left
    b->release();
}

// The leaving scene's exit callback changes the stack while the director switches to the next scene:
// the switch goes to what is next once the scene has left, or to nothing when the change left nothing.
struct ChangeWhileLeavingCase {
    const char* name;
    // Called from inside the switch, with a spare scene that the change may put on the stack or
    // ignore.
    std::function<void(Director*, Scene* c)> change;
    // Includes the calls the change itself causes, since it runs in the middle of the switch.
    CallLog atTheSwitch;
    const char* running;  // null: none
    std::vector<std::string> stackAfter;
};

void PrintTo(const ChangeWhileLeavingCase& c, std::ostream* out) {
    *out << c.name;
}

class DirectorChangeWhileLeavingTest : public DirectorSceneStackTest,
                                       public testing::WithParamInterface<ChangeWhileLeavingCase> {};

TEST_P(DirectorChangeWhileLeavingTest, TheSwitchGoesToWhatIsNextAfterTheExit) {
    const ChangeWhileLeavingCase& c = GetParam();
    RecordingScene* a = scene("a");
    RecordingScene* third = scene("c");
    director->runWithScene(a);
    switchScenes();
    director->replaceScene(scene("b"));
    // Set once a is running and b is pending. The references it captures stay valid because the
    // callback fires inside the switch below.
    a->setOnExitCallback([this, &c, third] { c.change(director, third); });
    EXPECT_EQ(switchScenes(), c.atTheSwitch);
    Scene* running = director->getRunningScene();
    EXPECT_EQ(running ? running->getName() : "none", c.running ? c.running : "none");
    EXPECT_EQ(stackNames(), c.stackAfter);
}

// The change runs right after "a:exit" with only b on the stack. Popping or replacing b cleans it
// up there, so "b:cleanup" comes before "a:cleanup"; a push keeps b, covered and never entered. In
// each row a still gets its own clean-up, because the replace had already taken it off the stack.
const ChangeWhileLeavingCase kChangeWhileLeavingCases[] = {
    // The last scene is popped: the director ends at the next loop, with nothing running.
    {"PopTheLastScene", [](Director* d, Scene*) { d->popScene(); },
     {"a:exitStart", "a:exit", "b:cleanup", "a:cleanup"}, nullptr, {}},
    {"Push", [](Director* d, Scene* c) { d->pushScene(c); },
     {"a:exitStart", "a:exit", "a:cleanup", "c:enter", "c:finished"}, "c", {"b", "c"}},
    {"Replace", [](Director* d, Scene* c) { d->replaceScene(c); },
     {"a:exitStart", "a:exit", "b:cleanup", "a:cleanup", "c:enter", "c:finished"}, "c", {"c"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DirectorChangeWhileLeavingTest, testing::ValuesIn(kChangeWhileLeavingCases),
                         [](const testing::TestParamInfo<ChangeWhileLeavingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ember::test
