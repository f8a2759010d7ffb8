/*
 * Runs the engine on a seeded random series of changes, many made from inside the engine's own
 * callbacks, and fails at the first broken rule. build() sets up the tree, listeners and timers,
 * then each step() feeds input, runs one frame and checks the tree. Hooked callbacks pass through
 * wrap() into call(), which checks them and hands a Site to storm(); the moves run there can
 * trigger further callbacks, so much of this code is re-entered. Nodes are mostly remembered by
 * serial and looked up again, since a move may free them. The counter _seq stamps moves,
 * disturbances and the starts of dispatches and walks, and comparing stamps tells what a dispatch
 * or walk still owes. After a failure _quiet keeps later callbacks from doing anything.
 */
#include "tests/loop/CallbackStorm.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <iterator>
#include <type_traits>
#include <utility>

#include "ember/core/AffineTransform.h"
#include "ember/core/EventAcceleration.h"
#include "ember/core/EventKeyboard.h"
#include "ember/core/EventListenerAcceleration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/EventListenerKeyboard.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/EventListenerTouchOneByOne.h"
#include "ember/core/Touch.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Menu.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"

#ifdef EMBER_CALLBACK_TEST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#else
#include <csignal>
#endif

namespace ember::test::storm {
namespace {

// The run that prints its trace when the process dies.
CallbackStorm* g_storm = nullptr;

#ifdef EMBER_CALLBACK_TEST_SANITIZED
void printTraceOnDeath() {
    if (g_storm) g_storm->printTrace(stderr);
}
#else
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
void printTraceOnSignal(int number) {
    if (g_storm) g_storm->printTrace(stderr);
    // The default action is restored before the signal is raised again, so the process still dies
    // of the same signal. Raised with this handler in place, it would come straight back here.
    std::signal(number, SIG_DFL);
    std::raise(number);
}
#endif

}  // namespace

// ---- the engine's calls ----

Prop* Prop::create(CallbackStorm* storm, const std::string& name) {
    auto* prop = new (std::nothrow) Prop(storm);
    if (!prop || !prop->init()) {
        // The destructor calls forget() even here. The prop has no serial yet, so forget() finds 0
        // and returns at once.
        delete prop;
        return nullptr;
    }
    prop->setName(name);
    prop->setContentSize(Size(8, 8));
    prop->autorelease();
    return prop;
}
// From here on nodeOf() answers null for the prop's serial, so code that kept the serial instead
// of the pointer notices that the prop has gone.
Prop::~Prop() { _storm->forget(this); }
void Prop::update(float dt) {
    Node::update(dt);
    _storm->onUpdate(this);
}
void Prop::onEnter() {
    // Cleared before the base class enters, so that this entry may finish exactly once. A second
    // finish with no onEnter() between the two is reported below.
    _finished = false;
    Node::onEnter();
}
void Prop::onEnterTransitionDidFinish() {
    if (_finished) _storm->lifeCycleFault(this, "finishes its entry twice");
    _finished = true;
    Node::onEnterTransitionDidFinish();
}
void Prop::onExit() {
    if (!_running && !_entering && !_exiting) _storm->lifeCycleFault(this, "exits without having entered");
    Node::onExit();
}
void Prop::tickA(float) {
    // The selector goes along with the target so that a move can tell which timer is running now
    // and act on that very one.
    _storm->onTimer(this, static_cast<ScheduleSelector>(&Prop::tickA));
}
void Prop::tickB(float) {
    _storm->onTimer(this, static_cast<ScheduleSelector>(&Prop::tickB));
}

Button* Button::create(CallbackStorm* storm, Node* label) {
    auto* button = new (std::nothrow) Button(storm);
    if (!button || !button->initWithLabel(label, nullptr)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}
Button::~Button() { _storm->forget(this); }

void Ticker::tickA(float) { _storm->onTimer(this, static_cast<ScheduleSelector>(&Ticker::tickA)); }
void Ticker::tickB(float) { _storm->onTimer(this, static_cast<ScheduleSelector>(&Ticker::tickB)); }

// ---- the storm ----

CallbackStorm::CallbackStorm(Director* director, GLView* view, uint64_t seed, std::function<void()> frame)
    : _director(director),
      _scheduler(director->getScheduler()),
      _dispatcher(director->getEventDispatcher()),
      _view(view),
      _frameFn(std::move(frame)),
      _seed(seed),
      _rng(seed) {
    // Each name listed here gives the move of that name a weight of 0 in runMove(). The name
    // "handles" also turns off unscheduler() and finale().
    for (const std::string& name : splitList(std::getenv("EMBER_CALLBACK_TEST_AVOID"))) _avoid.insert(name);
    // The newest run takes over the global, and with it the trace printed at death. The destructor
    // gives it up only if no later run has replaced it.
    g_storm = this;
#ifdef EMBER_CALLBACK_TEST_SANITIZED
    __sanitizer_set_death_callback(&printTraceOnDeath);
#else
    for (int number : kFatalSignals) std::signal(number, &printTraceOnSignal);
#endif
}

CallbackStorm::~CallbackStorm() {
    // An older run destroyed after a newer one began must leave the newer run's pointer and signal
    // handlers in place.
    if (g_storm != this) return;
    g_storm = nullptr;
#ifndef EMBER_CALLBACK_TEST_SANITIZED
    for (int number : kFatalSignals) std::signal(number, SIG_DFL);
#endif
}

void CallbackStorm::note(const Site& site, const char* format, ...) {
    char text[256];
    va_list args;
    // Long text is cut, not overrun: the message keeps at most 255 characters and the whole line
    // at most 319. Once the trace holds more than kTraceLength lines the oldest is dropped, so it
    // always ends with the latest step.
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[320];
    std::snprintf(line, sizeof line, "frame %d, depth %d, %s: %s", _frame, _depth, site.what, text);
    if (_traceAll) std::fprintf(stderr, "%s\n", line);
    _trace.emplace_back(line);
    if (_trace.size() > kTraceLength) _trace.pop_front();
}

void CallbackStorm::fail(const std::string& message) {
    // Only the first failure is kept, as later ones are often its consequences. The trace is
    // copied into the message at once, so it shows what led up to this moment.
    if (_failed) return;
    _failed = true;
    _quiet = true;
    std::ostringstream out;
    out << "seed " << _seed << ", frame " << _frame << ": " << message << "\nlast things done:\n";
    for (const std::string& line : _trace) out << "  " << line << "\n";
    _failure = out.str();
}

std::string CallbackStorm::report() const { return _failure; }

std::string CallbackStorm::stats() const {
    std::ostringstream out;
    out << "seed " << _seed << ":";
    for (const auto& [name, n] : _counts) out << " " << name << "=" << n;
    return out.str();
}

void CallbackStorm::printTrace(FILE* out) const {
    std::fprintf(out, "SelfChangingCallbacksTest: seed %llu, frame %d; last things done:\n",
                 static_cast<unsigned long long>(_seed), _frame);
    for (const std::string& line : _trace) std::fprintf(out, "  %s\n", line.c_str());
}

size_t CallbackStorm::nodesAlive() const { return _nodes.size(); }

std::string CallbackStorm::survivors() const {
    std::ostringstream out;
    // This reads through the stored pointers, so _nodes may hold live nodes only. The destructors
    // of Prop and Button keep that true through forget(), and shutdown() takes the scene and the
    // menu out by hand.
    for (const auto& [serial, tracked] : _nodes) {
        out << " #" << serial << " \"" << tracked.node->getName() << "\" (" << tracked.node->getReferenceCount()
            << " references, parent #" << serialOf(tracked.node->getParent()) << ")";
    }
    return out.str();
}

size_t CallbackStorm::hooksAlive() const {
    size_t alive = 0;
    // _hooks owns nothing. A hook lives as long as a callback that captured it, or a call in
    // progress, so the hooks counted here show callbacks somebody still holds.
    for (const auto& hook : _hooks) alive += hook.expired() ? 0 : 1;
    return alive;
}

// ---- nodes ----

uint64_t CallbackStorm::track(Node* node, Role role) {
    // Serials only grow, so a new node at a freed node's address cannot pass for the old one. The
    // node's move stamp starts at the present _seq without raising it: a node made during a walk
    // does not count as moved until markMoved() stamps it.
    const uint64_t serial = _nextSerial++;
    _nodes.emplace(serial, Tracked{node, role, _seq});
    _serials[node] = serial;
    return serial;
}

uint64_t CallbackStorm::serialOf(const Node* node) const {
    // An untracked or forgotten node gives 0, which the rest of the code reads as "no node". Only
    // the pointer's value is used, so a node may ask during its own destruction.
    auto it = _serials.find(node);
    return it == _serials.end() ? 0 : it->second;
}

Node* CallbackStorm::nodeOf(uint64_t serial) const {
    auto it = _nodes.find(serial);
    return it == _nodes.end() ? nullptr : it->second.node;
}

uint64_t CallbackStorm::movedAt(uint64_t serial) const {
    auto it = _nodes.find(serial);
    // A node that has gone counts as moved later than any step, so stayed() answers false for it
    // and no walk is blamed for leaving it out.
    return it == _nodes.end() ? UINT64_MAX : it->second.moved;
}

// The node changes place: its listeners (and its subtree's) may miss what is under way.
void CallbackStorm::markMoved(Node* node) {
    const uint64_t serial = serialOf(node);
    // Raising _seq first makes the stamp greater than the start of every walk and dispatch under
    // way, which is how the later comparisons see that the move came after they began.
    if (auto it = _nodes.find(serial); it != _nodes.end()) it->second.moved = ++_seq;
    disturbNode(serial, true);
}

void CallbackStorm::forget(const Node* node) {
    const uint64_t serial = serialOf(node);
    if (!serial) return;
    // Listeners of a dying node count as removed from now on. Their probes stay in the map until
    // the end of the step, so that a late call to one of them is recognised in heard().
    for (auto& [id, probe] : _probes) {
        if (probe.node == serial && !probe.removed) {
            probe.removed = true;
            disturb(probe);
        }
    }
    _nodes.erase(serial);
    _serials.erase(node);
}

bool CallbackStorm::isAncestor(const Node* ancestor, const Node* node) const {
    // A node is not its own ancestor here; onstage() tests that case separately. The bound ends
    // the climb if the parents form a cycle, which checkTree() reports.
    int steps = 0;
    for (const Node* n = node ? node->getParent() : nullptr; n && steps < kParentBound; n = n->getParent(), ++steps) {
        if (n == ancestor) return true;
    }
    return false;
}

bool CallbackStorm::onstage(const Node* node) const { return node == _scene || isAncestor(_scene, node); }

// In the running scene or under a root the run holds. Most moves leave a node that only its actions keep
// (a stranded one) alone, as a game that has let it go does; a few reach it.
bool CallbackStorm::owned(const Node* node) const {
    const Node* root = node;
    for (int steps = 0; root && root->getParent() && steps < kParentBound; ++steps) root = root->getParent();
    return root == _scene || std::find(_offstage.begin(), _offstage.end(), root) != _offstage.end();
}

Node* CallbackStorm::ownedNode(uint64_t serial) const {
    Node* node = nodeOf(serial);
    return node && owned(node) ? node : nullptr;
}


uint64_t CallbackStorm::pickProp(bool withParent) {
    return pickNode([withParent](const Tracked& t) {
        return t.role == Role::Prop && (!withParent || t.node->getParent());
    });
}

// A node new props may go under: the stage or a prop, on the stage or off it.
uint64_t CallbackStorm::pickParent() {
    return pickNode([](const Tracked& t) { return t.role == Role::Prop || t.role == Role::Stage; });
}

size_t CallbackStorm::count(Role role) const {
    size_t n = 0;
    for (const auto& [serial, tracked] : _nodes) n += tracked.role == role ? 1 : 0;
    return n;
}

uint64_t CallbackStorm::addProp(Node* parent, const std::string& name, int z) {
    Prop* prop = Prop::create(this, name);
    // The order matters. decorate() looks up the serial, so tracking comes first, and addChild()
    // under a running parent can run the enter callbacks, so they must be set before it. Those
    // callbacks may move the new prop at once, which is why callers get a serial to look up again.
    const uint64_t serial = track(prop, Role::Prop);
    decorate(prop);
    parent->addChild(prop, z);
    return serial;
}

// Callbacks of every node kind, a listener, an update, a timer and an action, each at random.
void CallbackStorm::decorate(Prop* prop) {
    const uint64_t serial = serialOf(prop);
    for (Slot slot : {Slot::Enter, Slot::Exit, Slot::EnterDone, Slot::ExitStart}) {
        if (chance(45)) setNodeCallback(prop, slot, false);
    }
    // The limit counts live probes only, so a removed listener makes room at once, even while its
    // record still waits for the end of the step.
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

Node* CallbackStorm::makeLabel() {
    Node* label = Node::create();
    label->setContentSize(Size(16, 16));
    return label;
}

void CallbackStorm::addButton() {
    Button* button = Button::create(this, makeLabel());
    const uint64_t serial = track(button, Role::Button);
    // setCallback() finds the button through its serial, so this has to come after track().
    setCallback(Slot::Activate, serial, false);
    // The positions form a grid of five columns, x from -60 to 60 in steps of 30, and three rows,
    // y at -40, 0 or 40. Two buttons can land on the same spot and then compete for one touch.
    button->setPosition(
        Vec2(-60.0f + 30.0f * static_cast<float>(pick(5)), -40.0f + 40.0f * static_cast<float>(pick(3))));
    _menu->addChild(button, static_cast<int>(pick(3)));
}

// A parent chain longer than every node there is means a cycle; so does a child its parent does not hold.
void CallbackStorm::checkTree(bool settled) {
    for (const auto& [serial, tracked] : _nodes) {
        const Node* node = tracked.node;
        int steps = 0;
        for (const Node* n = node; n; n = n->getParent()) {
            if (++steps > kParentBound) {
                fail("node #" + std::to_string(serial) + " \"" + node->getName() + "\" is in a cycle of parents");
                return;
            }
        }
        // Parent pointers and child lists are compared only when no callback is running. In the
        // middle of an engine change one side may already be updated and the other not.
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

void CallbackStorm::checkRunning() {
    for (const auto& [serial, tracked] : _nodes) {
        // Running and being under the scene must agree for every tracked node, in both directions.
        // This holds only between frames, so step() calls it after the frame and the moves do not.
        const bool inScene = onstage(tracked.node);
        if (tracked.node->isRunning() == inScene) continue;
        fail("node #" + std::to_string(serial) + " \"" + tracked.node->getName() + "\" " +
             (inScene ? "is in the running scene but does not run" : "runs but is not in the running scene"));
        return;
    }
}

void CallbackStorm::checkOnstage(const Node* node, const char* what, bool mayBeLeaving) {
    // A null node passes. That covers listeners with no node and timer targets that are not props.
    if (_failed || !node) return;
    // A listener may hear a dispatch made in the exit callback of its node, or of one above it, which
    // runs until the callback returns, though it may be out of the scene by then.
    if (mayBeLeaving ? node->isRunning() : node->isRunning() && onstage(node)) return;
    fail(std::string(what) + " of #" + std::to_string(serialOf(node)) + " \"" + node->getName() +
         "\" was called though the node " +
         (node->isRunning() ? "is not in the running scene: it was left running"
                            : "does not run: it was resumed"));
}

// ---- callbacks ----

std::shared_ptr<Hook> CallbackStorm::newHook(Slot slot, uint64_t owner) {
    // The caller gets the only owning reference and _hooks keeps a weak one. Once the callback
    // that captured the hook is destroyed the hook expires, which makes leaked callbacks
    // countable.
    auto hook = std::make_shared<Hook>(Hook{_nextHook++, slot, owner});
    _hooks.push_back(hook);
    return hook;
}

std::shared_ptr<Hook> CallbackStorm::install(Slot slot, uint64_t owner) {
    auto hook = newHook(slot, owner);
    // This overwrites the entry for the slot and owner. When a callback is being replaced,
    // retire() has to run first, or the old hook is lost from the map without its mark and a late
    // call to it goes unnoticed.
    _installed[{static_cast<int>(slot), owner}] = hook;
    return hook;
}

// The callback the engine holds. It captures a token, a string and the hook (and maybe a handle) and
// reads them again once the run's changes are made: a callback destroyed while it runs shows there.
template <class Sig>
struct Wrapper;
template <class R, class... A>
struct Wrapper<R(A...)> {
    // The handle is captured but never read. It is there so that destroying the callback destroys
    // it too, and an unscheduling handle then changes the scheduler in the middle of whatever
    // dropped the callback.
    static std::function<R(A...)> make(CallbackStorm* storm, std::shared_ptr<Hook> hook, std::shared_ptr<void> handle) {
        // The multiplier is odd, so different hook ids give different tokens even after the
        // product wraps at 64 bits. Hook 1 gets the constant itself and hook 2 gets
        // 0x3C6EF372FE94F82A.
        const uint64_t token = hook->id * 0x9E3779B97F4A7C15ull;
        std::string label = "callback " + std::to_string(hook->id) + ", " + slotName(hook->slot) + " of " +
                            std::to_string(hook->owner);
        // The token comes first: the allocator overwrites the start of a freed block.
        return [token, storm, hook, handle, label](A... args) -> R {
            // Copies first: only the token, the label and the hook are read from the capture afterwards.
            CallbackStorm* const self = storm;
            const uint64_t expected = token;
            // This copy keeps the hook alive for the whole call even if a move destroys the
            // callback. call() puts a raw pointer to it in the Site and relies on that.
            const std::shared_ptr<Hook> keep = hook;
            CallArgs collected;
            (take(collected, args), ...);
            if constexpr (std::is_same_v<R, bool>) {
                // The result waits in a local so that the captures can be checked after the moves
                // and before control goes back to the engine.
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
std::function<Sig> CallbackStorm::wrap(const std::shared_ptr<Hook>& hook, std::shared_ptr<void> handle) {
    return Wrapper<Sig>::make(this, hook, std::move(handle));
}

void CallbackStorm::checkCaptures(uint64_t expected, uint64_t token, const std::string& label, const Hook* hook) {
    if (_failed) return;
    // token and label are references to the callback's own captures, while expected was copied
    // before the moves ran. The token is compared first because a mismatch means the other
    // captures, the hook among them, are not to be read.
    if (token != expected) {
        fail("a running callback's captured state changed under it: it was destroyed while it ran");
        return;
    }
    const std::string again = "callback " + std::to_string(hook->id) + ", " + slotName(hook->slot) + " of " +
                              std::to_string(hook->owner);
    if (label != again) fail("a running callback's captured string changed under it (" + again + ")");
}

void CallbackStorm::retire(Slot slot, uint64_t owner) {
    auto it = _installed.find({static_cast<int>(slot), owner});
    if (it == _installed.end()) return;
    // The mark makes call() fail if the engine still uses the replaced callback. If the hook has
    // already expired there is nothing left to mark, and only the entry goes.
    if (auto hook = it->second.lock()) hook->retired = true;
    _installed.erase(it);
}

bool CallbackStorm::setCallback(Slot slot, uint64_t owner, bool clear) {
    // False means that nothing changed, because the owner has gone or the slot does not belong to
    // it. The meaning of owner follows the slot: a node's serial for buttons and node slots, a
    // probe's id for listener slots.
    if (slot == Slot::Activate) {
        auto* button = dynamic_cast<Button*>(nodeOf(owner));
        if (!button) return false;
        // retire() comes before install() because both use the same map key; the other way round
        // it would mark the new hook. When clearing, no hook is installed and the button gets an
        // empty callback.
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

void CallbackStorm::setNodeCallback(Node* node, Slot slot, bool clear) {
    const uint64_t owner = serialOf(node);
    // The callback replaced here may be the very one that is running. The old hook is retired but
    // still held by that call, so the call can finish, and only a fresh call to it fails.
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

void CallbackStorm::setListenerCallback(Probe& probe, Slot slot, bool clear) {
    retire(slot, probe.id);
    // The change excuses this listener from every dispatch already under way: finishDispatch()
    // does not demand that it heard them.
    disturb(probe);
    EventListener* listener = probe.listener;
    // These are lambdas so that nothing happens until a slot below needs it. A cleared slot
    // therefore installs no hook and makes no handle.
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
std::shared_ptr<void> CallbackStorm::unscheduler() {
    // Null simply means that the callback carries no handle.
    if (_avoid.count("handles")) return nullptr;
    std::vector<void*> targets;
    bool everything = chance(30);
    if (!_tickers.empty() && chance(30)) {
        targets.push_back(_tickers[pick(_tickers.size())]);
        everything = true;
    } else if (chance(50)) {
        // The addresses of the elements of _keys serve as scheduler keys; the integers in them are
        // not used here. The same addresses are used by finale() and by the Site of a per-frame
        // callback.
        for (int& key : _keys) targets.push_back(&key);
    } else {
        targets.push_back(&_keys[pick(kKeys)]);
    }
    // A shared_ptr<void> made from a shared_ptr<Unscheduler> keeps the right deleter, so dropping
    // the last reference runs Unscheduler's destructor although the type is hidden.
    return std::shared_ptr<Unscheduler>(new Unscheduler{_scheduler, std::move(targets), everything});
}

template <class R>
R CallbackStorm::call(const std::shared_ptr<Hook>& hook, const CallArgs& args) {
    // Counted before the quiet test, and across all callbacks, updates and timers of the frame. A
    // loop that keeps calling back is reported here instead of hanging the run, and being quiet
    // makes the rest of it cheap.
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    // For the bool callback R() is false, so a silenced touch listener declines the touch.
    if (_quiet) return R();
    count(slotName(hook->slot));
    if (hook->retired) {
        fail(std::string("a replaced ") + slotName(hook->slot) + " callback of " + std::to_string(hook->owner) +
             " was called again");
        return R();
    }
    // The hearing is checked and recorded before the moves run, because a move may remove this
    // listener or start another dispatch.
    if (isListenerSlot(hook->slot)) heard(hook->owner, args);
    if (isListenerSlot(hook->slot)) {
        // A listener without a node has node 0, which nodeOf() turns into null and checkOnstage()
        // accepts.
        if (Probe* probe = liveProbe(hook->owner)) checkOnstage(nodeOf(probe->node), "a listener", true);
    }
    if (_failed) return R();
    Site site;
    site.what = slotName(hook->slot);
    site.hook = hook.get();
    site.event = args.event;
    if (isNodeSlot(hook->slot) || hook->slot == Slot::Activate || hook->slot == Slot::Call) site.node = hook->owner;
    // The probe is looked up again rather than kept. It exists in the Site only as a node serial,
    // so moves that remove the listener leave nothing stale there.
    if (isListenerSlot(hook->slot)) {
        if (Probe* probe = liveProbe(hook->owner)) site.node = probe->node;
    }
    // For per-frame hooks owner is an index into _keys, not a serial or a probe id.
    if (hook->slot == Slot::PerFrame) site.frameKey = &_keys[hook->owner];
    ++_depth;
    storm(site, chance(isListenerSlot(hook->slot) ? 70 : 55) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
    // Only the touch-began callback returns a bool. The random answer makes listeners claim some
    // touches and refuse others, so both paths through the engine are used.
    if constexpr (std::is_same_v<R, bool>) return chance(50);
}

void CallbackStorm::lifeCycleFault(const Node* node, const char* what) {
    fail("node #" + std::to_string(serialOf(node)) + " " + what);
}

void CallbackStorm::onUpdate(Prop* prop) {
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    if (_quiet) return;
    count("update");
    checkOnstage(prop, "the update", false);
    Site site;
    site.what = "update";
    site.node = serialOf(prop);
    // An update scheduled by a node is keyed by the node itself, so a move can treat it like a
    // per-frame callback keyed by an element of _keys.
    site.frameKey = prop;
    ++_depth;
    storm(site, chance(30) ? 1 : 0);
    --_depth;
}

void CallbackStorm::onTimer(Ref* target, ScheduleSelector selector) {
    if (++_calls > kMaxCallsPerFrame) fail("the frame's walks do not end: more than 20000 callbacks in it");
    if (_quiet) return;
    count("timer");
    // A target that is not a Prop becomes null in this cast and so skips the stage check. Its Site
    // also keeps no node, only the target and the selector.
    checkOnstage(dynamic_cast<Prop*>(target), "a timer", false);
    Site site;
    site.what = "timer";
    site.timerTarget = target;
    site.selector = selector;
    if (auto* prop = dynamic_cast<Prop*>(target)) site.node = serialOf(prop);
    ++_depth;
    storm(site, chance(50) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
}

void CallbackStorm::storm(Site& site, int count) {
    // Two limits end the recursion. kMaxDepth bounds how deep callbacks nest, and _budget, which
    // step() refills once a frame, bounds the moves at all depths together. A deep callback can
    // therefore use up the moves an outer one had left.
    if (_quiet || _depth > kMaxDepth) return;
    for (int i = 0; i < count && _budget > 0 && !_failed; ++i) {
        --_budget;
        runMove(site);
    }
}

void CallbackStorm::runMove(Site& site) {
    const auto& table = moves();
    std::array<int, 64> weights{};
    int total = 0;
    for (size_t i = 0; i < table.size() && i < weights.size(); ++i) {
        const Move& move = table[i];
        // A weight of 0 bars the move. The factors multiply: a move of weight 5 with both
        // eventBias and selfBias, run from a listener's callback, weighs 5 * 4 * 3 = 60. Rows past
        // the 64th of the table are never weighed or picked.
        int weight = _avoid.count(move.name) ? 0 : move.weight;
        if (site.event && move.eventBias) weight *= 4;
        if (site.walk && move.walkBias) weight *= 4;
        if (site.hook && move.selfBias) weight *= 3;
        if (!_inFrame && move.run == &CallbackStorm::unscheduleAllMove) weight *= 4;
        weights[i] = weight;
        total += weight;
    }
    // A move returns false when it cannot apply here, and then another is drawn, four tries in
    // all. Only a move that was made is counted and followed by a tree check.
    for (int attempt = 0; attempt < 4 && total > 0; ++attempt) {
        // The roll is reduced row by row until it falls inside one. With weights 3, 0, 5 the total
        // is 8; a roll of 4 passes the first row and becomes 1, passes the zero row unchanged, and
        // stops at the third since 1 is less than 5. A zero row can never hold the roll.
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

void CallbackStorm::runActionOn(Node* node, const Site& site) {
    const uint64_t serial = serialOf(node);
    const float delays[] = {kFrameSeconds, 0.05f, 0.1f};
    const float delay = delays[pick(3)];
    // This hook is not put in _installed, so retire() cannot reach it. Several actions may call on
    // the same node at once, and none replaces another.
    auto hook = newHook(Slot::Call, serial);
    CallFunc* call = CallFunc::create(wrap<void()>(hook));
    Action* action = nullptr;
    // Repeating calls pile up: a few at a time keep the frames cheap.
    for (auto it = _repeating.begin(); it != _repeating.end();) it = it->expired() ? _repeating.erase(it) : std::next(it);
    if (_repeating.size() < kMaxRepeating && chance(40)) {
        _repeating.push_back(hook);
        // A repeating call waits at least 0.05 seconds between rounds, whichever delay was drawn;
        // a single call below may use the shorter one.
        action = RepeatForever::create(Sequence::create(DelayTime::create(std::max(delay, 0.05f)), call));
    } else {
        action = Sequence::create(DelayTime::create(delay), call);
    }
    note(site, "runs an action with a call on #%llu", static_cast<unsigned long long>(serial));
    node->runAction(action);
}

SchedulerFunc CallbackStorm::perFrameCallback(int key, std::shared_ptr<void> handle) {
    return wrap<void(float)>(newHook(Slot::PerFrame, static_cast<uint64_t>(key)), std::move(handle));
}

// ---- listeners and dispatches ----

Probe* CallbackStorm::liveProbe(uint64_t id) {
    auto it = _probes.find(id);
    // A removed probe counts as absent here although its record stays until the end of the step.
    // heard() searches _probes directly instead, because it has to tell when a removed listener is
    // called.
    return it == _probes.end() || it->second.removed ? nullptr : &it->second;
}

// The listener whose callback runs at the site, if it is still there.
Probe* CallbackStorm::ownProbe(const Site& site) {
    // Null also when the site is a timer, an update, a walk or a node callback, as none of these
    // runs on behalf of a listener.
    return site.hook && isListenerSlot(site.hook->slot) ? liveProbe(site.hook->owner) : nullptr;
}

Probe* CallbackStorm::anyLiveProbe() {
    std::vector<uint64_t> ids;
    for (const auto& [id, probe] : _probes) {
        if (!probe.removed) ids.push_back(id);
    }
    return ids.empty() ? nullptr : &_probes[ids[pick(ids.size())]];
}

// From here on the listener must hear nothing.
void CallbackStorm::removeProbe(Probe& probe) {
    // The flag is set before the engine is told, so a callback that arrives during the removal
    // itself already counts as a failure.
    probe.removed = true;
    disturb(probe);
    _dispatcher->removeEventListener(probe.listener);
}

// Mostly the kinds whose dispatch walks the listeners in place.
Kind CallbackStorm::randomKind() {
    const int roll = static_cast<int>(pick(100));
    // Out of 100 rolls, 35 give custom listeners, 20 keyboard, 15 acceleration and 15 for each of
    // the two touch kinds.
    if (roll < 35) return Kind::Custom;
    if (roll < 55) return Kind::Keyboard;
    if (roll < 70) return Kind::Acceleration;
    return roll < 85 ? Kind::OneByOne : Kind::AllAtOnce;
}

size_t CallbackStorm::liveProbes() const {
    size_t n = 0;
    for (const auto& [id, probe] : _probes) n += probe.removed ? 0 : 1;
    return n;
}

EventListener* CallbackStorm::makeListener(Probe& probe) {
    switch (probe.kind) {
        case Kind::Custom:
            // The chosen name is stored in the probe because hears() compares it with the event's
            // name to decide whether the listener is due.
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
void CallbackStorm::addListener(Kind kind, uint64_t node) {
    Probe& probe = _probes[_nextProbe];
    probe.id = _nextProbe++;
    probe.kind = kind;
    probe.node = node;
    // The ids of all dispatches now under way are saved before the listener is registered. heard()
    // fails if one of them reaches it, and hears() does not expect it to hear anything while any
    // of them still runs.
    probe.addedDuring = activeDispatches();
    probe.listener = makeListener(probe);
    if (Node* target = nodeOf(node)) {
        _dispatcher->addEventListenerWithSceneGraphPriority(probe.listener, target);
    } else {
        // A node that was asked for but has gone also ends here. The probe then forgets it, since
        // heard() expects the event's current target to match the probe's node, and null matches
        // 0.
        probe.node = 0;
        _dispatcher->addEventListenerWithFixedPriority(probe.listener, kFixedPriorities[pick(4)]);
    }
}

void CallbackStorm::disturb(Probe& probe) { probe.disturbed = ++_seq; }

// The listeners of the node (and, with subtree, of the nodes under it).
void CallbackStorm::disturbNode(uint64_t serial, bool subtree) {
    const Node* node = nodeOf(serial);
    for (auto& [id, probe] : _probes) {
        // Listeners with a fixed priority have no node, so a change in the tree does not excuse
        // them from hearing a dispatch.
        if (probe.removed || !probe.node) continue;
        const Node* own = nodeOf(probe.node);
        if (probe.node == serial || (subtree && node && own && isAncestor(node, own))) disturb(probe);
    }
}

std::vector<uint64_t> CallbackStorm::activeDispatches() const {
    std::vector<uint64_t> ids;
    for (const Dispatch* d : _dispatches) ids.push_back(d->id);
    return ids;
}

// Added while a dispatch still under way ran: it waits for the outermost one to end.
bool CallbackStorm::pending(const Probe& probe) const {
    for (uint64_t id : probe.addedDuring) {
        // _dispatches holds only those still running, so an id saved in addedDuring stops counting
        // once its dispatch has returned. A listener added in dispatch 7, itself nested in
        // dispatch 5, waits until both have ended.
        for (const Dispatch* d : _dispatches) {
            if (d->id == id) return true;
        }
    }
    return false;
}

// Whether the listener must hear the event if nothing changes while it is delivered.
bool CallbackStorm::hears(const Probe& probe, const Event* event) const {
    const EventListener* l = probe.listener;
    // The removed flag is tested first because the listener may no longer exist once it is set;
    // the tests after it read the listener.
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

void CallbackStorm::dispatch(Event* event) {
    // Past the limit the event is simply not sent, which stops listeners that dispatch from their
    // callbacks from nesting without end.
    if (_dispatches.size() >= kMaxDispatchDepth) return;
    Dispatch record;
    record.id = _nextDispatch++;
    record.event = event;
    record.touch = event->getType() == Event::Type::TOUCH;
    // The stamp is taken before the expected listeners are listed and before delivery, so any
    // disturbance caused by a callback of this dispatch is greater than it.
    record.startSeq = ++_seq;
    if (!record.touch) {
        for (const auto& [id, probe] : _probes) {
            if (hears(probe, event)) record.expected.push_back(id);
        }
    }
    // The record lives on this stack frame and is listed only while the engine delivers. heard()
    // fills it through the pointer, and the pop must come before the function returns. Nested
    // dispatches end in reverse order, so the last entry is always this one.
    _dispatches.push_back(&record);
    _dispatcher->dispatchEvent(event);
    _dispatches.pop_back();
    count("dispatch");
    finishDispatch(record);
}

// One phase of the given touches (ids 1, 2, ...) through the view, as the platform hands them over.
void CallbackStorm::touches(EventTouch::EventCode code, const std::vector<Vec2>& points) {
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (size_t i = 0; i < points.size(); ++i) {
        ids.push_back(static_cast<intptr_t>(i + 1));
        xs.push_back(points[i].x);
        // The points have their y axis pointing up while the view expects it pointing down, so a
        // point 10 above the bottom is handed over as kHeight - 10.
        ys.push_back(kHeight - points[i].y);
    }
    Dispatch record;
    record.id = _nextDispatch++;
    // The event is made inside the view, so the record starts without one and recordOf() fills it
    // in at the first hearing. No listeners are listed as expected either, so a touch that someone
    // misses is not reported.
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

Dispatch* CallbackStorm::recordOf(Event* event) {
    // Searched from the innermost dispatch outwards, since that is the one most likely to be
    // calling now.
    for (auto it = _dispatches.rbegin(); it != _dispatches.rend(); ++it) {
        if ((*it)->event == event) return *it;
    }
    if (event && event->getType() == Event::Type::TOUCH) {
        for (auto it = _dispatches.rbegin(); it != _dispatches.rend(); ++it) {
            // A touch event seen for the first time belongs to the innermost touch dispatch that
            // has no event yet. From then on the first loop finds it by its pointer.
            if ((*it)->touch && !(*it)->event) {
                (*it)->event = event;
                return *it;
            }
        }
    }
    return nullptr;
}

void CallbackStorm::heard(uint64_t probeId, const CallArgs& args) {
    const std::string who = "listener " + std::to_string(probeId);
    auto it = _probes.find(probeId);
    // Both forms of removal end here: a record still flagged in this step, and one that step() has
    // already erased.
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
    // The count is kept per listener and touch. A one-by-one listener may hear two fingers in one
    // dispatch as two entries of 1, but the same finger twice makes 2 and fails.
    if (++record->heard[{probeId, args.touch}] > 1) {
        fail(who + " (" + kKindNames[static_cast<int>(probe.kind)] + ", node " + std::to_string(probe.node) +
             ") heard one dispatch twice");
        return;
    }
    // This total covers all listeners of the dispatch, so it catches a dispatch that keeps
    // reaching new ones, which the count per listener cannot see. Stopping the event lets the
    // engine's loop end.
    if (++record->hearings > kMaxHearingsPerDispatch) {
        fail("a dispatch does not end: more than 400 listeners heard it");
        args.event->stopPropagation();
    }
}

void CallbackStorm::finishDispatch(const Dispatch& record) {
    // A stopped event rightly misses the listeners after the one that stopped it, so nothing can
    // be demanded of it.
    if (_failed || record.touch || record.event->isStopped()) return;
    for (uint64_t id : record.expected) {
        auto it = _probes.find(id);
        // Only a change after the start excuses a listener. For a dispatch begun at step 40, a
        // listener last disturbed at 38 must have heard it, while one disturbed at 43 need not
        // have.
        if (it == _probes.end() || it->second.disturbed > record.startSeq) continue;
        if (record.heard.count({id, nullptr})) continue;
        const Probe& probe = it->second;
        fail("listener " + std::to_string(id) + " (" + kKindNames[static_cast<int>(probe.kind)] + ", node " +
             std::to_string(probe.node) + ") was skipped by a dispatch it should have heard");
        return;
    }
}

// ---- walks by name ----

void CallbackStorm::enumerate(Node* origin, const std::string& name, bool recursive, bool splitting) {
    if (_walkDepth >= kMaxWalkDepth) return;
    Walk walk;
    // The stamp and the list of matches are taken before the engine's walk starts. Together they
    // say what the walk has to offer, whatever the callbacks do to the tree meanwhile.
    walk.startSeq = ++_seq;
    walk.name = name;
    walk.splitting = splitting;
    std::vector<uint64_t> path;
    collectMatches(origin, name, recursive, path, walk);
    ++_walkDepth;
    origin->enumerateChildren(recursive ? "//" + name : name, [this, &walk](Node* node) { return offer(walk, node); });
    --_walkDepth;
    count("walk");
    finishWalk(walk);
}

void CallbackStorm::collectMatches(const Node* node, const std::string& name, bool recursive, std::vector<uint64_t>& path,
                           Walk& walk) {
    if (path.size() > kMaxProps + 8) return;
    for (const Node* child : node->getChildren()) {
        const uint64_t serial = serialOf(child);
        // Children without a serial, such as button labels, cannot be followed by stamps and are
        // left out. The saved path holds the serials between the origin and the match, without the
        // origin itself, so a move of the origin excuses nothing.
        if (child->getName() == name && serial) walk.matches[serial] = path;
        if (recursive) {
            path.push_back(serial);
            collectMatches(child, name, recursive, path, walk);
            path.pop_back();
        }
    }
}

bool CallbackStorm::offer(Walk& walk, Node* node) {
    // Returning true tells the engine to stop the walk; every failure below does the same.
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
        // The stamp is read before the twin is made, and track() gives the twin that same value.
        // The twin thus counts as unmoved until it or one of its ancestors moves, and if the walk
        // then offers it, the check above fails.
        const uint64_t before = _seq;
        const uint64_t twin = addProp(node->getParent(), walk.name, node->getLocalZOrder());
        // Only beside a child still where the walk found it is the twin in the list being walked.
        if (stayed(walk, serial)) walk.born[twin] = before;
        note(site, "split #%llu: a twin #%llu beside it", static_cast<unsigned long long>(serial),
             static_cast<unsigned long long>(twin));
    }
    ++_depth;
    storm(site, chance(60) ? 1 + static_cast<int>(pick(2)) : 0);
    --_depth;
    // Some walks are ended early on purpose. finishWalk() then asks for nothing, because the
    // remaining matches were never due.
    if (chance(3)) walk.stopped = true;
    return walk.stopped || _failed;
}

// Whether the node or one of its ancestors changed place after the step.
bool CallbackStorm::movedSince(const Node* node, uint64_t seq) const {
    int steps = 0;
    // The climb follows the parents as they are now and includes the node itself, so moving any
    // ancestor counts as moving the node. stayed() uses the path saved at the start instead.
    for (const Node* n = node; n && steps < kParentBound; n = n->getParent(), ++steps) {
        if (movedAt(serialOf(n)) > seq) return true;
    }
    return false;
}

// A match that neither moved nor had an ancestor move since the walk began.
bool CallbackStorm::stayed(const Walk& walk, uint64_t serial) const {
    auto it = walk.matches.find(serial);
    // A node that is not among the matches, such as one born during the walk, never counts as
    // having stayed, so it can neither be missed nor wrongly offered twice.
    if (it == walk.matches.end() || movedAt(serial) > walk.startSeq) return false;
    for (uint64_t ancestor : it->second) {
        if (movedAt(ancestor) > walk.startSeq) return false;
    }
    return true;
}

// Every match that stayed where it was was offered.
void CallbackStorm::finishWalk(const Walk& walk) {
    if (_failed || walk.stopped) return;
    for (const auto& [serial, path] : walk.matches) {
        if (walk.offered.count(serial) || !stayed(walk, serial)) continue;
        fail("enumerateChildren(\"" + walk.name + "\") skipped #" + std::to_string(serial) +
             ", which stayed where it was");
        return;
    }
}

// ---- the run ----

void CallbackStorm::build() {
    _scene = Scene::create();
    track(_scene, Role::Fixture);
    _stage = Prop::create(this, "stage");
    track(_stage, Role::Stage);
    _scene->addChild(_stage);
    _menu = Menu::create();
    track(_menu, Role::Fixture);
    _scene->addChild(_menu, 1);
    for (int i = 0; i < 10; ++i) {
        // The first four props go straight under the stage, so it starts with children. The other
        // six go under any prop or the stage and make the tree deeper.
        Node* parent = i < 4 ? _stage : nodeOf(pickParent());
        addProp(parent, kNames[pick(3)], static_cast<int>(pick(5)) - 2);
    }
    for (int i = 0; i < 2; ++i) {
        Prop* root = Prop::create(this, kNames[pick(3)]);
        track(root, Role::Prop);
        decorate(root);
        // The run owns these roots, as no parent holds them. shutdown() gives the reference back,
        // and owned() counts everything beneath them as reachable.
        root->retain();
        _offstage.push_back(root);
        // Off the stage nothing enters: the new props stay.
        Node* mid = nodeOf(addProp(root, kNames[pick(3)], 0));
        addProp(mid, kNames[pick(3)], 0);
    }
    for (int i = 0; i < 4; ++i) addButton();
    for (int i = 0; i < 2; ++i) _tickers.push_back(new Ticker(this, _scheduler));
    // Node 0 gives each of these five listeners a fixed priority, so they start out independent of
    // the tree.
    for (int i = 0; i < 5; ++i) addListener(static_cast<Kind>(i), 0);
    Site site;
    site.what = "building";
    for (int i = 0; i < 3; ++i) schedulePerFrameMove(site);
    for (int i = 0; i < 2; ++i) scheduleTimerMove(site);
    _director->runWithScene(_scene);
    // This first frame runs before any step(), so _inFrame stays false during it.
    _frameFn();
}

void CallbackStorm::step() {
    ++_frame;
    // The input and the frame share one budget and one call count, so a busy input leaves the
    // frame fewer moves.
    _budget = kMovesPerFrame;
    _calls = 0;
    input();
    if (!_failed) {
        _inFrame = true;
        _frameFn();
        _inFrame = false;
    }
    // The strict checks run here because the engine has returned and no callback is half way
    // through a change. The tree is checked first, since checkRunning() climbs the parents.
    if (!_failed) checkTree(true);
    if (!_failed) checkRunning();
    // Removed listeners are forgotten between frames; one that is called after that fails the run.
    for (auto it = _probes.begin(); it != _probes.end();) it = it->second.removed ? _probes.erase(it) : std::next(it);
    // Expired entries do no harm, they only take room, so sweeping them every 64 frames is enough.
    // Hooks still alive stay in both containers.
    if (_frame % 64 == 0) {
        for (auto it = _installed.begin(); it != _installed.end();) it = it->second.expired() ? _installed.erase(it) : std::next(it);
        _hooks.erase(std::remove_if(_hooks.begin(), _hooks.end(), [](const auto& hook) { return hook.expired(); }),
                     _hooks.end());
    }
}

void CallbackStorm::input() {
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
void CallbackStorm::replenish(const Site& site) {
    // At most three props and two listeners are added per frame. If the population is five props
    // short, it takes two frames, three and then two, unless callbacks remove some meanwhile.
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
void CallbackStorm::tapButton() {
    const uint64_t serial = pickNode([](const Tracked& t) { return t.role == Role::Button; });
    auto* button = dynamic_cast<Button*>(nodeOf(serial));
    if (!button || !button->getParent()) return;
    const Size& size = button->getContentSize();
    // The middle of the button is turned into world coordinates once, before the touch begins.
    // After that the button is not used again, because a callback may have moved or freed it
    // between the phases.
    const Vec2 point = applyAffineTransformToPoint(Vec2(size.width / 2, size.height / 2),
                                                   button->getNodeToWorldAffineTransform());
    Site site;
    note(site, "tap on button #%llu at (%.0f, %.0f)", static_cast<unsigned long long>(serial), point.x, point.y);
    touches(EventTouch::EventCode::BEGAN, {point});
    if (chance(30)) touches(EventTouch::EventCode::MOVED, {point + Vec2(1, 1)});
    touches(chance(85) ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED, {point + Vec2(1, 1)});
}

void CallbackStorm::touchAnywhere() {
    std::vector<Vec2> points;
    const int fingers = chance(30) ? 2 : 1;
    for (int i = 0; i < fingers; ++i) {
        points.emplace_back(static_cast<float>(pick(static_cast<uint64_t>(kWidth))),
                            static_cast<float>(pick(static_cast<uint64_t>(kHeight))));
    }
    Site site;
    note(site, "%d finger(s) down at (%.0f, %.0f)", fingers, points[0].x, points[0].y);
    touches(EventTouch::EventCode::BEGAN, points);
    // Each finger moves by the same small step, so (10, 10) becomes (13, 8), and the touch ends or
    // is cancelled at that new place.
    for (Vec2& p : points) p += Vec2(3, -2);
    touches(EventTouch::EventCode::MOVED, points);
    touches(chance(80) ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED, points);
}

void CallbackStorm::dispatchCustom(const Site& site, const char* name) {
    // The event lives on this stack frame. dispatch() takes its record off the list before it
    // returns, so no record points at the event afterwards.
    EventCustom event(name);
    note(site, "dispatch \"%s\"", name);
    dispatch(&event);
}

void CallbackStorm::dispatchKey(const Site& site) {
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(pick(12)), chance(50));
    note(site, "dispatch a key %s", event.isPressed() ? "press" : "release");
    dispatch(&event);
}

void CallbackStorm::dispatchAcceleration(const Site& site) {
    // The first value runs from 0.0 to 0.9 in steps of 0.1, and the timestamp follows the frame
    // number rather than a clock, so a seed repeats the same samples.
    EventAcceleration event(Acceleration(0.1 * static_cast<double>(pick(10)), -0.5, 0.9, _frame * kFrameSeconds));
    note(site, "dispatch an acceleration sample");
    dispatch(&event);
}

void CallbackStorm::finale() {
    if (_failed || _avoid.count("handles")) return;
    Site site;
    site.what = "the end";
    // Earlier moves may have left any of the keys scheduled. Clearing them all first means that
    // the loop below starts with every key free.
    for (int& key : _keys) _scheduler->unscheduleUpdate(&key);
    std::vector<void*> keys;
    for (int& key : _keys) keys.push_back(&key);
    for (int key = 0; key < kKeys; ++key) {
        // Every callback gets its own handle, and each handle lists all the keys. The local
        // reference ends with each round, so the handle depends on its callback. Destroying one
        // callback therefore unschedules the others, whose handles do the same in turn while the
        // first removal is still going on.
        std::shared_ptr<void> handle(new Unscheduler{_scheduler, keys, false});
        _scheduler->schedulePerFrame(perFrameCallback(key, handle), &_keys[key], 0, false);
    }
    note(site, "every key has a per-frame callback whose handle unschedules every key");
}

// Gives up every reference of the run's own; the director's end frees the rest.
void CallbackStorm::shutdown() {
    // Set first, because the clean-up below and the director's end can still run callbacks, and
    // these must not make new moves on a tree that is being taken down.
    _quiet = true;
    for (Node* root : _offstage) {
        // cleanup() has to come before release(): actions still running on the root may hold
        // references to it, and releasing alone would then not free it.
        root->cleanup();
        root->release();
    }
    _offstage.clear();
    // Their actions hold the stranded nodes: a clean-up lets them go.
    for (uint64_t serial : _stranded) {
        // The serial is looked up because a stranded node may have been freed already, when its
        // last action ended.
        if (Node* node = nodeOf(serial)) node->cleanup();
    }
    _stranded.clear();
    // The tickers were made with new in build(), so this drops the reference the run has had since
    // then.
    for (Ticker* ticker : _tickers) ticker->release();
    _tickers.clear();
    // The scene and the menu go with the director without a word.
    _serials.erase(_scene);
    _serials.erase(_menu);
    // Fixtures have no destructor here that calls forget(), so their entries would stay in _nodes
    // for good. Once they are out, what nodesAlive() and survivors() show is only props, the stage
    // and buttons that still exist.
    for (auto it = _nodes.begin(); it != _nodes.end();) {
        it = it->second.role == Role::Fixture ? _nodes.erase(it) : std::next(it);
    }
}

}  // namespace ember::test::storm
