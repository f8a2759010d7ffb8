#include "ember/scene/TransitionFade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/Scheduler.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemSprite.h"
#include "tests/scene/HeadlessDirectorTest.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PngFile.h"

namespace ember::test {
namespace {


// Frames of 1/64 s: the fade's halves are whole numbers of frames and the steps add up exactly.
constexpr double kStep = 1.0 / 64;
constexpr int kFramesPerQuarterSecond = 16;

// Scenes of one colour over the 160 x 120 window, switched by fades of 0.5 s.
class TransitionTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view->setDesignResolutionSize(160, 120, GLView::ResolutionPolicy::STRETCH);
    }

    template <class S>
    static S* coloured(S* scene, const Color4B& color) {
        scene->addChild(LayerColor::create(color), -1);
        return scene;
    }
    static Scene* coloured(const Color4B& color) { return coloured(Scene::create(), color); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) frame(kStep);
    }

    bool transitionRuns() const { return dynamic_cast<TransitionScene*>(director->getRunningScene()) != nullptr; }

    // The frame written as a PNG into the build tree's test output, and one pixel of it read back from
    // the file (x from the left, y from the bottom).
    Rgba screenshot(const std::string& name, int x, int y) {
        const std::string folder = std::string(EMBER_BINARY_DIR) + "/test-output";
        mkdir(folder.c_str(), 0755);
        const std::string path = folder + "/" + name + ".png";
        PngImage png;
        if (!view->writePNG(path) || !readPng(path, &png) || png.width != 160 || png.height != 120) {
            ADD_FAILURE() << "no screenshot at " << path;
            return {};
        }
        const uint8_t* p = &png.rgba[(static_cast<size_t>(119 - y) * 160 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // A tap at a window point (y up).
    void tap(float x, float y) {
        view->touchBegan(1, x, 120 - y);
        view->touchEnded(1, x, 120 - y);
    }

    // A menu of one 40 x 40 button in the middle of the window.
    static Menu* buttonMenu(const MenuItem::Callback& callback) {
        Node* image = Node::create();
        image->setContentSize(Size(40, 40));
        return Menu::create(MenuItemSprite::create(image, nullptr, nullptr, callback));
    }
};

TEST_F(TransitionTest, AFadeFromAMenuCallbackIsFullColourHalfWayAndSwitchesAtTheNextUpdate) {
    Scene* red = coloured(Color4B(255, 0, 0, 255));
    Scene* blue = coloured(Color4B(0, 0, 255, 255));
    blue->retain();  // until the fade takes it
    TransitionFade* fade = nullptr;
    red->addChild(buttonMenu([&](Ref*) {
        fade = TransitionFade::create(0.5f, blue, Color3B::WHITE);
        director->replaceScene(fade);
    }));
    director->runWithScene(red);
    frame(kStep);
    tap(80, 60);
    blue->release();
    ASSERT_NE(fade, nullptr);
    fade->retain();  // past its hand-over

    frame(kStep);  // the switch: the fade enters, its colour layer transparent
    ASSERT_EQ(director->getRunningScene(), fade);
    Node* layer = fade->getChildByTag(TransitionFade::FADE_TAG);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_FALSE(blue->isVisible());
    EXPECT_EQ(screenshot("fade-0.00s", 80, 60), kRed);

    frame(kStep);  // the fade's first step, at its time 0
    frames(kFramesPerQuarterSecond);
    EXPECT_EQ(screenshot("fade-0.25s", 80, 60), kWhite);
    EXPECT_EQ(screenshot("fade-0.25s", 2, 117), kWhite);

    frames(kFramesPerQuarterSecond);
    EXPECT_EQ(screenshot("fade-0.50s", 80, 60), kBlue);
    EXPECT_EQ(director->getRunningScene(), fade);  // handed over at the next update

    frame(kStep);
    EXPECT_EQ(director->getRunningScene(), blue);
    EXPECT_EQ(fade->getChildByTag(TransitionFade::FADE_TAG), nullptr);
    EXPECT_EQ(pixel(80, 60), kBlue);
    fade->release();
}

TEST_F(TransitionTest, TheColourCoversTheOutgoingSceneOverTheFirstHalfAndUncoversTheIncomingOne) {
    director->runWithScene(coloured(Color4B(255, 0, 0, 255)));
    frame(kStep);
    director->replaceScene(TransitionFade::create(0.5f, coloured(Color4B(0, 0, 255, 255)), Color3B::WHITE));
    frames(2);
    frames(kFramesPerQuarterSecond / 2);  // a quarter of the way: half white over red
    Rgba c = pixel(80, 60);
    EXPECT_NEAR(c.r, 255, 2);
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_NEAR(c.b, 128, 2);
    frames(kFramesPerQuarterSecond);  // three quarters: half white over blue
    c = pixel(80, 60);
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_NEAR(c.b, 255, 2);
}

TEST_F(TransitionTest, NoTouchReachesAListenerWhileTheFadeRuns) {
    int touches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        ++touches;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    director->runWithScene(coloured(Color4B(255, 0, 0, 255)));
    frame(kStep);
    int presses = 0;
    Scene* blue = coloured(Color4B(0, 0, 255, 255));
    blue->addChild(buttonMenu([&](Ref*) { ++presses; }));
    director->replaceScene(TransitionFade::create(0.5f, blue));
    frame(kStep);
    EXPECT_TRUE(director->getRunningScene()->getChildByTag(TransitionFade::FADE_TAG)->getColor() == Color3B::BLACK);
    for (int i = 0; i < 4; ++i) {
        tap(10, 10);
        tap(80, 60);
        frames(kFramesPerQuarterSecond / 2);
    }
    EXPECT_TRUE(transitionRuns());
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(presses, 0);

    frames(4);
    ASSERT_EQ(director->getRunningScene(), blue);
    tap(10, 10);
    tap(80, 60);  // the incoming scene's menu answers now
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(presses, 1);
}

TEST_F(TransitionTest, AFadeMadeWhileNoSceneRunsFadesFromAnEmptyScene) {
    Scene* blue = coloured(Color4B(0, 0, 255, 255));
    director->runWithScene(TransitionFade::create(0.5f, blue, Color3B::WHITE));
    frame(kStep);
    EXPECT_EQ(pixel(80, 60), kBlack);  // nothing under the transparent colour
    frames(2 + 2 * kFramesPerQuarterSecond);
    EXPECT_EQ(director->getRunningScene(), blue);
    EXPECT_EQ(pixel(80, 60), kBlue);
}

TEST_F(TransitionTest, AFadeNeedsAnIncomingSceneThatIsNotRunning) {
    Scene* running = Scene::create();
    director->runWithScene(running);
    frame(kStep);
    LogCapture logs;
    EXPECT_EQ(TransitionFade::create(0.5f, nullptr), nullptr);
    EXPECT_EQ(TransitionFade::create(0.5f, running, Color3B::WHITE), nullptr);
    ASSERT_EQ(logs.count(), 2u);
    EXPECT_EQ(logs.all()[0], "TransitionScene::initWithDuration: no incoming scene");
    EXPECT_EQ(logs.all()[1], "TransitionScene::initWithDuration: the incoming scene is the running scene");
}

TEST_F(TransitionTest, AFadeCutShortLeavesNoStepsBehind) {
    director->runWithScene(coloured(Color4B(255, 0, 0, 255)));
    frame(kStep);
    director->pushScene(TransitionFade::create(0.5f, coloured(Color4B(0, 0, 255, 255))));
    frames(4);
    Node* layer = director->getRunningScene()->getChildByTag(TransitionFade::FADE_TAG);
    ASSERT_NE(layer, nullptr);
    layer->retain();
    director->popScene();
    frames(2);
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(layer->getReferenceCount(), 1u);  // the action manager let it go with its fade
    EXPECT_EQ(pixel(80, 60), kRed);
    layer->release();
}

// ---- Life cycle ----

// A change of scenes made while scene "a" runs, and the life-cycle calls of "a" and "b" that it
// causes, "--" between the steps.
struct LifeCycleCase {
    const char* name;
    bool aRunsFirst;
    // Each makes a change and says how many frames to run after it.
    std::vector<std::function<int(Director*, Scene* a, Scene* b)>> steps;
    CallLog calls;
    const char* runsAtTheEnd;
};

// Long enough for a fade of 0.5 s to enter, run and hand over.
constexpr int kSettle = 2 + 2 * kFramesPerQuarterSecond + 2;

void PrintTo(const LifeCycleCase& c, std::ostream* out) {
    *out << c.name;
}

int replaceThroughFade(Director* d, Scene*, Scene* b) {
    d->replaceScene(TransitionFade::create(0.5f, b));
    return kSettle;
}
int pushThroughFade(Director* d, Scene*, Scene* b) {
    d->pushScene(TransitionFade::create(0.5f, b));
    return kSettle;
}
// Pushed, then given only the frame that enters it.
int pushThroughFadeBriefly(Director* d, Scene*, Scene* b) {
    d->pushScene(TransitionFade::create(0.5f, b));
    return 1;
}
int runThroughFade(Director* d, Scene*, Scene* b) {
    d->runWithScene(TransitionFade::create(0.5f, b));
    return kSettle;
}
int replace(Director* d, Scene*, Scene* b) {
    d->replaceScene(b);
    return kSettle;
}
int push(Director* d, Scene*, Scene* b) {
    d->pushScene(b);
    return kSettle;
}
int pop(Director* d, Scene*, Scene*) {
    d->popScene();
    return kSettle;
}

const LifeCycleCase kLifeCycleCases[] = {
    {"replace", true, {replace}, {"a:exitStart", "a:exit", "a:cleanup", "b:enter", "b:finished"}, "b"},
    {"replace through a fade",
     true,
     {replaceThroughFade},
     {"a:exitStart", "b:enter", "a:exit", "b:finished", "a:cleanup"},
     "b"},
    {"push, pop",
     true,
     {push, pop},
     {"a:exitStart", "a:exit", "b:enter", "b:finished", "--", "b:exitStart", "b:exit", "b:cleanup", "a:enter",
      "a:finished"},
     "a"},
    {"push through a fade, pop",
     true,
     {pushThroughFade, pop},
     {"a:exitStart", "b:enter", "a:exit", "b:finished", "--", "b:exitStart", "b:exit", "b:cleanup", "a:enter",
      "a:finished"},
     "a"},
    {"run through a fade", false, {runThroughFade}, {"b:enter", "b:finished"}, "b"},
    // Popped before the fade hands over: the covered scene comes back and runs, and the scene the fade
    // had brought in leaves with it.
    {"push through a fade, pop at once",
     true,
     {pushThroughFadeBriefly, pop},
     {"a:exitStart", "b:enter", "--", "a:exit", "b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:finished"},
     "a"},
};

class TransitionLifeCycleTest : public TransitionTest, public testing::WithParamInterface<LifeCycleCase> {
protected:
    // The scenes log here up to the director's purge at the end.
    CallLog calls;
};

TEST_P(TransitionLifeCycleTest, BothScenesGetTheirCallsInThisOrder) {
    const LifeCycleCase& c = GetParam();
    Scene* a = RecordingScene::create("a", &calls);
    Scene* b = RecordingScene::create("b", &calls);
    a->retain();
    b->retain();
    if (c.aRunsFirst) {
        director->runWithScene(a);
        frame(kStep);
        calls.clear();
    }
    for (size_t i = 0; i < c.steps.size(); ++i) {
        if (i > 0) calls.push_back("--");
        frames(c.steps[i](director, a, b));
    }
    EXPECT_EQ(calls, c.calls);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene()->getName(), c.runsAtTheEnd);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    a->release();
    b->release();
}

INSTANTIATE_TEST_SUITE_P(Table, TransitionLifeCycleTest, testing::ValuesIn(kLifeCycleCases),
                         [](const testing::TestParamInfo<LifeCycleCase>& info) {
                             // "push through a fade, pop" -> "PushThroughAFadePop"
                             std::string name;
                             bool wordStart = true;
                             for (const char* p = info.param.name; *p; ++p) {
                                 const unsigned char ch = static_cast<unsigned char>(*p);
                                 if (isalnum(ch)) name += static_cast<char>(wordStart ? toupper(ch) : ch);
                                 wordStart = !isalnum(ch);
                             }
                             return name;
                         });

// ---- Fades overlapped and cut short ----

int count(const CallLog& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Scenes that log their life cycle, each a colour under a button in the middle of the window, with a
// per-frame count of their own.
class OverlapTest : public TransitionTest {
protected:
    RecordingScene* scene(const std::string& name, const Color4B& color) {
        RecordingScene* s = coloured(RecordingScene::create(name, &calls), color);
        s->addChild(buttonMenu([this, name](Ref*) { presses.push_back(name); }));
        director->getScheduler()->schedulePerFrame([this, name](float) { ++updates[name]; }, s, 0, true);
        s->retain();  // looked at after the director let it go
        kept.push_back(s);
        return s;
    }

    void TearDown() override {
        TransitionTest::TearDown();
        for (Scene* s : kept) s->release();
    }

    // The scene has been entered and exited once, cleaned up once, gets no update, and no one but
    // this test holds it.
    void expectGone(Scene* s) {
        const std::string name = s->getName();
        SCOPED_TRACE(name);
        EXPECT_FALSE(s->isRunning());
        EXPECT_EQ(count(calls, name + ":enter"), 1);
        EXPECT_EQ(count(calls, name + ":exit"), 1);
        EXPECT_EQ(count(calls, name + ":cleanup"), 1);
        updates[name] = 0;
        frames(3);
        EXPECT_EQ(updates[name], 0);
        EXPECT_EQ(s->getReferenceCount(), 1u);
    }

    std::vector<std::string> stackNames() const {
        std::vector<std::string> names;
        for (Scene* s : director->getScenesStack()) names.push_back(s->getName());
        return names;
    }

    CallLog calls;
    std::vector<std::string> presses;
    std::map<std::string, int> updates;
    std::vector<Scene*> kept;
};

TEST_F(OverlapTest, AFadeStartedDuringAnotherEndsOnTheLastSceneAndExitsTheOthers) {
    RecordingScene* a = scene("a", Color4B(255, 0, 0, 255));
    RecordingScene* b = scene("b", Color4B(0, 255, 0, 255));
    RecordingScene* c = scene("c", Color4B(0, 0, 255, 255));
    director->runWithScene(a);
    frame(kStep);
    director->replaceScene(TransitionFade::create(1.0f, b));
    frames(20);
    director->replaceScene(TransitionFade::create(1.0f, c));
    frames(2 * 8 * kFramesPerQuarterSecond + 4);  // both fades over

    ASSERT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(stackNames(), std::vector<std::string>{"c"});
    EXPECT_EQ(pixel(80, 60), kBlue);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    tap(80, 60);
    EXPECT_EQ(presses, std::vector<std::string>{"c"});
    expectGone(a);
    expectGone(b);
    EXPECT_EQ(count(calls, "c:exit"), 0);
}

// A plain change made in the middle of a fade.
struct CutShortCase {
    const char* name;
    bool pushed;  // the fade was pushed over "a" rather than put in its place
    std::function<void(Director*, Scene* c)> change;
    const char* runs;
};

void PrintTo(const CutShortCase& c, std::ostream* out) {
    *out << c.name;
}

const CutShortCase kCutShortCases[] = {
    {"Replace", false, [](Director* d, Scene* c) { d->replaceScene(c); }, "c"},
    {"Pop", true, [](Director* d, Scene*) { d->popScene(); }, "a"},
    {"PopToRoot", true, [](Director* d, Scene*) { d->popToRootScene(); }, "a"},
};

class CutShortTest : public OverlapTest, public testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortTest, AFadeCutShortExitsAndCleansUpTheSceneItBroughtIn) {
    const CutShortCase& param = GetParam();
    RecordingScene* a = scene("a", Color4B(255, 0, 0, 255));
    RecordingScene* b = scene("b", Color4B(0, 255, 0, 255));
    RecordingScene* c = scene("c", Color4B(0, 0, 255, 255));
    director->runWithScene(a);
    frame(kStep);
    if (param.pushed) {
        director->pushScene(TransitionFade::create(0.5f, b));
    } else {
        director->replaceScene(TransitionFade::create(0.5f, b));
    }
    frames(10);
    param.change(director, c);
    frames(kSettle);

    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene()->getName(), param.runs);
    EXPECT_EQ(pixel(80, 60), std::string(param.runs) == "a" ? kRed : kBlue);
    tap(80, 60);
    EXPECT_EQ(presses, std::vector<std::string>{param.runs});
    expectGone(b);
    // The scene the fade left keeps its own calls in balance: covered, it comes back; replaced, it goes.
    if (param.pushed) {
        EXPECT_EQ(count(calls, "a:exit"), 1);
        EXPECT_EQ(count(calls, "a:enter"), 2);
        EXPECT_EQ(count(calls, "a:cleanup"), 0);
    } else {
        expectGone(a);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CutShortTest, testing::ValuesIn(kCutShortCases),
                         [](const testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.name); });

