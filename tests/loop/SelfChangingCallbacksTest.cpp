// Seeded runs of a small running scene whose callbacks of every kind change, at random, what is calling
// them: menu items, enter and exit callbacks, per-frame callbacks and timers, touch, key, acceleration
// and custom listeners and the calls of running actions replace or clear themselves, schedule and
// unschedule themselves and others (some through a captured handle whose destruction unschedules),
// add, remove, move and reorder nodes, listeners and items, walk children by name while changing them,
// dispatch the event they hear again, and try to make an ancestor of a node its child.
//
// After every dispatch, walk and frame the run checks what the engine promises: the tree has no cycle;
// a listener hears a dispatch at most once, never one that was running when it was added, nothing after
// its removal, and is not skipped; a running callback keeps what it captured and a replaced one is not
// called again; a walk by name offers each child once, leaves out none that stayed in place and ends;
// and at the end every node and every callback is freed.
//
// A failure names the seed, the frame and the last things done. EMBER_CALLBACK_TEST_SEEDS (a comma
// list) picks the seeds, EMBER_CALLBACK_TEST_FRAMES the frames per seed, and EMBER_CALLBACK_TEST_AVOID
// (a comma list of move names, and "handles") leaves moves out, to narrow a failure down;
// EMBER_CALLBACK_TEST_TRACE prints everything done as it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ember/core/AffineTransform.h"
#include "ember/core/EventAcceleration.h"
#include "ember/core/EventCustom.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Scheduler.h"
#include "ember/core/Timer.h"
#include "ember/core/Touch.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Menu.h"
#include "ember/scene/MenuItemLabel.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define EMBER_CALLBACK_TEST_SANITIZED 1
#endif

namespace ember::test {
namespace {

constexpr float kFrameSeconds = 1.0f / 60;
constexpr float kWidth = 160;
constexpr float kHeight = 120;
constexpr size_t kMaxProps = 40;
// Below this many props or listeners new ones come between frames.
constexpr size_t kPopulation = 20;
constexpr size_t kMaxListeners = 40;
constexpr size_t kMaxButtons = 6;
constexpr size_t kMaxTickers = 4;
constexpr size_t kMaxRepeating = 8;
constexpr size_t kMaxOffstage = 3;
constexpr int kKeys = 6;
// Callbacks nested deeper than this only look; shallower ones change things.
constexpr int kMaxDepth = 5;
constexpr size_t kMaxDispatchDepth = 3;
constexpr int kMaxWalkDepth = 2;
constexpr int kMovesPerFrame = 24;
// Bounds past which a walk counts as one that does not end.
constexpr int kMaxCallsPerFrame = 20000;
constexpr int kMaxOffersPerWalk = 400;
constexpr int kMaxHearingsPerDispatch = 400;
constexpr int kParentBound = 512;
constexpr size_t kTraceLength = 40;
const char* const kNames[] = {"bullet", "enemy", "crate"};
const char* const kEvents[] = {"ping", "pong"};
const int kFixedPriorities[] = {-2, -1, 1, 2};

class World;

// A node the run knows by serial and hears of when it is destroyed; its update and two timers call in.
class Prop : public Node {
public:
    static Prop* create(World* world, const std::string& name);
    ~Prop() override;
    void update(float dt) override;
    void tickA(float dt);
    void tickB(float dt);

private:
    explicit Prop(World* world) : _world(world) {}
    World* _world;
};

class Button : public MenuItemLabel {
public:
    static Button* create(World* world, Node* label);
    ~Button() override;

private:
    explicit Button(World* world) : _world(world) {}
    World* _world;
};

// A timer target that ends what it scheduled when it goes, as a handle does.
class Ticker : public Ref {
public:
    Ticker(World* world, Scheduler* scheduler) : _world(world), _scheduler(scheduler) {}
    ~Ticker() override { _scheduler->unscheduleAllForTarget(this); }
    void tickA(float dt);
    void tickB(float dt);

private:
    World* _world;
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

// What a careful caller does around a call that may run callbacks: keeps the node it calls and the
// nodes it hands over alive until the call returns.
class Hold {
public:
    Hold(std::initializer_list<Ref*> refs) : Hold(std::vector<Ref*>(refs)) {}
    explicit Hold(const std::vector<Ref*>& refs) {
        for (Ref* ref : refs) {
            if (!ref) continue;
            ref->retain();
            _refs.push_back(ref);
        }
    }
    ~Hold() {
        for (Ref* ref : _refs) ref->release();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::vector<Ref*> _refs;
};

enum class Slot {
    Activate, Enter, Exit, EnterDone, ExitStart, KeyPressed, KeyReleased, TouchBegan, TouchMoved,
    TouchEnded, TouchCancelled, TouchesBegan, TouchesMoved, TouchesEnded, TouchesCancelled, Acceleration,
    Custom, PerFrame, Call,
};
const char* const kSlotNames[] = {
    "activate", "enter", "exit", "enter-done", "exit-start", "key-pressed", "key-released", "touch-began",
    "touch-moved", "touch-ended", "touch-cancelled", "touches-began", "touches-moved", "touches-ended",
    "touches-cancelled", "acceleration", "custom", "per-frame", "call",
};
const char* slotName(Slot slot) { return kSlotNames[static_cast<int>(slot)]; }
bool isNodeSlot(Slot slot) { return slot >= Slot::Enter && slot <= Slot::ExitStart; }
bool isListenerSlot(Slot slot) { return slot >= Slot::KeyPressed && slot <= Slot::Custom; }

// One installed callback. The owner is a node's serial, a listener's id or a per-frame key.
struct Hook {
    uint64_t id;
    Slot slot;
    uint64_t owner;
    bool retired = false;
};

enum class Kind { Custom, Keyboard, Acceleration, OneByOne, AllAtOnce };
const char* const kKindNames[] = {"custom", "keyboard", "acceleration", "one-by-one", "all-at-once"};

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

std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> items;
    std::stringstream in(text ? text : "");
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

class World {
public:
    World(Director* director, GLView* view, uint64_t seed, std::function<void()> frame);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void build();
    void step();
    // The end of a game: entries whose handles unschedule others are scheduled when the director ends.
    void finale();
    void shutdown();
    bool failed() const { return _failed; }
    std::string report() const;
    std::string stats() const;
#ifdef EMBER_CALLBACK_TEST_SANITIZED
    // For the sanitizer's report, which ends the process.
    void printTrace(FILE* out) const;
#endif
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

private:
    using MoveFn = bool (World::*)(Site&);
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
    uint64_t pickProp(bool withParent);
    uint64_t pickParent();
    size_t count(Role role) const;
    Prop* addProp(Node* parent, const std::string& name, int z);
    void decorate(Prop* prop);
    Button* addButton();
    Node* makeLabel();
    void checkTree(bool settled);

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
    void storm(Site& site, int count);
    void runMove(Site& site);

