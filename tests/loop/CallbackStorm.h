#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/EventCustom.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Scheduler.h"
#include "ember/scene/MenuItemLabel.h"
#include "tests/support/LogCapture.h"

// Under AddressSanitizer a report ends the process and the run prints its trace from the sanitizer's
// death callback; elsewhere it prints it from a handler of the fatal signals.
#if defined(__SANITIZE_ADDRESS__)
#define EMBER_CALLBACK_TEST_SANITIZED 1
#endif

namespace ember {
class Director;
class EventDispatcher;
class EventListener;
class GLView;
class Menu;
class Scene;
class Touch;
}  // namespace ember

// A small running scene whose callbacks of every kind change, at random, what is calling them, with the
// checks of what the engine promises meanwhile (SelfChangingCallbacksTest runs it).
namespace ember::test::storm {

inline constexpr float kFrameSeconds = 1.0f / 60;
inline constexpr float kWidth = 160;
inline constexpr float kHeight = 120;
inline constexpr size_t kMaxProps = 40;
// Below this many props or listeners new ones come between frames.
inline constexpr size_t kPopulation = 20;
inline constexpr size_t kMaxListeners = 40;
inline constexpr size_t kMaxButtons = 6;
inline constexpr size_t kMaxTickers = 4;
inline constexpr size_t kMaxRepeating = 8;
inline constexpr size_t kMaxOffstage = 3;
inline constexpr size_t kMaxStranded = 4;
inline constexpr int kKeys = 6;
// Callbacks nested deeper than this only look; shallower ones change things.
inline constexpr int kMaxDepth = 5;
inline constexpr size_t kMaxDispatchDepth = 3;
inline constexpr int kMaxWalkDepth = 2;
inline constexpr int kMovesPerFrame = 24;
// Bounds past which a walk counts as one that does not end.
inline constexpr int kMaxCallsPerFrame = 20000;
inline constexpr int kMaxOffersPerWalk = 400;
inline constexpr int kMaxHearingsPerDispatch = 400;
inline constexpr int kParentBound = 512;
inline constexpr size_t kTraceLength = 40;
inline constexpr const char* kNames[] = {"bullet", "enemy", "crate"};
inline constexpr const char* kEvents[] = {"ping", "pong"};
inline constexpr int kFixedPriorities[] = {-2, -1, 1, 2};

class CallbackStorm;

// A node the run knows by serial and hears of when it is destroyed; its update and two timers call in.
class Prop : public Node {
public:
    static Prop* create(CallbackStorm* storm, const std::string& name);
    ~Prop() override;
    void update(float dt) override;
    void tickA(float dt);
    void tickB(float dt);
    // Each exit follows an enter, and each entry finishes at most once.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    explicit Prop(CallbackStorm* storm) : _storm(storm) {}
    CallbackStorm* _storm;
    bool _finished = false;  // since the last enter
};

class Button : public MenuItemLabel {
public:
    static Button* create(CallbackStorm* storm, Node* label);
    ~Button() override;

private:
    explicit Button(CallbackStorm* storm) : _storm(storm) {}
    CallbackStorm* _storm;
};

// A timer target that ends what it scheduled when it goes, as a handle does.
class Ticker : public Ref {
public:
    Ticker(CallbackStorm* storm, Scheduler* scheduler) : _storm(storm), _scheduler(scheduler) {}
    ~Ticker() override { _scheduler->unscheduleAllForTarget(this); }
    void tickA(float dt);
    void tickB(float dt);

private:
    CallbackStorm* _storm;
    Scheduler* _scheduler;
};

// Captured by a callback: its destruction unschedules other entries.
struct Unscheduler {
    Scheduler* scheduler;
    std::vector<void*> targets;
    bool everything;
    ~Unscheduler() {
        for (void* target : targets) {
            if (everything) {
                scheduler->unscheduleAllForTarget(target);
            } else {
                scheduler->unscheduleUpdate(target);
            }
        }
    }
};

enum class Slot {
    Activate, Enter, Exit, EnterDone, ExitStart, KeyPressed, KeyReleased, TouchBegan, TouchMoved,
    TouchEnded, TouchCancelled, TouchesBegan, TouchesMoved, TouchesEnded, TouchesCancelled, Acceleration,
    Custom, PerFrame, Call,
};
inline constexpr const char* kSlotNames[] = {
    "activate", "enter", "exit", "enter-done", "exit-start", "key-pressed", "key-released", "touch-began",
    "touch-moved", "touch-ended", "touch-cancelled", "touches-began", "touches-moved", "touches-ended",
    "touches-cancelled", "acceleration", "custom", "per-frame", "call",
};
inline const char* slotName(Slot slot) { return kSlotNames[static_cast<int>(slot)]; }
inline bool isNodeSlot(Slot slot) { return slot >= Slot::Enter && slot <= Slot::ExitStart; }
inline bool isListenerSlot(Slot slot) { return slot >= Slot::KeyPressed && slot <= Slot::Custom; }

// One installed callback. The owner is a node's serial, a listener's id or a per-frame key.
struct Hook {
    uint64_t id;
    Slot slot;
    uint64_t owner;
    bool retired = false;
};

enum class Kind { Custom, Keyboard, Acceleration, OneByOne, AllAtOnce };
inline constexpr const char* kKindNames[] = {"custom", "keyboard", "acceleration", "one-by-one", "all-at-once"};

// What the run knows of one listener. The listener pointer is valid while the probe is not removed.
struct Probe {
    uint64_t id = 0;
    Kind kind = Kind::Custom;
    std::string name;
    EventListener* listener = nullptr;
    uint64_t node = 0;
    bool removed = false;
    // The last change that may keep it from hearing a dispatch under way.
    uint64_t disturbed = 0;
    // The dispatches under way when it was added.
    std::vector<uint64_t> addedDuring;
};

struct Dispatch {
    uint64_t id = 0;
    // Null for touches handed to the view until a listener hears the view's event.
    Event* event = nullptr;
    bool touch = false;
    uint64_t startSeq = 0;
    std::vector<uint64_t> expected;
    std::map<std::pair<uint64_t, const void*>, int> heard;
    int hearings = 0;
};

struct Walk {
    uint64_t startSeq = 0;
    std::string name;
    bool splitting = false;
    // The matches when it began, each with its ancestors up to the walk's node.
    std::map<uint64_t, std::vector<uint64_t>> matches;
    std::set<uint64_t> offered;
    // Siblings added next to an offered child, with the step they were added at.
    std::map<uint64_t, uint64_t> born;
    bool stopped = false;
    int offers = 0;
};

// Where a change is made from.
struct Site {
    const char* what = "between frames";
    Hook* hook = nullptr;
    uint64_t node = 0;
    Event* event = nullptr;
    Walk* walk = nullptr;
    uint64_t offered = 0;
    Ref* timerTarget = nullptr;
    ScheduleSelector selector = nullptr;
    void* frameKey = nullptr;
};

enum class Role { Fixture, Stage, Prop, Button };

struct Tracked {
    Node* node;
    Role role;
    uint64_t moved = 0;
};

struct CallArgs {
    Event* event = nullptr;
    Touch* touch = nullptr;
};
inline void take(CallArgs& args, Event* event) { args.event = event; }
inline void take(CallArgs& args, EventCustom* event) { args.event = event; }
inline void take(CallArgs& args, Touch* touch) { args.touch = touch; }
template <class T>
void take(CallArgs&, const T&) {}

inline std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> items;
    std::stringstream in(text ? text : "");
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// The scene, its callbacks, what they do and the checks. Nodes, listeners and callbacks are known by
// serial numbers and ids, never by pointers the engine may have freed; random choices walk ordered
// tables, so a seed replays the same run.
class CallbackStorm {
public:
    CallbackStorm(Director* director, GLView* view, uint64_t seed, std::function<void()> frame);
    ~CallbackStorm();
    CallbackStorm(const CallbackStorm&) = delete;
    CallbackStorm& operator=(const CallbackStorm&) = delete;

