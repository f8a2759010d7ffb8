#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/core/Timer.h"
#include "ember/core/TimerTargetSelector.h"
#include "ember/core/Vector.h"

namespace ember {

// A per-frame callback, given the frame's (scaled) time step.
using SchedulerFunc = std::function<void(float)>;

// The director's clock distributor. One update per frame runs, in this order: the per-frame entries
// with negative priority (ascending), those with priority 0 (in scheduling order), those with positive
// priority (ascending); then the interval timers, target by target in the order the targets got their
// first timer; then the functions handed over from other threads.
//
// Targets are plain addresses and are never retained. A target has at most one per-frame entry and
// one timer per member function. A per-frame entry removed while the update runs stops at once and
// leaves the tables when the update is over; a timer removed by its own trigger fires no more and is
// kept alive until its step ends. A removed callback is destroyed only once it is out of the tables,
// so what its captures do when they are destroyed (unschedule or schedule anything) is safe; an
// entry scheduled then is kept, except while the scheduler itself is being destroyed.
//
// Everything but performInMainLoop belongs to the main thread.
class Scheduler : public Ref {
public:
    // The per-frame priority of the action manager: before every other per-frame entry.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    // A timer owned by a script binding.
    class ScriptTimerEntry : public Ref {
    public:
        // Retains the timer.
        ScriptTimerEntry(Timer* timer, bool paused);
        ~ScriptTimerEntry() override;

        Timer* getTimer() const { return _timer; }
        bool isPaused() const { return _paused; }
        bool isMarkedForDeletion() const { return _markedForDeletion; }
        void markForDeletion() { _markedForDeletion = true; }

    private:
        Timer* _timer;
        bool _paused;
        bool _markedForDeletion;
    };

    Scheduler();
    // Unschedules everything first.
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // Every time step is multiplied by it; functions from other threads are not affected.
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One clock step with the frame's time step. Calling it again from inside a callback does
    // nothing.
    void update(float dt);

    // Adds the target's per-frame entry, or refreshes its paused flag (and takes it back from a
    // removal still pending). A different priority replaces the entry, except during the update,
    // where the old priority and callback stay.
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);
    // A per-frame entry calling target->update(dt).
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void unscheduleUpdate(void* target);

    // Creates the target's timer for the selector. Scheduling a selector the target already has only
    // changes its interval (repeat, delay and the time counted so far stay). The paused flag applies
    // when this is the target's first timer; otherwise the target keeps its own.
    void schedule(ScheduleSelector selector, Ref* target, float interval, uint32_t repeat, float delay,
                  bool paused);
    // Repeats until unscheduled, no delay.
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);
    void unschedule(ScheduleSelector selector, Ref* target);

    // All timers and the per-frame entry of the target.
    void unscheduleAllForTarget(void* target);
    // Every timer, with its target's per-frame entry, and every other per-frame entry whose
    // priority is at least minPriority.
    void unscheduleAllWithMinPriority(int minPriority);
    // Everything, the action manager's update included.
    void unscheduleAll();

    // Paused timers keep the time they have counted and go on from it when resumed.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    // Pauses every target with timers and every per-frame entry; gives the targets that this call
    // paused (those that were paused already are left out, so resumeTargets leaves them paused).
    std::set<void*> pauseAllTargets();
    // Same, but only the per-frame entries whose priority is at least minPriority; timers have no
    // priority and are all paused.
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targets);

    // Runs the function on the main thread at the next main-loop tick (or at the end of an update
    // that comes first). Callable from any thread.
    void performInMainLoop(const std::function<void()>& function);
    // Runs the functions handed over so far in the order they came; those handed over while they run
    // wait for the next call. The director's main loop calls it on every tick, paused or stopped;
    // update calls it as its last step.
    void performHandedOverFunctions();

private:
    struct ListEntry;
    struct HashUpdateEntry;
    struct HashTimerEntry;

    void removeTimerElement(HashTimerEntry* element);
    // An element left with no timer goes now, or once the pass stepping it is over.
    void releaseTimerElement(HashTimerEntry* element);
    // Unlinks the record's entry and frees both; the callback is handed back to be destroyed by the
    // caller once the tables are whole.
    SchedulerFunc detachUpdateEntry(HashUpdateEntry* record);
    // The target's entry detached, its callback handed back; during the update it is only marked, and
    // nothing comes back.
    SchedulerFunc takeUpdateEntry(void* target);
    // Destroys the function objects first to last; what their captures do then finds the tables whole.
    template <typename F>
    static void destroyInOrder(std::vector<F>& functions);
    void appendIn(ListEntry** list, const SchedulerFunc& callback, void* target, bool paused);
    void priorityIn(ListEntry** list, const SchedulerFunc& callback, void* target, int priority, bool paused);
    void addUpdateRecord(ListEntry** list, ListEntry* entry);
    // Drops every timer of the element, keeping the one being stepped alive until its step ends.
    void dropTimers(HashTimerEntry* element);

    // The steps of update: the per-frame entries by priority, the timers target by target, the
    // entries removed meanwhile, the script timers, and the functions handed over from other threads.
    void runUpdateEntries(float dt);
    void runTimers(float dt);
    void removeDeletedUpdateEntries();
    void runScriptTimers(float dt);
    // Calls `step` for each per-frame entry, negative priorities first; `step` may unlink the entry.
    template <typename Step>
    void forEachUpdateEntry(Step step);

    float _timeScale;

    ListEntry* _updatesNegList;
    ListEntry* _updates0List;
    ListEntry* _updatesPosList;
    HashUpdateEntry* _hashForUpdates;

    HashTimerEntry* _hashForTimers;
    HashTimerEntry* _currentTarget;
    bool _currentTargetSalvaged;
    bool _updateHashLocked;

    Vector<ScriptTimerEntry*> _scriptHandlerEntries;

    // Appended to and taken under the mutex; the flag lets the update skip the lock when nothing
    // was handed over.
    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    std::atomic<bool> _functionsPending;
    // Set, under the mutex, when the destructor begins: nothing more is scheduled or handed over.
    bool _shuttingDown = false;
};

}  // namespace ember