    // Listeners and dispatches.
    Probe* liveProbe(uint64_t id);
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
    bool replaceOther(Site& site);
    bool addPropMove(Site& site);
    bool removeNodeMove(Site& site);
    bool removeSelfMove(Site& site);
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

#ifdef EMBER_CALLBACK_TEST_SANITIZED
World* g_world = nullptr;
void printTraceOnDeath() {
    if (g_world) g_world->printTrace(stderr);
}
#endif

// ---- the engine's calls ----

Prop* Prop::create(World* world, const std::string& name) {
    auto* prop = new (std::nothrow) Prop(world);
    if (!prop || !prop->init()) {
        delete prop;
        return nullptr;
    }
    prop->setName(name);
    prop->setContentSize(Size(8, 8));
    prop->autorelease();
    return prop;
}
Prop::~Prop() { _world->forget(this); }
void Prop::update(float dt) {
    Node::update(dt);
    _world->onUpdate(this);
}
void Prop::tickA(float) {
    _world->onTimer(this, static_cast<ScheduleSelector>(&Prop::tickA));
}
void Prop::tickB(float) {
    _world->onTimer(this, static_cast<ScheduleSelector>(&Prop::tickB));
}

Button* Button::create(World* world, Node* label) {
    auto* button = new (std::nothrow) Button(world);
    if (!button || !button->initWithLabel(label, nullptr)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}
Button::~Button() { _world->forget(this); }

void Ticker::tickA(float) { _world->onTimer(this, static_cast<ScheduleSelector>(&Ticker::tickA)); }
void Ticker::tickB(float) { _world->onTimer(this, static_cast<ScheduleSelector>(&Ticker::tickB)); }

// ---- the world ----

World::World(Director* director, GLView* view, uint64_t seed, std::function<void()> frame)
    : _director(director),
      _scheduler(director->getScheduler()),
      _dispatcher(director->getEventDispatcher()),
      _view(view),
      _frameFn(std::move(frame)),
      _seed(seed),
      _rng(seed) {
    for (const std::string& name : splitList(std::getenv("EMBER_CALLBACK_TEST_AVOID"))) _avoid.insert(name);
#ifdef EMBER_CALLBACK_TEST_SANITIZED
    g_world = this;
    __sanitizer_set_death_callback(&printTraceOnDeath);
#endif
}

World::~World() {
#ifdef EMBER_CALLBACK_TEST_SANITIZED
    if (g_world == this) g_world = nullptr;
#endif
}

void World::note(const Site& site, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[320];
    std::snprintf(line, sizeof line, "frame %d, depth %d, %s: %s", _frame, _depth, site.what, text);
    if (_traceAll) std::fprintf(stderr, "%s\n", line);
    _trace.emplace_back(line);
    if (_trace.size() > kTraceLength) _trace.pop_front();
}

void World::fail(const std::string& message) {
    if (_failed) return;
    _failed = true;
    _quiet = true;
    std::ostringstream out;
    out << "seed " << _seed << ", frame " << _frame << ": " << message << "\nlast things done:\n";
    for (const std::string& line : _trace) out << "  " << line << "\n";
    _failure = out.str();
}

std::string World::report() const { return _failure; }

std::string World::stats() const {
    std::ostringstream out;
    out << "seed " << _seed << ":";
    for (const auto& [name, n] : _counts) out << " " << name << "=" << n;
    return out.str();
}

#ifdef EMBER_CALLBACK_TEST_SANITIZED
void World::printTrace(FILE* out) const {
    std::fprintf(out, "SelfChangingCallbacksTest: seed %llu, frame %d; last things done:\n",
                 static_cast<unsigned long long>(_seed), _frame);
    for (const std::string& line : _trace) std::fprintf(out, "  %s\n", line.c_str());
}
#endif

size_t World::nodesAlive() const { return _nodes.size(); }

std::string World::survivors() const {
    std::ostringstream out;
    for (const auto& [serial, tracked] : _nodes) {
        out << " #" << serial << " \"" << tracked.node->getName() << "\" (" << tracked.node->getReferenceCount()
            << " references, parent #" << serialOf(tracked.node->getParent()) << ")";
    }
    return out.str();
}

size_t World::hooksAlive() const {
    size_t alive = 0;
    for (const auto& hook : _hooks) alive += hook.expired() ? 0 : 1;
    return alive;
}

// ---- nodes ----

uint64_t World::track(Node* node, Role role) {
    const uint64_t serial = _nextSerial++;
    _nodes.emplace(serial, Tracked{node, role, _seq});
    _serials[node] = serial;
    return serial;
}

uint64_t World::serialOf(const Node* node) const {
    auto it = _serials.find(node);
    return it == _serials.end() ? 0 : it->second;
}

Node* World::nodeOf(uint64_t serial) const {
    auto it = _nodes.find(serial);
    return it == _nodes.end() ? nullptr : it->second.node;
}

uint64_t World::movedAt(uint64_t serial) const {
    auto it = _nodes.find(serial);
    return it == _nodes.end() ? UINT64_MAX : it->second.moved;
}

// The node changes place: its listeners (and its subtree's) may miss what is under way.
void World::markMoved(Node* node) {
    const uint64_t serial = serialOf(node);
    if (auto it = _nodes.find(serial); it != _nodes.end()) it->second.moved = ++_seq;
    disturbNode(serial, true);
}

void World::forget(const Node* node) {
    const uint64_t serial = serialOf(node);
    if (!serial) return;
    for (auto& [id, probe] : _probes) {
        if (probe.node == serial && !probe.removed) {
            probe.removed = true;
            disturb(probe);
        }
    }
    _nodes.erase(serial);
    _serials.erase(node);
}

bool World::isAncestor(const Node* ancestor, const Node* node) const {
    int steps = 0;
    for (const Node* n = node ? node->getParent() : nullptr; n && steps < kParentBound; n = n->getParent(), ++steps) {
        if (n == ancestor) return true;
    }
    return false;
}

bool World::onstage(const Node* node) const { return node == _scene || isAncestor(_scene, node); }

// In the running scene or under a root the run holds: a node only its actions keep alive is left alone,
// as a game would leave it (and a call on it could free it under the caller).
bool World::owned(const Node* node) const {
    const Node* root = node;
    for (int steps = 0; root && root->getParent() && steps < kParentBound; ++steps) root = root->getParent();
    return root == _scene || std::find(_offstage.begin(), _offstage.end(), root) != _offstage.end();
}

Node* World::ownedNode(uint64_t serial) const {
    Node* node = nodeOf(serial);
    return node && owned(node) ? node : nullptr;
}

template <class Accept>
uint64_t World::pickNode(Accept accept) {
    std::vector<uint64_t> candidates;
    for (const auto& [serial, tracked] : _nodes) {
        if (accept(tracked) && owned(tracked.node)) candidates.push_back(serial);
    }
    return candidates.empty() ? 0 : candidates[pick(candidates.size())];
}

uint64_t World::pickProp(bool withParent) {
    return pickNode([withParent](const Tracked& t) {
        return t.role == Role::Prop && (!withParent || t.node->getParent());
    });
}

// A node new props may go under: the stage or a prop, on the stage or off it.
uint64_t World::pickParent() {
    return pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Stage; });
}

size_t World::count(Role role) const {
    size_t n = 0;
    for (const auto& [serial, tracked] : _nodes) n += tracked.role == role ? 1 : 0;
    return n;
}

Prop* World::addProp(Node* parent, const std::string& name, int z) {
    Prop* prop = Prop::create(this, name);
    track(prop, Role::Prop);
    decorate(prop);
    Hold hold{parent, prop};
    parent->addChild(prop, z);
    return prop;
}

// Callbacks of every node kind, a listener, an update, a timer and an action, each at random.
void World::decorate(Prop* prop) {
    const uint64_t serial = serialOf(prop);
    for (Slot slot : {Slot::Enter, Slot::Exit, Slot::EnterDone, Slot::ExitStart}) {
        if (chance(45)) setNodeCallback(prop, slot, false);
    }
    if (chance(40) && liveProbes() < kMaxListeners) addListener(randomKind(), serial);
    if (chance(25)) prop->scheduleUpdate();
    if (chance(25)) {
        prop->schedule(chance(50) ? static_cast<ScheduleSelector>(&Prop::tickA)
                                  : static_cast<ScheduleSelector>(&Prop::tickB),
                       chance(50) ? 0.0f : 0.05f);
    }
    if (chance(25)) {
        Site site;
        site.what = "decorating";
        runActionOn(prop, site);
    }
}

Node* World::makeLabel() {
    Node* label = Node::create();
    label->setContentSize(Size(16, 16));
    return label;
}

Button* World::addButton() {
    Button* button = Button::create(this, makeLabel());
    const uint64_t serial = track(button, Role::Button);
    setCallback(Slot::Activate, serial, false);
    button->setPosition(Vec2(-60.0f + 30.0f * static_cast<float>(pick(5)), -40.0f + 40.0f * static_cast<float>(pick(3))));
    Hold hold{_menu, button};
    _menu->addChild(button, static_cast<int>(pick(3)));
    return button;
}

// A parent chain longer than every node there is means a cycle; so does a child its parent does not hold.
void World::checkTree(bool settled) {
    for (const auto& [serial, tracked] : _nodes) {
        const Node* node = tracked.node;
        int steps = 0;
        for (const Node* n = node; n; n = n->getParent()) {
            if (++steps > kParentBound) {
                fail("node #" + std::to_string(serial) + " \"" + node->getName() + "\" is in a cycle of parents");
                return;
            }
        }
        if (!settled) continue;
        const Node* parent = node->getParent();
        if (parent && parent->getChildren().getIndex(const_cast<Node*>(node)) < 0) {
            fail("node #" + std::to_string(serial) + " names a parent that does not hold it");
            return;
        }
        for (Node* child : node->getChildren()) {
            if (child->getParent() != node) {
                fail("node #" + std::to_string(serial) + " holds a child whose parent is another node");
                return;
            }
        }
    }
}

// ---- callbacks ----

std::shared_ptr<Hook> World::newHook(Slot slot, uint64_t owner) {
    auto hook = std::make_shared<Hook>(Hook{_nextHook++, slot, owner});
    _hooks.push_back(hook);
    return hook;
}

std::shared_ptr<Hook> World::install(Slot slot, uint64_t owner) {
    auto hook = newHook(slot, owner);
    _installed[{static_cast<int>(slot), owner}] = hook;
    return hook;
}

// The callback the engine holds. It captures a token, a string and the hook (and maybe a handle) and
// reads them again once the run's changes are made: a callback destroyed while it runs shows there.
template <class Sig>
struct Wrapper;
template <class R, class... A>
struct Wrapper<R(A...)> {
    static std::function<R(A...)> make(World* world, std::shared_ptr<Hook> hook, std::shared_ptr<void> handle) {
        const uint64_t token = hook->id * 0x9E3779B97F4A7C15ull;
        std::string label = "callback " + std::to_string(hook->id) + ", " + slotName(hook->slot) + " of " +
                            std::to_string(hook->owner);
        // The token comes first: the allocator overwrites the start of a freed block.
        return [token, world, hook, handle, label](A... args) -> R {
            // Copies first: only the token, the label and the hook are read from the capture afterwards.
            World* const self = world;
            const uint64_t expected = token;
            const std::shared_ptr<Hook> keep = hook;
            CallArgs collected;
            (take(collected, args), ...);
            if constexpr (std::is_same_v<R, bool>) {
                const bool result = self->call<bool>(keep, collected);
                self->checkCaptures(expected, token, label, hook.get());
                return result;
            } else {
                self->call<void>(keep, collected);
                self->checkCaptures(expected, token, label, hook.get());
            }
        };
    }
};

template <class Sig>
std::function<Sig> World::wrap(const std::shared_ptr<Hook>& hook, std::shared_ptr<void> handle) {
    return Wrapper<Sig>::make(this, hook, std::move(handle));
}

void World::checkCaptures(uint64_t expected, uint64_t token, const std::string& label, const Hook* hook) {
    if (_failed) return;
    if (token != expected) {
        fail("a running callback's captured state changed under it: it was destroyed while it ran");
        return;
    }
    const std::string again = "callback " + std::to_string(hook->id) + ", " + slotName(hook->slot) + " of " +
                              std::to_string(hook->owner);
    if (label != again) fail("a running callback's captured string changed under it (" + again + ")");
}

void World::retire(Slot slot, uint64_t owner) {
    auto it = _installed.find({static_cast<int>(slot), owner});
    if (it == _installed.end()) return;
    if (auto hook = it->second.lock()) hook->retired = true;
    _installed.erase(it);
}

bool World::setCallback(Slot slot, uint64_t owner, bool clear) {
    if (slot == Slot::Activate) {
        auto* button = dynamic_cast<Button*>(nodeOf(owner));
        if (!button) return false;
        retire(slot, owner);
        button->setCallback(clear ? nullptr : wrap<void(Ref*)>(install(slot, owner)));
        return true;
    }
    if (isNodeSlot(slot)) {
        Node* node = nodeOf(owner);
        if (!node) return false;
        setNodeCallback(node, slot, clear);
        return true;
    }
    Probe* probe = liveProbe(owner);
    if (!probe || !isListenerSlot(slot)) return false;
    setListenerCallback(*probe, slot, clear);
    return true;
}

void World::setNodeCallback(Node* node, Slot slot, bool clear) {
    const uint64_t owner = serialOf(node);
    retire(slot, owner);
    std::function<void()> callback;
    if (!clear) callback = wrap<void()>(install(slot, owner));
    switch (slot) {
        case Slot::Enter: node->setOnEnterCallback(callback); break;
        case Slot::Exit: node->setOnExitCallback(callback); break;
        case Slot::EnterDone: node->setOnEnterTransitionDidFinishCallback(callback); break;
        default: node->setOnExitTransitionDidStartCallback(callback); break;
    }
}

void World::setListenerCallback(Probe& probe, Slot slot, bool clear) {
    retire(slot, probe.id);
    disturb(probe);
    EventListener* listener = probe.listener;
    auto hook = [&] { return install(slot, probe.id); };
    auto handle = [&] { return chance(15) ? unscheduler() : nullptr; };
    // Each kind's members are reached only through a listener of that kind.
    auto oneByOne = [&] { return static_cast<EventListenerTouchOneByOne*>(listener); };
    auto allAtOnce = [&] { return static_cast<EventListenerTouchAllAtOnce*>(listener); };
    auto keyboard = [&] { return static_cast<EventListenerKeyboard*>(listener); };
    auto touch = [&] { return clear ? nullptr : wrap<void(Touch*, Event*)>(hook()); };
    auto touches = [&] { return clear ? nullptr : wrap<void(const std::vector<Touch*>&, Event*)>(hook()); };
    auto key = [&] { return clear ? nullptr : wrap<void(EventKeyboard::KeyCode, Event*)>(hook()); };
    switch (slot) {
        case Slot::KeyPressed: keyboard()->onKeyPressed = key(); break;
        case Slot::KeyReleased: keyboard()->onKeyReleased = key(); break;
        case Slot::TouchBegan: oneByOne()->onTouchBegan = clear ? nullptr : wrap<bool(Touch*, Event*)>(hook()); break;
        case Slot::TouchMoved: oneByOne()->onTouchMoved = touch(); break;
        case Slot::TouchEnded: oneByOne()->onTouchEnded = touch(); break;
        case Slot::TouchCancelled: oneByOne()->onTouchCancelled = touch(); break;
        case Slot::TouchesBegan: allAtOnce()->onTouchesBegan = touches(); break;
        case Slot::TouchesMoved: allAtOnce()->onTouchesMoved = touches(); break;
        case Slot::TouchesEnded: allAtOnce()->onTouchesEnded = touches(); break;
        case Slot::TouchesCancelled: allAtOnce()->onTouchesCancelled = touches(); break;
        case Slot::Acceleration:
            static_cast<EventListenerAcceleration*>(listener)->onAccelerationEvent =
                clear ? nullptr : wrap<void(Acceleration*, Event*)>(hook(), handle());
            break;
        default:
            static_cast<EventListenerCustom*>(listener)->onCustomEvent =
                clear ? nullptr : wrap<void(EventCustom*)>(hook(), handle());
            break;
    }
}

// A handle that unschedules other per-frame entries (one, or every key's), or a ticker's timers, when it
// is destroyed.
std::shared_ptr<void> World::unscheduler() {
    if (_avoid.count("handles")) return nullptr;
    std::vector<void*> targets;
    bool everything = chance(30);
    if (!_tickers.empty() && chance(30)) {
        targets.push_back(_tickers[pick(_tickers.size())]);
        everything = true;
    } else if (chance(50)) {
        for (int& key : _keys) targets.push_back(&key);
    } else {
        targets.push_back(&_keys[pick(kKeys)]);
    }
    return std::shared_ptr<Unscheduler>(new Unscheduler{_scheduler, std::move(targets), everything});
}

template <class R>
R World::call(const std::shared_ptr<Hook>& hook, const CallArgs& args) {
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    if (_quiet) return R();
    count(slotName(hook->slot));
    if (hook->retired) {
        fail(std::string("a replaced ") + slotName(hook->slot) + " callback of " + std::to_string(hook->owner) +
             " was called again");
        return R();
    }
    if (isListenerSlot(hook->slot)) heard(hook->owner, args);
    if (_failed) return R();
    Site site;
    site.what = slotName(hook->slot);
    site.hook = hook.get();
    site.event = args.event;
    if (isNodeSlot(hook->slot) || hook->slot == Slot::Activate || hook->slot == Slot::Call) site.node = hook->owner;
    if (isListenerSlot(hook->slot)) {
        if (Probe* probe = liveProbe(hook->owner)) site.node = probe->node;
    }
    if (hook->slot == Slot::PerFrame) site.frameKey = &_keys[hook->owner];
    ++_depth;
    storm(site, chance(isListenerSlot(hook->slot) ? 70 : 55) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
    if constexpr (std::is_same_v<R, bool>) return chance(50);
}

void World::onUpdate(Prop* prop) {
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    if (_quiet) return;
    count("update");
    Site site;
    site.what = "update";
    site.node = serialOf(prop);
    site.frameKey = prop;
    ++_depth;
    storm(site, chance(30) ? 1 : 0);
    --_depth;
}

void World::onTimer(Ref* target, ScheduleSelector selector) {
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    if (_quiet) return;
    count("timer");
    Site site;
    site.what = "timer";
    site.timerTarget = target;
    site.selector = selector;
    if (auto* prop = dynamic_cast<Prop*>(target)) site.node = serialOf(prop);
    ++_depth;
    storm(site, chance(50) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
}

void World::storm(Site& site, int count) {
    if (_quiet || _depth > kMaxDepth) return;
    for (int i = 0; i < count && _budget > 0 && !_failed; ++i) {
        --_budget;
        runMove(site);
    }
}

void World::runMove(Site& site) {
    const auto& table = moves();
    std::array<int, 64> weights{};
    int total = 0;
    for (size_t i = 0; i < table.size() && i < weights.size(); ++i) {
        const Move& move = table[i];
        int weight = _avoid.count(move.name) ? 0 : move.weight;
        if (site.event && move.eventBias) weight *= 4;
        if (site.walk && move.walkBias) weight *= 4;
        if (site.hook && move.selfBias) weight *= 3;
        if (!_inFrame && move.run == &World::unscheduleAllMove) weight *= 4;
        weights[i] = weight;
        total += weight;
    }
    for (int attempt = 0; attempt < 4 && total > 0; ++attempt) {
        int roll = static_cast<int>(pick(static_cast<uint64_t>(total)));
        size_t i = 0;
        while (roll >= weights[i]) roll -= weights[i++];
        if ((this->*table[i].run)(site)) {
            ++_counts[table[i].name];
            // Inside a callback the engine may be half way through a change: only cycles count there.
            checkTree(_depth == 0);
            return;
        }
    }
}

// ---- listeners and dispatches ----

Probe* World::liveProbe(uint64_t id) {
    auto it = _probes.find(id);
    return it == _probes.end() || it->second.removed ? nullptr : &it->second;
}

// Mostly the kinds whose dispatch walks the listeners in place.
Kind World::randomKind() {
    const int roll = static_cast<int>(pick(100));
    if (roll < 35) return Kind::Custom;
    if (roll < 55) return Kind::Keyboard;
    if (roll < 70) return Kind::Acceleration;
    return roll < 85 ? Kind::OneByOne : Kind::AllAtOnce;
}

size_t World::liveProbes() const {
    size_t n = 0;
    for (const auto& [id, probe] : _probes) n += probe.removed ? 0 : 1;
    return n;
}

EventListener* World::makeListener(Probe& probe) {
    switch (probe.kind) {
        case Kind::Custom:
            probe.name = kEvents[pick(2)];
            return EventListenerCustom::create(
                probe.name, wrap<void(EventCustom*)>(install(Slot::Custom, probe.id), chance(15) ? unscheduler() : nullptr));
        case Kind::Keyboard: {
            auto* listener = EventListenerKeyboard::create();
            listener->onKeyPressed = wrap<void(EventKeyboard::KeyCode, Event*)>(install(Slot::KeyPressed, probe.id));
            listener->onKeyReleased = wrap<void(EventKeyboard::KeyCode, Event*)>(install(Slot::KeyReleased, probe.id));
            return listener;
        }
        case Kind::Acceleration:
            return EventListenerAcceleration::create(
                wrap<void(Acceleration*, Event*)>(install(Slot::Acceleration, probe.id)));
        case Kind::OneByOne: {
            auto* listener = EventListenerTouchOneByOne::create();
            listener->setSwallowTouches(chance(40));
            listener->onTouchBegan = wrap<bool(Touch*, Event*)>(install(Slot::TouchBegan, probe.id));
            listener->onTouchMoved = wrap<void(Touch*, Event*)>(install(Slot::TouchMoved, probe.id));
            listener->onTouchEnded = wrap<void(Touch*, Event*)>(install(Slot::TouchEnded, probe.id));
            listener->onTouchCancelled = wrap<void(Touch*, Event*)>(install(Slot::TouchCancelled, probe.id));
            return listener;
        }
        default: {
            using Touches = void(const std::vector<Touch*>&, Event*);
            auto* listener = EventListenerTouchAllAtOnce::create();
            listener->onTouchesBegan = wrap<Touches>(install(Slot::TouchesBegan, probe.id));
            listener->onTouchesMoved = wrap<Touches>(install(Slot::TouchesMoved, probe.id));
            listener->onTouchesEnded = wrap<Touches>(install(Slot::TouchesEnded, probe.id));
            listener->onTouchesCancelled = wrap<Touches>(install(Slot::TouchesCancelled, probe.id));
            return listener;
        }
    }
}

// A scene-graph listener of the node, or (node 0) one with a fixed priority.
void World::addListener(Kind kind, uint64_t node) {
    Probe& probe = _probes[_nextProbe];
    probe.id = _nextProbe++;
    probe.kind = kind;
    probe.node = node;
    probe.addedDuring = activeDispatches();
    probe.listener = makeListener(probe);
    if (Node* target = nodeOf(node)) {
        _dispatcher->addEventListenerWithSceneGraphPriority(probe.listener, target);
    } else {
        probe.node = 0;
        _dispatcher->addEventListenerWithFixedPriority(probe.listener, kFixedPriorities[pick(4)]);
    }
}

void World::disturb(Probe& probe) { probe.disturbed = ++_seq; }

// The listeners of the node (and, with subtree, of the nodes under it).
void World::disturbNode(uint64_t serial, bool subtree) {
    const Node* node = nodeOf(serial);
    for (auto& [id, probe] : _probes) {
        if (probe.removed || !probe.node) continue;
        const Node* own = nodeOf(probe.node);
        if (probe.node == serial || (subtree && node && own && isAncestor(node, own))) disturb(probe);
    }
}

std::vector<uint64_t> World::activeDispatches() const {
    std::vector<uint64_t> ids;
    for (const Dispatch* d : _dispatches) ids.push_back(d->id);
    return ids;
}

// Added while a dispatch still under way ran: it waits for the outermost one to end.
bool World::pending(const Probe& probe) const {
    for (uint64_t id : probe.addedDuring) {
        for (const Dispatch* d : _dispatches) {
            if (d->id == id) return true;
        }
    }
    return false;
}

// Whether the listener must hear the event if nothing changes while it is delivered.
bool World::hears(const Probe& probe, const Event* event) const {
    const EventListener* l = probe.listener;
    if (probe.removed || !l->isRegistered() || !l->isEnabled() || l->isPaused() || pending(probe)) return false;
    switch (event->getType()) {
        case Event::Type::CUSTOM:
            return probe.kind == Kind::Custom &&
                   probe.name == static_cast<const EventCustom*>(event)->getEventName() &&
                   static_cast<const EventListenerCustom*>(l)->onCustomEvent;
        case Event::Type::KEYBOARD: {
            if (probe.kind != Kind::Keyboard) return false;
            auto* keyboard = static_cast<const EventListenerKeyboard*>(l);
            return static_cast<const EventKeyboard*>(event)->isPressed() ? static_cast<bool>(keyboard->onKeyPressed)
                                                                        : static_cast<bool>(keyboard->onKeyReleased);
        }
        case Event::Type::ACCELERATION:
            return probe.kind == Kind::Acceleration &&
                   static_cast<const EventListenerAcceleration*>(l)->onAccelerationEvent;
        default:
            return false;
    }
}

void World::dispatch(Event* event) {
    if (_dispatches.size() >= kMaxDispatchDepth) return;
    Dispatch record;
    record.id = _nextDispatch++;
    record.event = event;
    record.touch = event->getType() == Event::Type::TOUCH;
    record.startSeq = ++_seq;
    if (!record.touch) {
        for (const auto& [id, probe] : _probes) {
            if (hears(probe, event)) record.expected.push_back(id);
        }
    }
    _dispatches.push_back(&record);
    _dispatcher->dispatchEvent(event);
    _dispatches.pop_back();
    count("dispatch");
    finishDispatch(record);
}

// One phase of the given touches (ids 1, 2, ...) through the view, as the platform hands them over.
void World::touches(EventTouch::EventCode code, const std::vector<Vec2>& points) {
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (size_t i = 0; i < points.size(); ++i) {
        ids.push_back(static_cast<intptr_t>(i + 1));
        xs.push_back(points[i].x);
        ys.push_back(kHeight - points[i].y);
    }
    Dispatch record;
    record.id = _nextDispatch++;
    record.touch = true;
    record.startSeq = ++_seq;
    _dispatches.push_back(&record);
    const int n = static_cast<int>(points.size());
    switch (code) {
        case EventTouch::EventCode::BEGAN: _view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data()); break;
        case EventTouch::EventCode::MOVED: _view->handleTouchesMove(n, ids.data(), xs.data(), ys.data()); break;
        case EventTouch::EventCode::ENDED: _view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data()); break;
        default: _view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data()); break;
    }
    _dispatches.pop_back();
    count("touch dispatch");
}

Dispatch* World::recordOf(Event* event) {
    for (auto it = _dispatches.rbegin(); it != _dispatches.rend(); ++it) {
        if ((*it)->event == event) return *it;
    }
    if (event && event->getType() == Event::Type::TOUCH) {
        for (auto it = _dispatches.rbegin(); it != _dispatches.rend(); ++it) {
            if ((*it)->touch && !(*it)->event) {
                (*it)->event = event;
                return *it;
            }
        }
    }
    return nullptr;
}

void World::heard(uint64_t probeId, const CallArgs& args) {
    const std::string who = "listener " + std::to_string(probeId);
    auto it = _probes.find(probeId);
    if (it == _probes.end() || it->second.removed) {
        fail(who + " heard an event after its removal");
        return;
    }
    Probe& probe = it->second;
    Dispatch* record = recordOf(args.event);
    if (!record) {
        fail(who + " heard an event that no dispatch under way carries");
        return;
    }
    for (uint64_t id : probe.addedDuring) {
        if (id == record->id) {
            fail(who + " (" + kKindNames[static_cast<int>(probe.kind)] + ") heard the dispatch it was added in");
            return;
        }
    }
    if (args.event->getCurrentTarget() != nodeOf(probe.node)) {
        fail(who + " heard an event whose current target is not its node");
        return;
    }
    if (++record->heard[{probeId, args.touch}] > 1) {
        fail(who + " (" + kKindNames[static_cast<int>(probe.kind)] + ", node " + std::to_string(probe.node) +
             ") heard one dispatch twice");
        return;
    }
    if (++record->hearings > kMaxHearingsPerDispatch) {
        fail("a dispatch does not end: more than 400 listeners heard it");
        args.event->stopPropagation();
    }
}

void World::finishDispatch(const Dispatch& record) {
    if (_failed || record.touch || record.event->isStopped()) return;
    for (uint64_t id : record.expected) {
        auto it = _probes.find(id);
        if (it == _probes.end() || it->second.disturbed > record.startSeq) continue;
        if (record.heard.count({id, nullptr})) continue;
        const Probe& probe = it->second;
        fail("listener " + std::to_string(id) + " (" + kKindNames[static_cast<int>(probe.kind)] + ", node " +
             std::to_string(probe.node) + ") was skipped by a dispatch it should have heard");
        return;
    }
}

// ---- walks by name ----

void World::enumerate(Node* origin, const std::string& name, bool recursive, bool splitting) {
    if (_walkDepth >= kMaxWalkDepth) return;
    Walk walk;
    walk.startSeq = ++_seq;
    walk.name = name;
    walk.splitting = splitting;
    std::vector<uint64_t> path;
    collectMatches(origin, name, recursive, path, walk);
    // A caller keeps what it calls alive; the walk's children are the engine's business.
    origin->retain();
    ++_walkDepth;
    origin->enumerateChildren(recursive ? "//" + name : name, [this, &walk](Node* node) { return offer(walk, node); });
    --_walkDepth;
    origin->release();
    count("walk");
    finishWalk(walk);
}

void World::collectMatches(const Node* node, const std::string& name, bool recursive, std::vector<uint64_t>& path,
                           Walk& walk) {
    if (path.size() > kMaxProps + 8) return;
    for (const Node* child : node->getChildren()) {
        const uint64_t serial = serialOf(child);
        if (child->getName() == name && serial) walk.matches[serial] = path;
        if (recursive) {
            path.push_back(serial);
            collectMatches(child, name, recursive, path, walk);
            path.pop_back();
        }
    }
}

bool World::offer(Walk& walk, Node* node) {
    if (_failed) return true;
    if (++walk.offers > kMaxOffersPerWalk) {
        fail("enumerateChildren(\"" + walk.name + "\") does not end: it offered more than 400 children");
        return true;
    }
    const uint64_t serial = serialOf(node);
    if (!serial) {
        fail("enumerateChildren(\"" + walk.name + "\") offered a node that is gone or was never in the tree");
        return true;
    }
    const std::string what = "enumerateChildren(\"" + walk.name + "\") offered #" + std::to_string(serial);
    if (node->getName() != walk.name) {
        fail(what + ", whose name does not match");
        return true;
    }
    // A child moved during the walk (or under an ancestor that moved) may be met again where it went.
    if (!walk.offered.insert(serial).second && stayed(walk, serial)) {
        fail(what + " twice, though it stayed where it was");
        return true;
    }
    if (auto it = walk.born.find(serial); it != walk.born.end() && !movedSince(node, it->second)) {
        fail(what + ", a sibling added during the walk: such a walk never ends");
        return true;
    }
    Site site;
    site.what = "walk";
    site.walk = &walk;
    site.offered = serial;
    site.node = serial;
    if (walk.splitting && ownedNode(serialOf(node->getParent()))) {
        const uint64_t before = _seq;
        Prop* twin = addProp(node->getParent(), walk.name, node->getLocalZOrder());
        // Only beside a child still where the walk found it is the twin in the list being walked.
        if (stayed(walk, serial)) walk.born[serialOf(twin)] = before;
        note(site, "split #%llu: a twin #%llu beside it", static_cast<unsigned long long>(serial),
             static_cast<unsigned long long>(serialOf(twin)));
    }
    ++_depth;
    storm(site, chance(60) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
    if (chance(3)) walk.stopped = true;
    return walk.stopped || _failed;
}

// Whether the node or one of its ancestors changed place after the step.
bool World::movedSince(const Node* node, uint64_t seq) const {
    int steps = 0;
    for (const Node* n = node; n && steps < kParentBound; n = n->getParent(), ++steps) {
        if (movedAt(serialOf(n)) > seq) return true;
    }
    return false;
}

// A match that neither moved nor had an ancestor move since the walk began.
bool World::stayed(const Walk& walk, uint64_t serial) const {
    auto it = walk.matches.find(serial);
    if (it == walk.matches.end() || movedAt(serial) > walk.startSeq) return false;
    for (uint64_t ancestor : it->second) {
        if (movedAt(ancestor) > walk.startSeq) return false;
    }
    return true;
}

// Every match that stayed where it was was offered.
void World::finishWalk(const Walk& walk) {
    if (_failed || walk.stopped) return;
    for (const auto& [serial, path] : walk.matches) {
        if (walk.offered.count(serial) || !stayed(walk, serial)) continue;
        fail("enumerateChildren(\"" + walk.name + "\") skipped #" + std::to_string(serial) +
             ", which stayed where it was");
        return;
    }
}

// ---- the run ----

void World::build() {
    _scene = Scene::create();
    track(_scene, Role::Fixture);
    _stage = Prop::create(this, "stage");
    track(_stage, Role::Stage);
    _scene->addChild(_stage);
    _menu = Menu::create();
    track(_menu, Role::Fixture);
    _scene->addChild(_menu, 1);
    for (int i = 0; i < 10; ++i) {
        Node* parent = i < 4 ? _stage : nodeOf(pickParent());
        addProp(parent, kNames[pick(3)], static_cast<int>(pick(5)) - 2);
    }
    for (int i = 0; i < 2; ++i) {
        Prop* root = Prop::create(this, kNames[pick(3)]);
        track(root, Role::Prop);
        decorate(root);
        root->retain();
        _offstage.push_back(root);
        Node* mid = addProp(root, kNames[pick(3)], 0);
        addProp(mid, kNames[pick(3)], 0);
    }
    for (int i = 0; i < 4; ++i) addButton();
    for (int i = 0; i < 2; ++i) _tickers.push_back(new Ticker(this, _scheduler));
    for (int i = 0; i < 5; ++i) addListener(static_cast<Kind>(i), 0);
    Site site;
    site.what = "building";
    for (int i = 0; i < 3; ++i) schedulePerFrameMove(site);
    for (int i = 0; i < 2; ++i) scheduleTimerMove(site);
    _director->runWithScene(_scene);
    _frameFn();
}

void World::step() {
    ++_frame;
    _budget = kMovesPerFrame;
    _calls = 0;
    input();
    if (!_failed) {
        _inFrame = true;
        _frameFn();
        _inFrame = false;
    }
    if (!_failed) checkTree(true);
    // Removed listeners are forgotten between frames; one that is called after that fails the run.
    for (auto it = _probes.begin(); it != _probes.end();) it = it->second.removed ? _probes.erase(it) : std::next(it);
    if (_frame % 64 == 0) {
        for (auto it = _installed.begin(); it != _installed.end();) it = it->second.expired() ? _installed.erase(it) : std::next(it);
        _hooks.erase(std::remove_if(_hooks.begin(), _hooks.end(), [](const auto& hook) { return hook.expired(); }),
                     _hooks.end());
    }
}

void World::input() {
    Site site;
    replenish(site);
    if (chance(15)) tapButton();
    if (chance(12)) touchAnywhere();
    if (chance(35)) dispatchCustom(site, kEvents[pick(2)]);
    if (chance(15)) dispatchKey(site);
    if (chance(15)) dispatchAcceleration(site);
    if (chance(5)) activateMove(site);
    if (chance(15)) storm(site, 1 + static_cast<int>(pick(3)));
}

// New props and listeners come as the old go, as a game spawns enemies, so the scene stays busy.
void World::replenish(const Site& site) {
    for (int i = 0; i < 3 && count(Role::Prop) < kPopulation; ++i) {
        Node* parent = nodeOf(pickNode([this](const Tracked& t) {
            return (t.role == Role::Prop || t.role == Role::Stage) && onstage(t.node);
        }));
        if (!parent) break;
        const char* name = kNames[pick(3)];
        note(site, "spawns a \"%s\" under #%llu", name, static_cast<unsigned long long>(serialOf(parent)));
        addProp(parent, name, static_cast<int>(pick(5)) - 2);
    }
    for (int i = 0; i < 2 && liveProbes() < kPopulation; ++i) {
        const uint64_t node = chance(80) ? pickNode([this](const Tracked& t) {
            return (t.role == Role::Prop || t.role == Role::Stage) && onstage(t.node);
        }) : 0;
        addListener(randomKind(), node);
    }
}

// A tap on a button, as a finger does it: down, maybe a little move, and up (or cancelled).
void World::tapButton() {
    const uint64_t serial = pickNode([](const Tracked& t) { return t.role == Role::Button; });
    auto* button = dynamic_cast<Button*>(nodeOf(serial));
    if (!button || !button->getParent()) return;
    const Size& size = button->getContentSize();
    const Vec2 point = applyAffineTransformToPoint(Vec2(size.width / 2, size.height / 2),
                                                   button->getNodeToWorldAffineTransform());
    Site site;
    note(site, "tap on button #%llu at (%.0f, %.0f)", static_cast<unsigned long long>(serial), point.x, point.y);
    touches(EventTouch::EventCode::BEGAN, {point});
    if (chance(30)) touches(EventTouch::EventCode::MOVED, {point + Vec2(1, 1)});
    touches(chance(85) ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED, {point + Vec2(1, 1)});
}

void World::touchAnywhere() {
    std::vector<Vec2> points;
    const int fingers = chance(30) ? 2 : 1;
    for (int i = 0; i < fingers; ++i) {
        points.emplace_back(static_cast<float>(pick(static_cast<uint64_t>(kWidth))),
                            static_cast<float>(pick(static_cast<uint64_t>(kHeight))));
    }
    Site site;
    note(site, "%d finger(s) down at (%.0f, %.0f)", fingers, points[0].x, points[0].y);
    touches(EventTouch::EventCode::BEGAN, points);
    for (Vec2& p : points) p += Vec2(3, -2);
    touches(EventTouch::EventCode::MOVED, points);
    touches(chance(80) ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED, points);
}

void World::dispatchCustom(const Site& site, const char* name) {
    EventCustom event(name);
    note(site, "dispatch \"%s\"", name);
    dispatch(&event);
}

void World::dispatchKey(const Site& site) {
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(pick(12)), chance(50));
    note(site, "dispatch a key %s", event.isPressed() ? "press" : "release");
    dispatch(&event);
}

void World::dispatchAcceleration(const Site& site) {
    EventAcceleration event(Acceleration(0.1 * static_cast<double>(pick(10)), -0.5, 0.9, _frame * kFrameSeconds));
    note(site, "dispatch an acceleration sample");
    dispatch(&event);
}

void World::finale() {
    if (_failed || _avoid.count("handles")) return;
    Site site;
    site.what = "the end";
    for (int& key : _keys) _scheduler->unscheduleUpdate(&key);
    std::vector<void*> keys;
    for (int& key : _keys) keys.push_back(&key);
    for (int key = 0; key < kKeys; ++key) {
        std::shared_ptr<void> handle(new Unscheduler{_scheduler, keys, false});
        _scheduler->schedulePerFrame(wrap<void(float)>(newHook(Slot::PerFrame, static_cast<uint64_t>(key)), handle),
                                     &_keys[key], 0, false);
    }
    note(site, "every key has a per-frame callback whose handle unschedules every key");
}

// Gives up every reference of the run's own; the director's end frees the rest.
void World::shutdown() {
    _quiet = true;
    for (Node* root : _offstage) {
        root->cleanup();
        root->release();
    }
    _offstage.clear();
    for (Ticker* ticker : _tickers) ticker->release();
    _tickers.clear();
    // The scene and the menu go with the director without a word.
    _serials.erase(_scene);
    _serials.erase(_menu);
    for (auto it = _nodes.begin(); it != _nodes.end();) {
        it = it->second.role == Role::Fixture ? _nodes.erase(it) : std::next(it);
    }
}

// ---- moves ----

const std::vector<World::Move>& World::moves() {
    static const std::vector<Move> table = {
        {"replace-self", 6, false, false, true, &World::replaceSelf},
        {"clear-self", 3, false, false, true, &World::clearSelf},
        {"replace-other", 3, false, false, false, &World::replaceOther},
        {"add-prop", 5, false, false, false, &World::addPropMove},
        {"remove-node", 4, false, true, false, &World::removeNodeMove},
        {"remove-self", 3, false, false, true, &World::removeSelfMove},
        {"remove-offered", 4, false, true, false, &World::removeOfferedMove},
        {"remove-by-name", 2, false, true, false, &World::removeByNameMove},
        {"remove-all", 1, false, false, false, &World::removeAllMove},
        {"reparent", 3, false, true, false, &World::reparentMove},
        {"detach", 2, false, false, false, &World::detachMove},
        {"attach", 2, false, false, false, &World::attachMove},
        {"add-ancestor", 2, false, false, false, &World::addAncestorMove},
        {"reorder", 4, true, true, false, &World::reorderMove},
        {"global-z", 2, true, false, false, &World::globalZMove},
        {"enumerate", 4, false, false, false, &World::enumerateMove},
        {"add-listener", 4, true, false, false, &World::addListenerMove},
        {"remove-listener", 2, true, false, false, &World::removeListenerMove},
        {"remove-own-listener", 2, true, false, true, &World::removeOwnListenerMove},
        {"remove-node-listeners", 1, false, false, false, &World::removeNodeListenersMove},
        {"toggle-listener", 1, false, false, false, &World::toggleListenerMove},
        {"pause", 1, false, false, false, &World::pauseMove},
        {"dispatch-again", 4, true, false, false, &World::dispatchAgainMove},
        {"pass-on", 2, true, false, true, &World::passOnMove},
        {"dispatch-other", 3, false, true, false, &World::dispatchOtherMove},
        {"stop-propagation", 1, false, false, false, &World::stopMove},
        {"schedule-per-frame", 3, false, false, false, &World::schedulePerFrameMove},
        {"unschedule-per-frame", 2, false, false, false, &World::unschedulePerFrameMove},
        {"unschedule-self", 3, false, false, true, &World::unscheduleSelfMove},
        {"node-update", 2, false, false, false, &World::nodeUpdateMove},
        {"schedule-timer", 3, false, false, false, &World::scheduleTimerMove},
        {"unschedule-timer", 2, false, false, false, &World::unscheduleTimerMove},
        {"ticker", 1, false, false, false, &World::tickerMove},
        {"unschedule-all", 1, false, false, false, &World::unscheduleAllMove},
        {"run-action", 3, false, false, false, &World::runActionMove},
        {"stop-actions", 1, false, false, false, &World::stopActionsMove},
        {"activate", 2, false, false, false, &World::activateMove},
        {"button", 2, false, false, false, &World::buttonMove},
    };
    return table;
}

bool World::replaceSelf(Site& site) {
    if (!site.hook || site.hook->slot == Slot::PerFrame || site.hook->slot == Slot::Call) return false;
    const Slot slot = site.hook->slot;
    const uint64_t owner = site.hook->owner;
    if (!setCallback(slot, owner, false)) return false;
    note(site, "replaced its own %s callback of %llu", slotName(slot), static_cast<unsigned long long>(owner));
    return true;
}

bool World::clearSelf(Site& site) {
    if (!site.hook || site.hook->slot == Slot::PerFrame || site.hook->slot == Slot::Call) return false;
    const Slot slot = site.hook->slot;
    const uint64_t owner = site.hook->owner;
    if (!setCallback(slot, owner, true)) return false;
    note(site, "cleared its own %s callback of %llu", slotName(slot), static_cast<unsigned long long>(owner));
    return true;
}

bool World::replaceOther(Site& site) {
    if (_installed.empty()) return false;
    auto it = std::next(_installed.begin(), static_cast<long>(pick(_installed.size())));
    const Slot slot = static_cast<Slot>(it->first.first);
    const uint64_t owner = it->first.second;
    const bool clear = chance(30);
    if (!setCallback(slot, owner, clear)) return false;
    note(site, "%s the %s callback of %llu", clear ? "cleared" : "replaced", slotName(slot),
         static_cast<unsigned long long>(owner));
    return true;
}

bool World::addPropMove(Site& site) {
    if (count(Role::Prop) >= kMaxProps) return false;
    Node* parent = nodeOf(pickParent());
    if (!parent) return false;
    const char* name = kNames[pick(3)];
    note(site, "adds a \"%s\" under #%llu", name, static_cast<unsigned long long>(serialOf(parent)));
    addProp(parent, name, static_cast<int>(pick(5)) - 2);
    return true;
}

bool World::removeNodeMove(Site& site) {
    Node* node = nodeOf(pickProp(true));
    if (!node) return false;
    note(site, "removes #%llu", static_cast<unsigned long long>(serialOf(node)));
    markMoved(node);
    Hold hold{node, node->getParent()};
    node->removeFromParent();
    return true;
}

bool World::removeSelfMove(Site& site) {
    Node* node = ownedNode(site.node);
    if (!node || !node->getParent() || node == _stage || node == _menu || node == _scene) return false;
    note(site, "removes its own node #%llu", static_cast<unsigned long long>(site.node));
    markMoved(node);
    Hold hold{node, node->getParent()};
    node->removeFromParent();
    return true;
}

bool World::removeOfferedMove(Site& site) {
    Node* node = site.walk ? nodeOf(site.offered) : nullptr;
    if (!node || !node->getParent()) return false;
    note(site, "removes the offered #%llu", static_cast<unsigned long long>(site.offered));
    markMoved(node);
    Hold hold{node, node->getParent()};
    node->removeFromParent();
    return true;
}

bool World::removeByNameMove(Site& site) {
    Node* parent = nodeOf(pickNode([](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && t.node->getChildrenCount() > 0;
    }));
    if (!parent) return false;
    const std::string name = kNames[pick(3)];
    note(site, "removes the first \"%s\" of #%llu", name.c_str(), static_cast<unsigned long long>(serialOf(parent)));
    std::vector<Ref*> held{parent};
    for (Node* child : parent->getChildren()) {
        if (child->getName() != name) continue;
        markMoved(child);
        held.push_back(child);
    }
    Hold hold(held);
    parent->removeChildByName(name, true);
    return true;
}

bool World::removeAllMove(Site& site) {
    Node* parent = nodeOf(pickNode([](const Tracked& t) {
        return t.role == Role::Prop && t.node->getChildrenCount() > 0;
    }));
    if (!parent) return false;
    note(site, "removes all children of #%llu", static_cast<unsigned long long>(serialOf(parent)));
    for (Node* child : parent->getChildren()) markMoved(child);
    Hold hold{parent};
    parent->removeAllChildren();
    return true;
}

// Moves a prop under another node that is not in its subtree.
bool World::reparentMove(Site& site) {
    Node* node = nodeOf(pickProp(true));
    if (!node) return false;
    const uint64_t target = pickNode([&](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && t.node != node && t.node != node->getParent() &&
               !isAncestor(node, t.node);
    });
    if (!target) return false;
    note(site, "moves #%llu under #%llu", static_cast<unsigned long long>(serialOf(node)),
         static_cast<unsigned long long>(target));
    node->retain();
    markMoved(node);
    {
        Hold hold{node->getParent()};
        node->removeFromParentAndCleanup(false);
    }
    // The exit callbacks may have moved either node, or taken the new parent off, meanwhile.
    Node* parent = ownedNode(target);
    if (parent && !node->getParent() && !isAncestor(node, parent) && parent != node) {
        Hold hold{parent};
        parent->addChild(node, static_cast<int>(pick(5)) - 2);
        markMoved(node);
    }
    // Dropped without a clean-up, its actions would keep it (and the action manager) alive for good.
    if (!node->getParent()) node->cleanup();
    node->release();
    return true;
}

bool World::detachMove(Site& site) {
    if (_offstage.size() >= kMaxOffstage) return false;
    Node* node = nodeOf(pickNode([this](const Tracked& t) {
        return t.role == Role::Prop && t.node->getParent() && onstage(t.node);
    }));
    if (!node) return false;
    note(site, "takes #%llu off the stage", static_cast<unsigned long long>(serialOf(node)));
    node->retain();
    markMoved(node);
    {
        Hold hold{node->getParent()};
        node->removeFromParentAndCleanup(false);
    }
    if (node->getParent()) {
        node->release();
    } else {
        _offstage.push_back(node);
    }
    return true;
}

bool World::attachMove(Site& site) {
    if (_offstage.empty()) return false;
    const size_t i = pick(_offstage.size());
    Node* root = _offstage[i];
    Node* parent = nodeOf(pickNode([this](const Tracked& t) {
        return (t.role == Role::Prop || t.role == Role::Stage) && onstage(t.node);
    }));
    if (!parent || isAncestor(root, parent) || root->getParent()) return false;
    note(site, "puts #%llu back under #%llu", static_cast<unsigned long long>(serialOf(root)),
         static_cast<unsigned long long>(serialOf(parent)));
    markMoved(root);
    {
        Hold hold{parent, root};
        parent->addChild(root, static_cast<int>(pick(5)) - 2);
    }
    // Its enter callbacks may have taken it off again.
    for (size_t j = 0; j < _offstage.size(); ++j) {
        if (_offstage[j] == root && root->getParent()) {
            _offstage.erase(_offstage.begin() + static_cast<long>(j));
            root->release();
            break;
        }
    }
    return true;
}

// Asks a node to take one of its ancestors (or itself) as a child: it must refuse.
bool World::addAncestorMove(Site& site) {
    const bool offstageFirst = chance(60);
    Node* node = nodeOf(pickNode([&](const Tracked& t) {
        return t.role == Role::Prop && t.node->getParent() && (!offstageFirst || !onstage(t.node));
    }));
    if (!node) return false;
    std::vector<Node*> ancestors{node};
    for (Node* n = node->getParent(); n && n != _scene; n = n->getParent()) ancestors.push_back(n);
    Node* ancestor = ancestors[pick(ancestors.size())];
    note(site, "asks #%llu to take its ancestor #%llu as a child", static_cast<unsigned long long>(serialOf(node)),
         static_cast<unsigned long long>(serialOf(ancestor)));
    Node* parentBefore = ancestor->getParent();
    Hold hold{node, ancestor};
    node->addChild(ancestor);
    if (ancestor->getParent() != parentBefore) {
        fail("#" + std::to_string(serialOf(node)) + " took its ancestor #" + std::to_string(serialOf(ancestor)) +
             " as a child: the tree is a cycle");
        node->removeChild(ancestor, false);
    }
    return true;
}

bool World::reorderMove(Site& site) {
    uint64_t serial = site.node && chance(50) ? site.node : 0;
    if (!ownedNode(serial)) {
        serial = pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; });
    }
    Node* node = ownedNode(serial);
    if (!node) return false;
    const int z = static_cast<int>(pick(5)) - 2;
    note(site, "puts #%llu at local z %d", static_cast<unsigned long long>(serial), z);
    if (chance(70) || !node->getParent()) {
        node->setLocalZOrder(z);
    } else {
        node->getParent()->reorderChild(node, z);
    }
    return true;
}

bool World::globalZMove(Site& site) {
    uint64_t serial = site.node && chance(50) ? site.node : 0;
    if (!ownedNode(serial)) serial = pickProp(false);
    Node* node = ownedNode(serial);
    if (!node) return false;
    const float z = static_cast<float>(pick(3)) - 1.0f;
    note(site, "puts #%llu at global z %.0f", static_cast<unsigned long long>(serial), z);
    node->setGlobalZOrder(z);
    return true;
}

bool World::enumerateMove(Site& site) {
    Node* origin = nodeOf(pickNode([](const Tracked& t) { return t.role != Role::Button; }));
    if (!origin || _walkDepth >= kMaxWalkDepth) return false;
    const std::string name = kNames[pick(2)];
    const bool recursive = chance(50);
    const bool splitting = chance(30);
    note(site, "walks #%llu for \"%s%s\"%s", static_cast<unsigned long long>(serialOf(origin)), recursive ? "//" : "",
         name.c_str(), splitting ? ", splitting each" : "");
    enumerate(origin, name, recursive, splitting);
    return true;
}

bool World::addListenerMove(Site& site) {
    if (liveProbes() >= kMaxListeners) return false;
    const Kind kind = randomKind();
    const uint64_t node = chance(65) ? pickNode([](const Tracked& t) {
        return t.role == Role::Prop || t.role == Role::Button || t.role == Role::Stage;
    }) : 0;
    note(site, "adds a %s listener %s %llu", kKindNames[static_cast<int>(kind)], node ? "on node" : "at fixed priority",
         static_cast<unsigned long long>(node));
    addListener(kind, node);
    return true;
}

bool World::removeListenerMove(Site& site) {
    std::vector<uint64_t> ids;
    for (const auto& [id, probe] : _probes) {
        if (!probe.removed) ids.push_back(id);
    }
    if (ids.empty()) return false;
    Probe& probe = _probes[ids[pick(ids.size())]];
    note(site, "removes listener %llu", static_cast<unsigned long long>(probe.id));
    probe.removed = true;
    disturb(probe);
    _dispatcher->removeEventListener(probe.listener);
    return true;
}

bool World::removeOwnListenerMove(Site& site) {
    Probe* probe = site.hook && isListenerSlot(site.hook->slot) ? liveProbe(site.hook->owner) : nullptr;
    if (!probe) return false;
    note(site, "removes its own listener %llu", static_cast<unsigned long long>(probe->id));
    probe->removed = true;
    disturb(*probe);
    _dispatcher->removeEventListener(probe->listener);
    return true;
}

bool World::removeNodeListenersMove(Site& site) {
    Node* node = nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; }));
    if (!node) return false;
    const bool recursive = chance(50);
    note(site, "removes the listeners of #%llu%s", static_cast<unsigned long long>(serialOf(node)),
         recursive ? " and its subtree" : "");
    // The nodes the removal reaches: this one and, recursively, what the children lists hold now (a
    // child on its way out may still name the node as its parent).
    std::set<uint64_t> reached;
    std::vector<const Node*> pending{node};
    while (!pending.empty() && reached.size() <= kMaxProps * 4) {
        const Node* n = pending.back();
        pending.pop_back();
        reached.insert(serialOf(n));
        if (!recursive) break;
        for (const Node* child : n->getChildren()) pending.push_back(child);
    }
    for (auto& [id, probe] : _probes) {
        if (!probe.removed && probe.node && reached.count(probe.node)) {
            probe.removed = true;
            disturb(probe);
        }
    }
    _dispatcher->removeEventListenersForTarget(node, recursive);
    return true;
}

