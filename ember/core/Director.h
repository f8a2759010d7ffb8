#pragma once

#include "ember/core/Ref.h"
#include "ember/core/Vector.h"

namespace ember {

class EventCustom;
class EventDispatcher;
class Scene;
class Scheduler;

// The single owner of the frame: it owns the scheduler, the event dispatcher and the director's
// custom events, and holds the running scene and the scene stack. Main thread only.
class Director : public Ref {
public:
    // Created (and initialised) on first use.
    static Director* getInstance();

    ~Director() override;

    virtual bool init();

    Scheduler* getScheduler() const { return _scheduler; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Scene* getRunningScene() const { return _runningScene; }

    // The scene goes on the stack and runs from the next scene switch; the current one stays alive.
    void pushScene(Scene* scene);
    // The top scene leaves the stack and the one below runs from the next switch; with none left the
    // director ends.
    void popScene();
    // Marks the director to be purged at the next tick of the main loop.
    void end() { _purgeDirectorInNextLoop = true; }

    // The scene switch of a frame: the pending scene becomes the running one.
    void setNextScene();

    // Ends the running scene, unschedules everything, removes every listener but the engine's
    // internal ones and empties the scene stack.
    void reset();

protected:
    Director();

private:
    bool _purgeDirectorInNextLoop = false;
    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupScene = false;
    Vector<Scene*> _scenesStack;
};

}  // namespace ember
