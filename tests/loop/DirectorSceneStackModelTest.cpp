#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/Scheduler.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/scene/Action.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/TransitionFade.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/GLTest.h"

namespace ember::test {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kShortestFadeFrames = 2;
constexpr int kLongestFadeFrames = 8;
constexpr int kSequences = 2000;
constexpr uint32_t kSeed = 20240611;

// What one scene of a run went through.
struct SceneRecord {
    std::string name;
    Scene* scene = nullptr;  // null once destroyed
    bool isFade = false;
    SceneRecord* in = nullptr;             // a fade's incoming scene
    std::vector<SceneRecord*> fadedFrom;   // what was on screen when the fade last came in
    int enters = 0;
    int exits = 0;
    int cleanups = 0;
    int ticks = 0;    // updates, timer calls and action steps since the last look
    int touches = 0;  // since the last tap
    std::vector<std::string> faults;
};

// The life-cycle calls of a probe, counted around its base class's.
template <class Base>
class Counted : public Base {
public:
    ~Counted() override {
        if (_record->enters != _record->exits) _record->faults.push_back("destroyed while running");
        _record->scene = nullptr;
    }
    void onEnter() override {
        if (this->isRunning()) _record->faults.push_back("entered while running");
        Base::onEnter();
        ++_record->enters;
    }
    void onExit() override {
        if (!this->isRunning()) _record->faults.push_back("exited while not running");
        ++_record->exits;
        Base::onExit();
    }
    void cleanup() override {
        if (++_record->cleanups > 1) _record->faults.push_back("cleaned up twice");
        Base::cleanup();
    }

protected:
    explicit Counted(SceneRecord* record) : _record(record) {}

    SceneRecord* _record;
};

// An endless action that counts its steps.
class CountingAction : public Action {
public:
    explicit CountingAction(SceneRecord* record) : _record(record) {}
    bool isDone() const override { return false; }
    void step(float) override { ++_record->ticks; }

private:
    SceneRecord* _record;
};

// A scene with a per-frame update, a timer, an endless action and a touch listener that never claims.
class ProbeScene : public Counted<Scene> {
public:
    static ProbeScene* create(SceneRecord* record) {
        auto* scene = createAutoreleased(new (std::nothrow) ProbeScene(record), &ProbeScene::init);
        record->scene = scene;
        return scene;
    }

    bool init() override {
        if (!Scene::init()) return false;
        scheduleUpdate();
        schedule(static_cast<ScheduleSelector>(&ProbeScene::tick), 0);
        auto* action = new (std::nothrow) CountingAction(_record);
        runAction(action);
        action->release();
        auto* listener = EventListenerTouchOneByOne::create();
        SceneRecord* record = _record;
        listener->onTouchBegan = [record](Touch*, Event*) {
            ++record->touches;
            return false;
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        return true;
    }
    void update(float) override { ++_record->ticks; }
    void tick(float) { ++_record->ticks; }

private:
    explicit ProbeScene(SceneRecord* record) : Counted<Scene>(record) {}
};

class ProbeFade : public Counted<TransitionFade> {
public:
    static ProbeFade* create(float duration, Scene* scene, SceneRecord* record) {
        auto* fade = createAutoreleased(new (std::nothrow) ProbeFade(record), [&](ProbeFade* f) {
            if (!f->initWithDuration(duration, scene)) return false;
            f->_color = Color4B(0, 0, 0, 0);
            return true;
        });
        record->scene = fade;
        return fade;
    }

private:
    explicit ProbeFade(SceneRecord* record) : Counted<TransitionFade>(record) {}
};

bool holds(const std::vector<SceneRecord*>& set, const SceneRecord* record) {
    return std::find(set.begin(), set.end(), record) != set.end();
}

// Random scene changes, one to three in a frame, some between the frames and some late in a frame
// (after the updates, where a fade hands over), checked against a model of the stack after every
// frame. A run ends either with the director's end, or with every scene but one replaced by a new
// root; the scenes the run made are then looked at once more, and must all be gone.
class StackModel {
public:
    StackModel(std::mt19937* random, host::ManualClock* clock) : _random(random), _clock(clock) {}