bool World::toggleListenerMove(Site& site) {
    std::vector<uint64_t> ids;
    for (const auto& [id, probe] : _probes) {
        if (!probe.removed) ids.push_back(id);
    }
    if (ids.empty()) return false;
    Probe& probe = _probes[ids[pick(ids.size())]];
    note(site, "%s listener %llu", probe.listener->isEnabled() ? "disables" : "enables",
         static_cast<unsigned long long>(probe.id));
    disturb(probe);
    probe.listener->setEnabled(!probe.listener->isEnabled());
    return true;
}

bool World::pauseMove(Site& site) {
    Node* node = nodeOf(pickProp(false));
    if (!node) return false;
    const bool pause = chance(50);
    note(site, "%s #%llu", pause ? "pauses" : "resumes", static_cast<unsigned long long>(serialOf(node)));
    disturbNode(serialOf(node), false);
    if (pause) {
        node->pause();
    } else {
        node->resume();
    }
    return true;
}

bool World::dispatchAgainMove(Site& site) {
    if (!site.event) return false;
    note(site, "dispatches the event it hears again");
    dispatch(site.event);
    return true;
}

// A dialog's listener that closes the dialog (its listener goes, or its node sinks) and passes the
// event on by dispatching it again.
bool World::passOnMove(Site& site) {
    Probe* probe = site.hook && isListenerSlot(site.hook->slot) ? liveProbe(site.hook->owner) : nullptr;
    if (!probe || !site.event) return false;
    Node* node = ownedNode(probe->node);
    if (node && chance(60)) {
        note(site, "sinks its node #%llu and passes the event on", static_cast<unsigned long long>(probe->node));
        node->setLocalZOrder(node->getLocalZOrder() - 1 - static_cast<int>(pick(3)));
    } else {
        note(site, "removes its own listener %llu and passes the event on", static_cast<unsigned long long>(probe->id));
        probe->removed = true;
        disturb(*probe);
        _dispatcher->removeEventListener(probe->listener);
    }
    dispatch(site.event);
    return true;
}

