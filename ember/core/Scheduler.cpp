#include "ember/core/Scheduler.h"

#include <uthash.h>
#include <utlist.h>

#include <initializer_list>
#include <new>
#include <utility>

#include "ember/core/Assert.h"
#include "ember/core/Log.h"
#include "ember/core/RefArray.h"

namespace ember {

// One per-frame entry, linked into the list of its priority class.
struct Scheduler::ListEntry {
    ListEntry* prev;
    ListEntry* next;
    SchedulerFunc callback;
    void* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Target -> its per-frame entry and the list that holds it.
struct Scheduler::HashUpdateEntry {
    ListEntry** list;
    ListEntry* entry;
    void* target;
    UT_hash_handle hh;
};

// Target -> its timers. The table keeps insertion order, which is the order of the timer pass.
struct Scheduler::HashTimerEntry {
    RefArray* timers;
    void* target;
    int64_t timerIndex;
    Timer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr int64_t kTimersPerTarget = 10;
constexpr ssize_t kScriptEntriesReserved = 20;
constexpr size_t kFunctionsReserved = 30;

}  // namespace

Scheduler::ScriptTimerEntry::ScriptTimerEntry(Timer* timer, bool paused)
    : _timer(timer), _paused(paused), _markedForDeletion(false) {
    if (_timer) _timer->retain();
}

Scheduler::ScriptTimerEntry::~ScriptTimerEntry() {
    if (_timer) _timer->release();
}

Scheduler::Scheduler()
    : _timeScale(1.0f),
      _updatesNegList(nullptr),
      _updates0List(nullptr),
      _updatesPosList(nullptr),
      _hashForUpdates(nullptr),
      _hashForTimers(nullptr),
      _currentTarget(nullptr),
      _currentTargetSalvaged(false),
      _updateHashLocked(false),
      _functionsPending(false) {
    _scriptHandlerEntries.reserve(kScriptEntriesReserved);
    _functionsToPerform.reserve(kFunctionsReserved);
}

Scheduler::~Scheduler() {
    // What the callbacks' captures schedule while they are destroyed would outlive the scheduler: it
    // is refused from here on.
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        _shuttingDown = true;
    }
    unscheduleAll();
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
    }
    // Outside the lock and while the members still live: a capture may hand over a function again.
    destroyInOrder(functions);
}

// ---- Timers ----

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused) {
    EMBER_ASSERT(target != nullptr, "Scheduler: a timer needs a target");
    if (!target) return;
    if (_shuttingDown) {
        log("Scheduler::schedule: the scheduler is being destroyed; the timer is refused");
        return;
    }

    void* key = target;
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element) {
        element = new (std::nothrow) HashTimerEntry();
        if (!element) {
            log("Scheduler::schedule: out of memory scheduling a timer");
            return;
        }
        element->target = key;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }

    if (!element->timers) {
        element->timers = RefArray::create(kTimersPerTarget);
    } else {
        for (int64_t i = 0; i < element->timers->count; ++i) {
            auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
            if (timer && timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
        RefArray::ensureExtraCapacity(element->timers, 1);
    }

    auto* timer = new (std::nothrow) TimerTargetSelector();
    if (!element->timers || !timer) {
        log("Scheduler::schedule: out of memory scheduling a timer");
        delete timer;
        if (!element->timers || element->timers->count == 0) releaseTimerElement(element);
        return;
    }
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    RefArray::appendWithResize(element->timers, timer);
    timer->release();
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target) {
    if (!selector || !target) return;

    void* key = target;
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element || !element->timers) return;

    for (int64_t i = 0; i < element->timers->count; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (!timer || timer->getSelector() != selector) continue;

        // A timer removed by its own trigger lives until its step is over.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        timer->setAborted();
        RefArray::removeAt(element->timers, i, true);

        // Keep the running pass on the timer that followed the removed one.
        if (element->timerIndex >= i) element->timerIndex--;

        if (element->timers->count == 0) releaseTimerElement(element);
        return;
    }
}

void Scheduler::dropTimers(HashTimerEntry* element) {
    if (!element->timers) return;
    Timer* current = element->currentTimer;
    if (current && !element->currentTimerSalvaged && RefArray::contains(element->timers, current)) {
        current->retain();
        element->currentTimerSalvaged = true;
    }
    for (int64_t i = 0; i < element->timers->count; ++i) {
        static_cast<Timer*>(element->timers->items[i])->setAborted();
    }
    RefArray::removeAll(element->timers);
}