    // False, with the failure in `failure`, at the first broken rule.
    bool playRun(int index) {
        _index = index;
        _frames = 0;
        _log.clear();
        if (!_director) {
            // The context is current only while the director sets up its caches, which then compile
            // their programs rather than log every one they cannot; the frames draw nothing.
            host::HeadlessGLContext* context = sharedGLContext();
            if (context) context->makeCurrent();
            _director = Director::getInstance();
            _view = FakeGLView::create(16, 16);
            _director->setOpenGLView(_view);
            _view->setDesignResolutionSize(16, 16, GLView::ResolutionPolicy::STRETCH);
            GLProgramCache::getInstance();
            if (context) host::HeadlessGLContext::clearCurrent();
            _ended = _purged = false;
            _shown.clear();
            _shownRecord = nullptr;
            makeCall(true);
            if (!frame()) return false;
        }
        const int steps = uniform(3, 12);
        for (int step = 0; step < steps && !_ended; ++step) {
            // Mostly short gaps, so that changes fall in the middle of fades.
            const int gap = uniform(0, 3) == 0 ? uniform(0, kLongestFadeFrames + 2) : uniform(0, 2);
            for (int i = 0; i < gap; ++i) {
                if (!frame()) return false;
            }
            const int calls = uniform(1, 3);
            const int late = uniform(0, calls);  // how many come from inside the next frame
            for (int i = 0; i < calls - late && !_ended; ++i) makeCall(false);
            if (late > 0 && !_ended) {
                _director->getScheduler()->performInMainLoop([this, late] {
                    for (int i = 0; i < late && !_ended; ++i) makeCall(false);
                });
            }
            if (!frame()) return false;
        }
        if (!_ended) {
            // Now and then long enough for every fade to be over; otherwise the run ends in the middle.
            if (uniform(0, 3) == 0) {
                for (int i = 0; i < kLongestFadeFrames + 4; ++i) {
                    if (!frame()) return false;
                }
                if (!_model.empty() && _model.back()->isFade) return fail("a fade on top never handed over");
            }
            if (uniform(0, 199) != 0) return startOver();
            note("end");
            _director->end();
        }
        return endDirector();
    }

    // The director's end: every scene is let go.
    bool endDirector() {
        if (!_purged) {
            _clock->advance(kFrame);
            _director->mainLoop();
            _purged = true;
        }
        _director = nullptr;
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (!finalCheck(nullptr)) return false;
        _records.clear();
        _model.clear();
        return true;
    }

    // A new root in place of the whole stack: every other scene is let go.
    bool startOver() {
        SceneRecord* root = nullptr;
        Scene* scene = makeScene(false, &root);
        note("popToRootScene, replaceScene " + root->name);
        _director->popToRootScene();
        _director->replaceScene(scene);
        _model.assign(1, root);
        if (!frame()) return false;
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (!finalCheck(root)) return false;
        _records.erase(std::remove_if(_records.begin(), _records.end(),
                                      [root](const std::unique_ptr<SceneRecord>& r) { return r.get() != root; }),
                       _records.end());
        return true;
    }

    // The end of the last run's root.
    bool finish() {
        if (!_director) return true;
        note("end");
        _director->end();
        return endDirector();
    }

    std::string failure;

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(*_random); }

    void note(const std::string& text) { _log.push_back("f" + std::to_string(_frames) + " " + text); }

    bool fail(const std::string& what) {
        std::ostringstream out;
        out << "run " << _index << ", frame " << _frames << ": " << what << "\n  calls:";
        for (const std::string& line : _log) out << "\n    " << line;
        out << "\n  director stack:";
        if (_director && !_purged) {
            for (Scene* s : _director->getScenesStack()) out << " " << nameOf(s);
            out << "; running " << nameOf(_director->getRunningScene());
        }
        out << "\n  model stack:";
        for (SceneRecord* r : _model) out << " " << r->name;
        failure = out.str();
        return false;
    }

    SceneRecord* recordOf(const Scene* scene) {
        if (!scene) return nullptr;
        for (const auto& r : _records) {
            if (r->scene == scene) return r.get();
        }
        return nullptr;
    }
    std::string nameOf(const Scene* scene) {
        SceneRecord* r = recordOf(scene);
        return r ? r->name : (scene ? "?" : "-");
    }

    SceneRecord* newRecord(const std::string& prefix) {
        _records.push_back(std::make_unique<SceneRecord>());
        SceneRecord* r = _records.back().get();
        r->name = prefix + std::to_string(++_made);
        return r;
    }

    // A new scene, plain or a fade to a new plain scene.
    Scene* makeScene(bool fade, SceneRecord** record) {
        SceneRecord* plain = newRecord("s");
        Scene* scene = ProbeScene::create(plain);
        if (!fade) {
            *record = plain;
            return scene;
        }
        SceneRecord* t = newRecord("t");
        t->isFade = true;
        t->in = plain;
        t->name += "(" + plain->name + ")";
        const float duration = static_cast<float>(uniform(kShortestFadeFrames, kLongestFadeFrames) * kFrame);
        Scene* transition = ProbeFade::create(duration, scene, t);
        *record = t;
        return transition;
    }