bool World::dispatchOtherMove(Site& site) {
    switch (pick(4)) {
        case 0: dispatchKey(site); break;
        case 1: dispatchAcceleration(site); break;
        default: dispatchCustom(site, kEvents[pick(2)]); break;
    }
    return true;
}

bool World::stopMove(Site& site) {
    if (!site.event) return false;
    note(site, "stops the event's propagation");
    site.event->stopPropagation();
    return true;
}

bool World::schedulePerFrameMove(Site& site) {
    const int key = static_cast<int>(pick(kKeys));
    const int priority = static_cast<int>(pick(3)) - 1;
    const bool handle = chance(40);
    note(site, "schedules a per-frame callback for key %d at priority %d%s", key, priority,
         handle ? " with a handle" : "");
    _scheduler->schedulePerFrame(wrap<void(float)>(newHook(Slot::PerFrame, static_cast<uint64_t>(key)),
                                                   handle ? unscheduler() : nullptr),
                                 &_keys[key], priority, false);
    return true;
}

bool World::unschedulePerFrameMove(Site& site) {
    const int key = static_cast<int>(pick(kKeys));
    note(site, "unschedules the per-frame callback of key %d", key);
    _scheduler->unscheduleUpdate(&_keys[key]);
    return true;
}

// The callback's own entry: its per-frame callback, update or timer.
bool World::unscheduleSelfMove(Site& site) {
    if (site.frameKey) {
        note(site, "unschedules its own per-frame entry");
        _scheduler->unscheduleUpdate(site.frameKey);
        return true;
    }
    if (site.timerTarget) {
        const bool all = chance(30);
        note(site, "unschedules its own %s", all ? "timers" : "timer");
        if (all) {
            _scheduler->unscheduleAllForTarget(site.timerTarget);
        } else {
            _scheduler->unschedule(site.selector, site.timerTarget);
        }
        return true;
    }
    return false;
}