TEST_F(OverlapTest, AFadeCoveredByAPushComesBackWhenUncoveredAndFinishes) {
    RecordingScene* a = scene("a", Color4B(255, 0, 0, 255));
    RecordingScene* b = scene("b", Color4B(0, 255, 0, 255));
    RecordingScene* c = scene("c", Color4B(0, 0, 255, 255));
    director->runWithScene(a);
    frame(kStep);
    director->replaceScene(TransitionFade::create(0.5f, b));
    frames(10);
    director->pushScene(c);
    frames(kSettle);
    ASSERT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(pixel(80, 60), kBlue);
    // The covered fade has let both its scenes go off the screen.
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    updates["b"] = 0;
    frames(3);
    EXPECT_EQ(updates["b"], 0);
    tap(80, 60);
    EXPECT_EQ(presses, std::vector<std::string>{"c"});

    director->popScene();
    frames(kSettle);
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(stackNames(), std::vector<std::string>{"b"});
    EXPECT_EQ(pixel(80, 60), kGreen);
    EXPECT_EQ(count(calls, "b:enter"), 2);
    EXPECT_EQ(count(calls, "b:exit"), 1);
    EXPECT_EQ(count(calls, "b:cleanup"), 0);
    expectGone(a);
    expectGone(c);
}

TEST_F(OverlapTest, AFadeThatEndsWhileAChangeIsUndoneInTheSameFrameStillHandsOver) {
    RecordingScene* a = scene("a", Color4B(255, 0, 0, 255));
    RecordingScene* b = scene("b", Color4B(0, 255, 0, 255));
    director->runWithScene(a);
    frame(kStep);
    director->pushScene(TransitionFade::create(0.5f, b));
    // Every frame of the fade a scene is pushed before the timers run and popped after them.
    int pushes = 0;
    Scheduler* scheduler = director->getScheduler();
    scheduler->schedulePerFrame(
        [&](float) {
            director->pushScene(Scene::create());
            ++pushes;
            scheduler->performInMainLoop([this] { director->popScene(); });
        },
        &pushes, -1, false);
    frames(kSettle);
    scheduler->unscheduleUpdate(&pushes);
    EXPECT_TRUE(transitionRuns());
    frames(2);
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pixel(80, 60), kGreen);
    EXPECT_EQ(count(calls, "b:enter"), 1);
    EXPECT_EQ(count(calls, "b:finished"), 1);
}