    enum class Op { RUN, PUSH, REPLACE, POP, POP_TO_ROOT, POP_TO_LEVEL };

    // The director's stack and running scene after a call, for the log.
    std::string picture() {
        std::string text = " ->";
        for (Scene* s : _director->getScenesStack()) text += " " + nameOf(s);
        return text + "; running " + nameOf(_director->getRunningScene());
    }

    void makeCall(bool first) {
        makeOneCall(first);
        if (!_log.empty()) _log.back() += picture();
    }

    void makeOneCall(bool first) {
        Op op = first ? Op::RUN : static_cast<Op>(uniform(0, 5));
        const int size = static_cast<int>(_model.size());
        // Ending the director ends the run: seldom.
        if (size == 1 && op == Op::POP && uniform(0, 255) != 0) op = Op::PUSH;
        SceneRecord* record = nullptr;
        switch (op) {
            case Op::RUN:
            case Op::PUSH:
            case Op::REPLACE: {
                Scene* scene = makeScene(uniform(0, 1) == 1, &record);
                if (op == Op::RUN) {
                    note("runWithScene " + record->name);
                    _director->runWithScene(scene);
                    _model.push_back(record);
                } else if (op == Op::PUSH) {
                    note("pushScene " + record->name);
                    _director->pushScene(scene);
                    _model.push_back(record);
                } else {
                    note("replaceScene " + record->name);
                    // Before any scene runs it acts as runWithScene.
                    const bool acts = !_director->getRunningScene();
                    _director->replaceScene(scene);
                    if (acts || _model.empty()) {
                        _model.push_back(record);
                    } else {
                        _model.back() = record;
                    }
                }
                break;
            }
            case Op::POP:
                note("popScene");
                _director->popScene();
                if (!_model.empty()) _model.pop_back();
                if (_model.empty()) _ended = true;
                break;
            case Op::POP_TO_ROOT:
                note("popToRootScene");
                _director->popToRootScene();
                if (_model.size() > 1) _model.resize(1);
                break;
            case Op::POP_TO_LEVEL: {
                const int level = uniform(0, 1023) == 0 ? 0 : uniform(1, size + 1);
                note("popToSceneStackLevel " + std::to_string(level));
                _director->popToSceneStackLevel(level);
                if (level == 0) {
                    _ended = true;
                } else if (level < size) {
                    _model.resize(static_cast<size_t>(level));
                }
                break;
            }
        }
    }

    bool frame() {
        if (_purged) return true;
        const bool purging = _director->isPurgeDirectorInNextLoop();
        _clock->advance(kFrame);
        _director->mainLoop();
        ++_frames;
        if (purging) _purged = true;
        if (_ended) return true;  // nothing more is asked of a director that ends
        // A tap after every other frame, at random.
        return checkFrame() && (uniform(0, 1) == 0 || checkTap());
    }

    bool checkFrame() {
        // The updates of this frame ran before its switch, among what the last frame showed.
        for (const auto& r : _records) {
            if (r->ticks > 0 && !holds(_shown, r.get())) return fail(r->name + " was updated while not on screen");
            r->ticks = 0;
        }

        Scene* running = _director->getRunningScene();
        SceneRecord* runningRecord = recordOf(running);
        if (!runningRecord) return fail("no scene runs");
        if (runningRecord != _shownRecord) {
            std::vector<SceneRecord*> shown{runningRecord};
            if (runningRecord->isFade) {
                shown.push_back(runningRecord->in);
                runningRecord->fadedFrom = _shown;
                shown.insert(shown.end(), _shown.begin(), _shown.end());
            }
            _shown = shown;
            _shownRecord = runningRecord;
        }

        // The one change the director makes by itself: the fade on top hands over to its scene.
        const Vector<Scene*>& stack = _director->getScenesStack();
        if (!_model.empty() && _model.back()->isFade && !stack.empty() &&
            recordOf(stack.back()) == _model.back()->in) {
            _model.back() = _model.back()->in;
        }
        bool same = static_cast<size_t>(stack.size()) == _model.size();
        for (ssize_t i = 0; same && i < stack.size(); ++i) same = recordOf(stack.at(i)) == _model[i];
        if (!same) return fail("the stack is not the one asked for");
        if (stack.empty() || stack.back() != running) return fail("the running scene is not the stack's top");
        if (_director->getEventDispatcher()->isEnabled() == runningRecord->isFade)
            return fail(runningRecord->isFade ? "events reach listeners during a fade"
                                              : "events are off with no fade running");

        return checkScenes();
    }