bool World::nodeUpdateMove(Site& site) {
    Node* node = nodeOf(pickProp(false));
    if (!node) return false;
    const bool on = chance(60);
    note(site, "%s the update of #%llu", on ? "schedules" : "unschedules", static_cast<unsigned long long>(serialOf(node)));
    if (on) {
        node->scheduleUpdate();
    } else {
        node->unscheduleUpdate();
    }
    return true;
}

bool World::scheduleTimerMove(Site& site) {
    const bool onTicker = !_tickers.empty() && chance(50);
    Ref* target = nullptr;
    ScheduleSelector selector = nullptr;
    bool paused = false;
    if (onTicker) {
        target = _tickers[pick(_tickers.size())];
        selector = chance(50) ? static_cast<ScheduleSelector>(&Ticker::tickA) : static_cast<ScheduleSelector>(&Ticker::tickB);
    } else {
        auto* prop = static_cast<Prop*>(nodeOf(pickProp(false)));
        if (!prop) return false;
        target = prop;
        paused = !prop->isRunning();
        selector = chance(50) ? static_cast<ScheduleSelector>(&Prop::tickA) : static_cast<ScheduleSelector>(&Prop::tickB);
    }
    const float intervals[] = {0.0f, kFrameSeconds, 0.05f, 0.2f};
    const uint32_t repeats[] = {REPEAT_FOREVER, 0, 3};
    const float interval = intervals[pick(4)];
    const uint32_t repeat = repeats[pick(3)];
    const float delay = chance(30) ? 0.1f : 0.0f;
    note(site, "schedules a timer on a %s every %.3f s", onTicker ? "ticker" : "prop", interval);
    _scheduler->schedule(selector, target, interval, repeat, delay, paused);
    return true;
}