// Holds a helper while it runs: one exit too many lets the helper go while the scene still owns it.
class HoldingScene : public RecordingScene {
public:
    static HoldingScene* create(const std::string& name, CallLog* log) {
        return named(new (std::nothrow) HoldingScene(log), name);
    }
    ~HoldingScene() override { _helper->release(); }
    void onEnter() override {
        RecordingScene::onEnter();
        _helper->retain();
    }
    void onExit() override {
        _helper->release();
        RecordingScene::onExit();
    }

private:
    explicit HoldingScene(CallLog* log) : RecordingScene(log), _helper(Node::create()) { _helper->retain(); }

    Node* _helper;
};

TEST_F(OverlapTest, PopToRootDuringAPushedFadeExitsTheCoveredSceneOnce) {
    RecordingScene* a = scene("a", Color4B(255, 0, 0, 255));
    HoldingScene* b = coloured(HoldingScene::create("b", &calls), Color4B(0, 255, 0, 255));
    b->retain();
    kept.push_back(b);
    RecordingScene* c = scene("c", Color4B(0, 0, 255, 255));
    director->runWithScene(a);
    frame(kStep);
    director->pushScene(b);
    frame(kStep);
    director->pushScene(TransitionFade::create(1.0f, c));
    frames(10);
    director->popToRootScene();
    frames(kSettle);

    ASSERT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(stackNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(pixel(80, 60), kRed);
    expectGone(b);
    expectGone(c);
}

}  // namespace
}  // namespace ember::test
