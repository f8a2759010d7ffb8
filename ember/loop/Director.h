#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ember/core/HeldFunction.h"
#include "ember/core/Mat4.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/TimeOfDay.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vector.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace experimental {
class FrameBuffer;
}

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The single owner of the frame loop. It owns the scheduler, the event dispatcher, the renderer, the
// texture cache and five custom events; it holds the GL view, the running scene and the scene stack,
// and keeps the three matrix stacks that node visits, cameras and programs read and write (the part
// the scene graph sees is SceneDirector). A host loop calls mainLoop once per tick; everything the
// engine does per frame starts there. Main thread only.
//
// The director's custom events, each carrying the director as its user data:
//   "director_projection_changed"  at the end of every setProjection
//   "director_before_update"       before the scheduler's update, only when not paused
//   "director_after_update"        after the scheduler's update, only when not paused
//   "director_after_visit"         after the running scene has rendered
//   "director_after_draw"          after the renderer has drawn the frame
class Director : public Ref, public SceneDirector {
public:
    // Receives the animation interval whenever the animation starts, so that the host re-arms its
    // timer. The application object plugs in here.
    using AnimationIntervalHandler = HeldFunction<void(float seconds)>;

    // Created (and initialised) on first use; after a purge the next call creates a fresh director.
    static Director* getInstance();

    ~Director() override;

    // Always true.
    virtual bool init();
    // The host-facing operations of the concrete director.
    virtual void setAnimationInterval(float interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    // One host tick.
    virtual void mainLoop() = 0;

    // Reads "ember.fps", "ember.display_fps" and "ember.gl.projection" from the configuration.
    void setDefaultValues();

    // One frame.
    void drawScene();
    void calculateDeltaTime();

    // Frames go on being drawn, at four a second, but no update runs until resume.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Marks the director to be purged at the next tick of the main loop; nothing else.
    void end() { _purgeDirectorInNextLoop = true; }
    // Whether the next tick purges (and so destroys) the director.
    bool isPurgeDirectorInNextLoop() const { return _purgeDirectorInNextLoop; }
    // Reset, end the GL view, release the director (which destroys it).
    void purgeDirector();
    // Ends the running scene, unschedules everything, removes every listener but the engine's
    // internal ones, empties the scene stack, stops the animation and destroys the caches.
    void reset();
    // Reset, then sets the engine up again to run from scratch.
    void restartDirector();

    // Attaches the view (retained): its design size becomes the window size, the GL defaults and the
    // projection are applied and the event dispatcher starts delivering. The same view again does
    // nothing.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _openGLView; }
    // GL defaults and the current projection; the view calls it again when its design size changes.
    void setGLDefaultValues();

    Console* getConsole() const { return _console; }
    float getDeltaTime() const { return _deltaTime; }
    float getAnimationInterval() const { return _animationInterval; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // The single texture cache. A director used again after a reset gets a new one.
    TextureCache* getTextureCache() override;
    void createTextureCache();
    // Stops the cache's loader thread, waits for it and lets the cache go.
    void destroyTextureCache();

    // Drawn after the scene every frame when set (retained).
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode; }

    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    // The filtered frames per second and seconds per frame of the statistics.
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The three statistics labels, made by the first frame that shows them; null before that, after a
    // reset and when the built-in picture cannot be made into a texture.
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    Size getWinSizeInPixels() const;
    // The view's visible part of the design area; zero without a view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    static void setAnimationIntervalHandler(AnimationIntervalHandler handler);

    // ---- Scene stack ----

    // Pushes the first scene and starts the animation.
    void runWithScene(Scene* scene);
    // The scene goes on the stack and runs from the next scene switch; the current one stays alive.
    void pushScene(Scene* scene);
    // The scene takes the top of the stack and runs from the next switch; the leaving one is cleaned
    // up. Before any scene runs it acts as runWithScene.
    void replaceScene(Scene* scene) override;
    // The top scene leaves the stack and the one below runs from the next switch; with none left the
    // director ends.
    void popScene();
    // Pops every scene above the root, which runs from the next switch.
    void popToRootScene() { popToSceneStackLevel(1); }
    // Pops scenes (each exited and cleaned up) until `level` remain; level 0 ends the director.
    void popToSceneStackLevel(int level);
    // The frame's switch step: the pending scene becomes the running one. A transition coming in
    // takes the leaving scene over and exits it itself, and one handing over has entered its incoming
    // scene already. A switch to the running scene changes nothing.
    void setNextScene();
    const Vector<Scene*>& getScenesStack() const { return _scenesStack; }
    Scene* getNextScene() const override { return _nextScene; }
    bool isSceneOnStack(const Scene* scene) const override;
    bool handOverScene(Scene* transition, Scene* incoming) override;

    // ---- Projection and coordinates ----

    // Sets the viewport to the window and the projection and model-view tops for the projection,
    // then posts "director_projection_changed". CUSTOM leaves the matrices to the caller.
    void setProjection(Projection projection);

    // A point of the view (design units, origin at the top left, y down) in world coordinates, on
    // the plane through the world origin.
    Vec2 convertToGL(const Vec2& point) const;
    // A world point (on the plane z = 0) as a point of the view.
    Vec2 convertToUI(const Vec2& point) const;

protected:
    Director();

    // Hands the animation interval to the host (the application object).
    void announceAnimationInterval();
    // The action manager's per-frame update, at the system priority.
    void scheduleActionManager();

    // The statistics display: filters the frame time, sets the three labels' texts and queues them
    // (frame step 9), and filters the cost of the frame (step 15).
    void showStats();
    void calculateMPF();
    // (Re)makes the three statistics labels over the built-in picture, keeping their texts.
    void createStatsLabel();

    // A scene just taken off the stack (the caller holds it): cleaned up now, unless it is still on the
    // stack or still runs (the switch, or the transition that shows it, exits and cleans it up).
    void letGoOfScene(Scene* scene);
    // After every change of the stack.
    void noteStackChange();

private:
    friend class GLView;
    class Environment;

protected:
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 1.0f / 60;
    float _oldAnimationInterval = 1.0f / 60;

    bool _displayStats = false;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;
    Scene* _nextScene = nullptr;
    Vector<Scene*> _scenesStack;

    TimeOfDay _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Node* _notificationNode = nullptr;
    Console* _console = nullptr;
    experimental::FrameBuffer* _defaultFBO = nullptr;
    bool _isStatusLabelUpdated = true;
    std::unique_ptr<Environment> _environment;
};

}  // namespace ember