bool World::unscheduleTimerMove(Site& site) {
    Ref* target = nullptr;
    if (!_tickers.empty() && chance(50)) {
        target = _tickers[pick(_tickers.size())];
        note(site, "unschedules a ticker's timers");
        if (chance(50)) {
            _scheduler->unscheduleAllForTarget(target);
        } else {
            _scheduler->unschedule(static_cast<ScheduleSelector>(&Ticker::tickA), target);
        }
        return true;
    }
    auto* prop = static_cast<Prop*>(nodeOf(pickProp(false)));
    if (!prop) return false;
    note(site, "unschedules a timer of #%llu", static_cast<unsigned long long>(serialOf(prop)));
    prop->unschedule(chance(50) ? static_cast<ScheduleSelector>(&Prop::tickA) : static_cast<ScheduleSelector>(&Prop::tickB));
    return true;
}

// Drops a ticker (whose destruction unschedules its timers) or makes a new one.
bool World::tickerMove(Site& site) {
    if (!_tickers.empty() && (chance(50) || _tickers.size() >= kMaxTickers)) {
        const size_t i = pick(_tickers.size());
        Ticker* ticker = _tickers[i];
        _tickers.erase(_tickers.begin() + static_cast<long>(i));
        note(site, "drops a ticker");
        ticker->release();
        return true;
    }
    note(site, "makes a ticker");
    _tickers.push_back(new Ticker(this, _scheduler));
    return true;
}