void Scheduler::removeTimerElement(HashTimerEntry* element) {
    RefArray::destroy(element->timers);
    HASH_DEL(_hashForTimers, element);
    delete element;
}

void Scheduler::releaseTimerElement(HashTimerEntry* element) {
    if (element == _currentTarget) {
        _currentTargetSalvaged = true;
    } else {
        removeTimerElement(element);
    }
}

// ---- Per-frame entries ----

void Scheduler::addUpdateRecord(ListEntry** list, ListEntry* entry) {
    auto* record = new HashUpdateEntry();
    record->list = list;
    record->entry = entry;
    record->target = entry->target;
    HASH_ADD_PTR(_hashForUpdates, target, record);
}

void Scheduler::appendIn(ListEntry** list, const SchedulerFunc& callback, void* target, bool paused) {
    auto* entry = new ListEntry{nullptr, nullptr, callback, target, 0, paused, false};
    DL_APPEND(*list, entry);
    addUpdateRecord(list, entry);
}

void Scheduler::priorityIn(ListEntry** list, const SchedulerFunc& callback, void* target, int priority,
                           bool paused) {
    auto* entry = new ListEntry{nullptr, nullptr, callback, target, priority, paused, false};
    // After every entry of the same priority.
    ListEntry* after = nullptr;
    for (ListEntry* element = *list; element; element = element->next) {
        if (element->priority > priority) {
            after = element;
            break;
        }
    }
    if (after) {
        DL_PREPEND_ELEM(*list, after, entry);
    } else {
        DL_APPEND(*list, entry);
    }
    addUpdateRecord(list, entry);
}

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused) {
    EMBER_ASSERT(target != nullptr, "Scheduler: a per-frame entry needs a target");
    if (!target) return;
    if (_shuttingDown) {
        log("Scheduler::schedulePerFrame: the scheduler is being destroyed; the entry is refused");
        return;
    }

    HashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    // The replaced callback goes last, when the new entry is in place.
    SchedulerFunc replaced;
    if (record) {
        // The lists cannot be relinked while the update walks them: a new priority waits for a
        // call outside the update.
        if (record->entry->priority == priority || _updateHashLocked) {
            record->entry->markedForDeletion = false;
            record->entry->paused = paused;
            return;
        }
        replaced = detachUpdateEntry(record);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    // The callback handed back is destroyed at the end of this statement, with the tables whole
    // again: its captures may schedule or unschedule anything.
    takeUpdateEntry(target);
}

SchedulerFunc Scheduler::takeUpdateEntry(void* target) {
    HashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (!record) return nullptr;
    if (_updateHashLocked) {
        record->entry->markedForDeletion = true;
        return nullptr;
    }
    return detachUpdateEntry(record);
}

SchedulerFunc Scheduler::detachUpdateEntry(HashUpdateEntry* record) {
    ListEntry* entry = record->entry;
    DL_DELETE(*record->list, entry);
    HASH_DEL(_hashForUpdates, record);
    delete record;
    SchedulerFunc callback = std::move(entry->callback);
    delete entry;
    return callback;
}

template <typename F>
void Scheduler::destroyInOrder(std::vector<F>& functions) {
    for (F& function : functions) function = nullptr;
    functions.clear();
}

// ---- Removing and pausing by target ----

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        dropTimers(element);
        releaseTimerElement(element);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Everything is taken out of the tables first and the callbacks are destroyed after: their
    // captures may schedule or unschedule anything, which no walk could survive.
    std::vector<SchedulerFunc> taken;
    HashTimerEntry* element = nullptr;
    HashTimerEntry* nextElement = nullptr;
    HASH_ITER(hh, _hashForTimers, element, nextElement) {
        void* target = element->target;
        dropTimers(element);
        releaseTimerElement(element);
        taken.push_back(takeUpdateEntry(target));
    }

    ListEntry* entry = nullptr;
    ListEntry* nextEntry = nullptr;
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, nextEntry) {
            if (entry->priority >= minPriority) taken.push_back(takeUpdateEntry(entry->target));
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, nextEntry) {
            taken.push_back(takeUpdateEntry(entry->target));
        }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, nextEntry) {
        if (entry->priority >= minPriority) taken.push_back(takeUpdateEntry(entry->target));
    }

    _scriptHandlerEntries.clear();
    destroyInOrder(taken);
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(INT_MIN);
}

void Scheduler::pauseTarget(void* target) {
    if (!target) return;
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) element->paused = true;
    HashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record) record->entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (!target) return;
    HashTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) element->paused = false;
    HashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record) record->entry->paused = false;
}