    void build();
    void step();
    // The end of a game: entries whose handles unschedule others are scheduled when the director ends.
    void finale();
    void shutdown();
    bool failed() const { return _failed; }
    std::string report() const;
    std::string stats() const;
    // For a crash or a sanitizer's report, which end the process.
    void printTrace(FILE* out) const;
    size_t nodesAlive() const;
    std::string survivors() const;
    size_t hooksAlive() const;

    // Calls from the engine.
    template <class R>
    R call(const std::shared_ptr<Hook>& hook, const CallArgs& args);
    void checkCaptures(uint64_t expected, uint64_t token, const std::string& label, const Hook* hook);
    void onUpdate(Prop* prop);
    void onTimer(Ref* target, ScheduleSelector selector);
    void forget(const Node* node);
    void lifeCycleFault(const Node* node, const char* what);

private:
    using MoveFn = bool (CallbackStorm::*)(Site&);
    struct Move {
        const char* name;
        int weight;
        // Weighted up where it changes what is calling: a listener, a walk, the callback itself.
        bool eventBias;
        bool walkBias;
        bool selfBias;
        MoveFn run;
    };
    static const std::vector<Move>& moves();

    // Randomness and the trace.
    uint64_t pick(uint64_t n) { return n ? _rng() % n : 0; }
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
    void note(const Site& site, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void fail(const std::string& message);
    void count(const char* what) {
        if (_keepStats) ++_counts[what];
    }

    // Nodes.
    uint64_t track(Node* node, Role role);
    uint64_t serialOf(const Node* node) const;
    Node* nodeOf(uint64_t serial) const;
    uint64_t movedAt(uint64_t serial) const;
    void markMoved(Node* node);
    bool isAncestor(const Node* ancestor, const Node* node) const;
    bool onstage(const Node* node) const;
    bool owned(const Node* node) const;
    Node* ownedNode(uint64_t serial) const;
    template <class Accept>
    uint64_t pickNode(Accept accept);
    // Also a node that only its actions keep.
    template <class Accept>
    uint64_t pickAliveNode(Accept accept);
    uint64_t pickProp(bool withParent);
    uint64_t pickParent();
    size_t count(Role role) const;
    // The new prop's serial: the prop may be gone by the time the add returns.
    uint64_t addProp(Node* parent, const std::string& name, int z);
    void decorate(Prop* prop);
    void addButton();
    Node* makeLabel();
    void checkTree(bool settled);
    // A settled frame: the nodes in the running scene run, the others do not.
    void checkRunning();
    // A callback of the node's own (update, timer, listener) comes only while it runs in the running
    // scene; a listener's may come while the node runs out of it, in the course of an exit.
    void checkOnstage(const Node* node, const char* what, bool mayBeLeaving);

    // Callbacks.
    std::shared_ptr<Hook> newHook(Slot slot, uint64_t owner);
    std::shared_ptr<Hook> install(Slot slot, uint64_t owner);
    template <class Sig>
    std::function<Sig> wrap(const std::shared_ptr<Hook>& hook, std::shared_ptr<void> handle = nullptr);
    void retire(Slot slot, uint64_t owner);
    bool setCallback(Slot slot, uint64_t owner, bool clear);
    void setNodeCallback(Node* node, Slot slot, bool clear);
    void setListenerCallback(Probe& probe, Slot slot, bool clear);
    std::shared_ptr<void> unscheduler();
    SchedulerFunc perFrameCallback(int key, std::shared_ptr<void> handle);
    void storm(Site& site, int count);
    void runMove(Site& site);

    // Listeners and dispatches.
    Probe* liveProbe(uint64_t id);
    Probe* ownProbe(const Site& site);
    Probe* anyLiveProbe();
    void removeProbe(Probe& probe);
    Kind randomKind();
    size_t liveProbes() const;
    EventListener* makeListener(Probe& probe);
    void addListener(Kind kind, uint64_t node);
    void disturb(Probe& probe);
    void disturbNode(uint64_t serial, bool subtree);
    std::vector<uint64_t> activeDispatches() const;
    bool pending(const Probe& probe) const;
    bool hears(const Probe& probe, const Event* event) const;
    void dispatch(Event* event);
    void touches(EventTouch::EventCode code, const std::vector<Vec2>& points);
    void heard(uint64_t probeId, const CallArgs& args);
    Dispatch* recordOf(Event* event);
    void finishDispatch(const Dispatch& dispatch);

    // Walks by name.
    void enumerate(Node* origin, const std::string& name, bool recursive, bool splitting);
    void collectMatches(const Node* node, const std::string& name, bool recursive, std::vector<uint64_t>& path,
                        Walk& walk);
    bool offer(Walk& walk, Node* node);
    bool stayed(const Walk& walk, uint64_t serial) const;
    bool movedSince(const Node* node, uint64_t seq) const;
    void finishWalk(const Walk& walk);

    // Input between frames.
    void input();
    void replenish(const Site& site);
    void tapButton();
    void touchAnywhere();
    void dispatchCustom(const Site& site, const char* name);
    void dispatchKey(const Site& site);
    void dispatchAcceleration(const Site& site);

    // Moves.
    bool replaceSelf(Site& site);
    bool clearSelf(Site& site);
    bool changeOwnCallback(Site& site, bool clear);
    uint64_t siteOrAnyNode(const Site& site);
    bool replaceOther(Site& site);
    bool addPropMove(Site& site);
    bool removeNodeMove(Site& site);
    bool removeSelfMove(Site& site);
    bool removeSelfActionMove(Site& site);
    bool strandMove(Site& site);
    bool sweepMove(Site& site);
    bool removeOfferedMove(Site& site);
    bool removeByNameMove(Site& site);
    bool removeAllMove(Site& site);
    bool reparentMove(Site& site);
    bool detachMove(Site& site);
    bool attachMove(Site& site);
    bool addAncestorMove(Site& site);
    bool reorderMove(Site& site);
    bool globalZMove(Site& site);
    bool enumerateMove(Site& site);
    bool addListenerMove(Site& site);
    bool removeListenerMove(Site& site);
    bool removeOwnListenerMove(Site& site);
    bool removeNodeListenersMove(Site& site);
    bool toggleListenerMove(Site& site);
    bool pauseMove(Site& site);
    bool dispatchAgainMove(Site& site);
    bool passOnMove(Site& site);
    bool dispatchOtherMove(Site& site);
    bool stopMove(Site& site);
    bool schedulePerFrameMove(Site& site);
    bool unschedulePerFrameMove(Site& site);
    bool unscheduleSelfMove(Site& site);
    bool nodeUpdateMove(Site& site);
    bool scheduleTimerMove(Site& site);
    bool unscheduleTimerMove(Site& site);
    bool tickerMove(Site& site);
    bool unscheduleAllMove(Site& site);
    bool runActionMove(Site& site);
    void runActionOn(Node* node, const Site& site);
    bool stopActionsMove(Site& site);
    bool activateMove(Site& site);
    bool buttonMove(Site& site);

    Director* _director;
    Scheduler* _scheduler;
    EventDispatcher* _dispatcher;
    GLView* _view;
    std::function<void()> _frameFn;
    uint64_t _seed;
    std::mt19937_64 _rng;
    std::set<std::string> _avoid;
    const bool _traceAll = std::getenv("EMBER_CALLBACK_TEST_TRACE") != nullptr;
    LogCapture _logs;

    int _frame = -1;
    uint64_t _seq = 0;
    int _budget = 0;
    int _calls = 0;
    int _depth = 0;
    int _walkDepth = 0;
    bool _failed = false;
    bool _quiet = false;
    // Between frames the scheduler is not walking its lists: removals there free at once.
    bool _inFrame = false;
    std::string _failure;
    std::deque<std::string> _trace;
    // How often each thing happened, kept only when asked for.
    const bool _keepStats = std::getenv("EMBER_CALLBACK_TEST_STATS") != nullptr;
    std::map<std::string, uint64_t> _counts;

    Scene* _scene = nullptr;
    Prop* _stage = nullptr;
    Menu* _menu = nullptr;
    uint64_t _nextSerial = 1;
    std::map<uint64_t, Tracked> _nodes;
    std::unordered_map<const Node*, uint64_t> _serials;
    std::vector<Node*> _offstage;
    // Taken off without a clean-up and dropped while an action holds them.
    std::vector<uint64_t> _stranded;
    std::vector<Ticker*> _tickers;
    std::array<int, kKeys> _keys{};

    uint64_t _nextHook = 1;
    std::vector<std::weak_ptr<Hook>> _hooks;
    std::vector<std::weak_ptr<Hook>> _repeating;
    std::map<std::pair<int, uint64_t>, std::weak_ptr<Hook>> _installed;
    uint64_t _nextProbe = 1;
    std::map<uint64_t, Probe> _probes;
    uint64_t _nextDispatch = 1;
    std::vector<Dispatch*> _dispatches;
};

template <class Accept>
uint64_t CallbackStorm::pickNode(Accept accept) {
    return pickAliveNode([&](const Tracked& t) { return accept(t) && owned(t.node); });
}

template <class Accept>
uint64_t CallbackStorm::pickAliveNode(Accept accept) {
    std::vector<uint64_t> candidates;
    for (const auto& [serial, tracked] : _nodes) {
        if (accept(tracked)) candidates.push_back(serial);
    }
    return candidates.empty() ? 0 : candidates[pick(candidates.size())];
}

}  // namespace ember::test::storm