bool World::unscheduleAllMove(Site& site) {
    note(site, "unschedules everything but the system's");
    _scheduler->unscheduleAllWithMinPriority(Scheduler::PRIORITY_SYSTEM + 1);
    return true;
}

bool World::runActionMove(Site& site) {
    uint64_t serial = site.node && chance(50) ? site.node : 0;
    if (!ownedNode(serial)) {
        serial = pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; });
    }
    Node* node = ownedNode(serial);
    if (!node) return false;
    runActionOn(node, site);
    return true;
}

void World::runActionOn(Node* node, const Site& site) {
    const uint64_t serial = serialOf(node);
    const float delays[] = {kFrameSeconds, 0.05f, 0.1f};
    const float delay = delays[pick(3)];
    auto hook = newHook(Slot::Call, serial);
    CallFunc* call = CallFunc::create(wrap<void()>(hook));
    Action* action = nullptr;
    // Repeating calls pile up: a few at a time keep the frames cheap.
    for (auto it = _repeating.begin(); it != _repeating.end();) it = it->expired() ? _repeating.erase(it) : std::next(it);
    if (_repeating.size() < kMaxRepeating && chance(40)) {
        _repeating.push_back(hook);
        action = RepeatForever::create(Sequence::create(DelayTime::create(std::max(delay, 0.05f)), call));
    } else {
        action = Sequence::create(DelayTime::create(delay), call);
    }
    note(site, "runs an action with a call on #%llu", static_cast<unsigned long long>(serial));
    node->runAction(action);
}