std::set<void*> Scheduler::pauseAllTargets() {
    return pauseAllTargetsWithMinPriority(INT_MIN);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    std::set<void*> paused;
    for (HashTimerEntry* element = _hashForTimers; element;
         element = static_cast<HashTimerEntry*>(element->hh.next)) {
        if (element->paused) continue;
        element->paused = true;
        paused.insert(element->target);
    }

    auto pauseEntry = [&paused](ListEntry* entry) {
        if (entry->paused) return;
        entry->paused = true;
        paused.insert(entry->target);
    };
    ListEntry* entry = nullptr;
    if (minPriority < 0) {
        DL_FOREACH(_updatesNegList, entry) {
            if (entry->priority >= minPriority) pauseEntry(entry);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH(_updates0List, entry) {
            pauseEntry(entry);
        }
    }
    DL_FOREACH(_updatesPosList, entry) {
        if (entry->priority >= minPriority) pauseEntry(entry);
    }
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targets) {
    for (void* target : targets) resumeTarget(target);
}

// ---- Functions from other threads ----

void Scheduler::performInMainLoop(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    if (_shuttingDown) {
        log("Scheduler::performInMainLoop: the scheduler is being destroyed; the function is dropped");
        return;
    }
    _functionsToPerform.push_back(function);
    _functionsPending.store(true, std::memory_order_release);
}

// ---- The clock step ----

template <typename Step>
void Scheduler::forEachUpdateEntry(Step step) {
    ListEntry* entry = nullptr;
    ListEntry* nextEntry = nullptr;
    // Each head is read when its walk starts: an entry scheduled by an earlier list's step runs too.
    for (ListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        DL_FOREACH_SAFE(*list, entry, nextEntry) {
            step(entry);
        }
    }
}

void Scheduler::update(float dt) {
    if (_updateHashLocked) {
        log("Scheduler::update: update called from inside an update, ignored");
        return;
    }
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    runUpdateEntries(dt);
    runTimers(dt);
    removeDeletedUpdateEntries();

    _updateHashLocked = false;

    runScriptTimers(dt);
    performHandedOverFunctions();
}

void Scheduler::runUpdateEntries(float dt) {
    // Nothing is unlinked while locked, so the entry taken ahead stays valid.
    forEachUpdateEntry([dt](ListEntry* entry) {
        if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
    });
}

void Scheduler::runTimers(float dt) {
    // The record being stepped is never freed by its own timers; it is dropped here once its pass is
    // over and it has no timer left.
    for (HashTimerEntry* element = _hashForTimers; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;
        // A timer may pause its own target (its node leaves the scene): the rest wait for the resume.
        if (!element->paused) {
            for (element->timerIndex = 0;
                 !element->paused && element->timers && element->timerIndex < element->timers->count;
                 ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt, &element->paused);
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }
        HashTimerEntry* next = static_cast<HashTimerEntry*>(element->hh.next);
        if (_currentTargetSalvaged && (!element->timers || element->timers->count == 0)) {
            removeTimerElement(element);
        }
        element = next;
    }
    // The last record may be gone: nothing after the pass may take a new record for it.
    _currentTarget = nullptr;
}

void Scheduler::removeDeletedUpdateEntries() {
    // The marked entries leave the lists before their callbacks are destroyed; the captures'
    // destructors may mark further entries, which go in the same step.
    for (;;) {
        std::vector<SchedulerFunc> removed;
        forEachUpdateEntry([this, &removed](ListEntry* entry) {
            if (!entry->markedForDeletion) return;
            HashUpdateEntry* record = nullptr;
            HASH_FIND_PTR(_hashForUpdates, &entry->target, record);
            if (record) removed.push_back(detachUpdateEntry(record));
        });
        if (removed.empty()) return;
        destroyInOrder(removed);
    }
}

void Scheduler::runScriptTimers(float dt) {
    for (ssize_t i = _scriptHandlerEntries.size() - 1; i >= 0; --i) {
        ScriptTimerEntry* scriptEntry = _scriptHandlerEntries.at(i);
        if (scriptEntry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(i);
        } else if (!scriptEntry->isPaused()) {
            scriptEntry->getTimer()->update(dt);
        }
    }
}

void Scheduler::performHandedOverFunctions() {
    if (!_functionsPending.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
        _functionsPending.store(false, std::memory_order_relaxed);
    }
    // Outside the lock: a function may hand over further functions, which wait for the next update.
    for (const auto& function : functions) function();
}

}  // namespace ember
