#pragma once

#include <vector>

#include "ember/core/Mat4.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vector.h"

namespace ember {

class EventCustom;
class EventDispatcher;
class GLView;
class Scene;
class Scheduler;

// The single owner of the frame: it owns the scheduler, the event dispatcher and the director's
// custom events, holds the GL view, the running scene and the scene stack, and keeps the three matrix
// stacks that node visits, cameras and programs read and write. Main thread only.
class Director : public Ref {
public:
    enum class Projection : int {
        TWO_D = 0,
        THREE_D = 1,
        CUSTOM = 2,
    };

    enum class MatrixStackType : int {
        MODELVIEW = 0,
        PROJECTION = 1,
        TEXTURE = 2,
    };

    // Created (and initialised) on first use.
    static Director* getInstance();

    ~Director() override;

    virtual bool init();

    Scheduler* getScheduler() const { return _scheduler; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Scene* getRunningScene() const { return _runningScene; }
    GLView* getOpenGLView() const { return _openGLView; }

    // Attaches the view (retained): its design size becomes the window size, the GL defaults and the
    // projection are applied and the event dispatcher starts delivering. The same view again does
    // nothing.
    void setOpenGLView(GLView* view);
    // GL defaults and the current projection; the view calls it again when its design size changes.
    void setGLDefaultValues();

    // ---- Scene stack ----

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

    // ---- Matrix stacks ----

    // Each stack emptied down to one identity matrix.
    void resetMatrixStack();
    // A type other than the three leaves every stack as it is.
    void pushMatrix(MatrixStackType type);
    // The last matrix of a stack is never popped: readers always find a top.
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    // top = top * mat.
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    // The top of the stack; a type other than PROJECTION and TEXTURE reads the model-view stack.
    const Mat4& getMatrix(MatrixStackType type) const;

    // ---- Projection and coordinates ----

    // Sets the viewport to the window and the projection and model-view tops for the projection,
    // then posts "director_projection_changed". CUSTOM leaves the matrices to the caller.
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    // The eye distance of the 3-D projection: the window height / 1.1566.
    float getZEye() const;

    // A point of the view (design units, origin at the top left, y down) in world coordinates.
    Vec2 convertToGL(const Vec2& point) const;
    // A world point (on the plane z = 0) as a point of the view.
    Vec2 convertToUI(const Vec2& point) const;

    // The design resolution size, in points.
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }

protected:
    Director();

private:
    friend class GLView;

    // Null for a type other than the three.
    std::vector<Mat4>* matrixStack(MatrixStackType type);

    bool _purgeDirectorInNextLoop = false;
    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    GLView* _openGLView = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupScene = false;
    Vector<Scene*> _scenesStack;
    Projection _projection = Projection::THREE_D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
};

}  // namespace ember