bool World::stopActionsMove(Site& site) {
    Node* node = nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Button; }));
    if (!node) return false;
    note(site, "stops the actions of #%llu", static_cast<unsigned long long>(serialOf(node)));
    node->stopAllActions();
    return true;
}

bool World::activateMove(Site& site) {
    auto* button = dynamic_cast<Button*>(nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Button; })));
    if (!button) return false;
    note(site, "activates button #%llu", static_cast<unsigned long long>(serialOf(button)));
    // A caller keeps what it calls alive.
    button->retain();
    button->activate();
    button->release();
    return true;
}

// Adds, removes, relabels or switches a button.
bool World::buttonMove(Site& site) {
    auto* button = dynamic_cast<Button*>(nodeOf(pickNode([](const Tracked& t) { return t.role == Role::Button; })));
    const int what = static_cast<int>(pick(4));
    if (what == 0 || !button) {
        if (count(Role::Button) >= kMaxButtons) return false;
        note(site, "adds a button");
        addButton();
        return true;
    }
    const unsigned long long serial = serialOf(button);
    if (what == 1) {
        if (!button->getParent()) return false;
        note(site, "removes button #%llu", serial);
        markMoved(button);
        Hold hold{button, button->getParent()};
        button->removeFromParent();
    } else if (what == 2) {
        note(site, "relabels button #%llu", serial);
        Hold hold{button};
        button->setLabel(makeLabel());
    } else {
        note(site, "%s button #%llu", button->isEnabled() ? "disables" : "enables", serial);
        button->setEnabled(!button->isEnabled());
    }
    return true;
}

// ---- the test ----

std::vector<uint64_t> seeds() {
    std::vector<uint64_t> chosen;
    for (const std::string& item : splitList(std::getenv("EMBER_CALLBACK_TEST_SEEDS"))) {
        chosen.push_back(std::strtoull(item.c_str(), nullptr, 10));
    }
    if (chosen.empty()) {
        for (uint64_t seed = 1; seed <= 8; ++seed) chosen.push_back(seed);
    }
    return chosen;
}

int framesPerSeed() {
    const char* text = std::getenv("EMBER_CALLBACK_TEST_FRAMES");
    const int frames = text ? std::atoi(text) : 0;
    return frames > 0 ? frames : 1000;
}

class SelfChangingCallbacksTest : public DirectorFixture, public testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        view = attachView(kWidth, kHeight, kWidth, kHeight);
    }
    void TearDown() override {
        if (world) world->shutdown();
        DirectorFixture::TearDown();
        if (world) {
            EXPECT_EQ(world->nodesAlive(), 0u) << "nodes outlived the director:" << world->survivors();
            EXPECT_EQ(world->hooksAlive(), 0u) << "callbacks outlived the director";
        }
        world.reset();
    }

    FakeGLView* view = nullptr;
    std::unique_ptr<World> world;
};

TEST_P(SelfChangingCallbacksTest, KeepsTheTreeTheDispatchesAndTheWalksSound) {
    world = std::make_unique<World>(director, view, GetParam(), [this] {
        clock->advance(kFrameSeconds);
        director->mainLoop();
    });
    world->build();
    const int frames = framesPerSeed();
    for (int frame = 0; frame < frames && !world->failed(); ++frame) world->step();
    world->finale();
    EXPECT_FALSE(world->failed()) << world->report();
    if (std::getenv("EMBER_CALLBACK_TEST_STATS")) std::printf("%s\n", world->stats().c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SelfChangingCallbacksTest, testing::ValuesIn(seeds()),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace ember::test