    // What the director still answers for: the stack, what is on screen, and what the fades among
    // them hold.
    std::vector<SceneRecord*> held() {
        std::vector<SceneRecord*> held = _shown;
        for (Scene* s : _director->getScenesStack()) held.push_back(recordOf(s));
        for (size_t i = 0; i < held.size(); ++i) {
            SceneRecord* r = held[i];
            if (!r->isFade) continue;
            if (!holds(held, r->in)) held.push_back(r->in);
            for (SceneRecord* f : r->fadedFrom) {
                if (!holds(held, f)) held.push_back(f);
            }
        }
        return held;
    }

    bool checkScenes() {
        const std::vector<SceneRecord*> kept = held();
        std::vector<SceneRecord*> onStack;
        for (Scene* s : _director->getScenesStack()) onStack.push_back(recordOf(s));
        for (const auto& p : _records) {
            SceneRecord& r = *p;
            if (!r.faults.empty()) return fail(r.name + ": " + r.faults.front());
            const int inside = r.enters - r.exits;
            if (inside < 0 || inside > 1)
                return fail(r.name + " entered " + std::to_string(r.enters) + " times, exited " +
                            std::to_string(r.exits));
            if (r.scene && r.scene->isRunning() != (inside == 1))
                return fail(r.name + "'s running flag disagrees with its enters and exits");
            if (inside == 1 && !holds(_shown, &r)) return fail(r.name + " runs while not on screen");
            if (r.cleanups > 0 && holds(onStack, &r)) return fail(r.name + " was cleaned up on the stack");
            if (!holds(kept, &r) && r.cleanups != 1) return fail(r.name + " left the stack without a clean-up");
        }
        return true;
    }

    bool checkTap() {
        intptr_t id = 1;
        float x = 8;
        float y = 8;
        _view->handleTouchesBegin(1, &id, &x, &y);
        _view->handleTouchesEnd(1, &id, &x, &y);
        for (const auto& r : _records) {
            if (r->touches > 0 && !holds(_shown, r.get())) return fail(r->name + " heard a tap while not on screen");
        }
        if (!_shownRecord->isFade && _shownRecord->touches != 1) return fail("the scene on screen missed a tap");
        for (const auto& r : _records) r->touches = 0;
        return true;
    }

    // Every scene of the run but `kept` has been exited as often as entered, cleaned up once and
    // destroyed.
    bool finalCheck(const SceneRecord* kept) {
        for (const auto& p : _records) {
            const SceneRecord& r = *p;
            if (&r == kept) continue;
            if (!r.faults.empty()) return fail(r.name + ": " + r.faults.front());
            if (r.enters != r.exits)
                return fail("after the end " + r.name + " entered " + std::to_string(r.enters) + " times, exited " +
                            std::to_string(r.exits));
            if (r.cleanups != 1)
                return fail("after the end " + r.name + " was cleaned up " + std::to_string(r.cleanups) + " times");
            if (r.scene) return fail("after the end " + r.name + " is still alive");
        }
        return true;
    }

    std::mt19937* _random;
    host::ManualClock* _clock;
    int _index = 0;
    int _made = 0;
    Director* _director = nullptr;
    FakeGLView* _view = nullptr;
    std::vector<std::unique_ptr<SceneRecord>> _records;
    std::vector<SceneRecord*> _model;
    std::vector<SceneRecord*> _shown;
    SceneRecord* _shownRecord = nullptr;
    std::vector<std::string> _log;
    int _frames = 0;
    bool _ended = false;   // the director was told to end
    bool _purged = false;  // and has been
};

using DirectorSceneStackModelTest = DirectorFixture;

TEST_F(DirectorSceneStackModelTest, RandomSceneChangesKeepEverySceneAccountedFor) {
    // The director of the fixture is let go: the model makes its own, and a new one after each end.
    director->end();
    director->mainLoop();
    std::mt19937 random(kSeed);
    // A model that failed leaves its scenes, and the records they write to, alive.
    auto* model = new StackModel(&random, clock.get());
    for (int i = 0; i < kSequences; ++i) {
        if (!model->playRun(i)) {
            ADD_FAILURE() << model->failure;
            return;
        }
    }
    if (!model->finish()) {
        ADD_FAILURE() << model->failure;
        return;
    }
    delete model;
}

}  // namespace
}  // namespace ember::test
