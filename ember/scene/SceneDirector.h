#pragma once

#include <vector>

#include "ember/core/Mat4.h"
#include "ember/core/Size.h"

namespace ember {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The director as the scene graph sees it: the subsystems nodes join, the window, the projection, the
// scene that runs and the three matrix stacks that node visits, cameras and programs read and write.
// The director of the frame loop derives from it; nothing in the scene knows more of the director.
// Main thread only.
class SceneDirector {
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

    // How the director is reached: the frame loop installs it before main runs, and each call makes
    // the director on first use.
    using InstanceFunction = SceneDirector* (*)();
    static void setInstanceFunction(InstanceFunction function);
    // The director; null in a program without the frame loop.
    static SceneDirector* getInstance();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    Scene* getRunningScene() const { return _runningScene; }
    // The single texture cache, made again when a reset destroyed it.
    virtual TextureCache* getTextureCache() = 0;

    // The design resolution size, in points.
    const Size& getWinSize() const { return _winSizeInPoints; }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    Projection getProjection() const { return _projection; }
    // The eye distance of the 3-D projection: the window height / 1.1566.
    float getZEye() const;

    // The scene takes the top of the stack and runs from the next switch; the leaving one is cleaned
    // up. Before any scene runs it acts as runWithScene.
    virtual void replaceScene(Scene* scene) = 0;
    // Whether the scene that runs has left the stack, so that it is cleaned up once it stops running.
    bool isSendCleanupToScene() const { return _sendCleanupScene; }
    // The scene the next switch runs; null when no change is pending.
    virtual Scene* getNextScene() const = 0;
    virtual bool isSceneOnStack(const Scene* scene) const = 0;
    // A transition at its end: the incoming scene takes the transition's place on the stack and runs
    // from the next switch. Only the running transition on top of the stack, with no other change
    // pending, hands over; otherwise nothing changes and the answer is false.
    virtual bool handOverScene(Scene* transition, Scene* incoming) = 0;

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
    // pushMatrix then loadMatrix of the model-view stack, and its pop, in one step each: every node
    // visit does this.
    void pushModelViewMatrix(const Mat4& mat) { _modelViewMatrixStack.push_back(mat); }
    void popModelViewMatrix() {
        if (_modelViewMatrixStack.size() > 1) {
            _modelViewMatrixStack.pop_back();
        } else {
            popMatrix(MatrixStackType::MODELVIEW);
        }
    }
    // The top of the stack; a type other than PROJECTION and TEXTURE reads the model-view stack.
    const Mat4& getMatrix(MatrixStackType type) const;

protected:
    SceneDirector() = default;
    virtual ~SceneDirector() = default;
    SceneDirector(const SceneDirector&) = delete;
    SceneDirector& operator=(const SceneDirector&) = delete;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;
    Scene* _runningScene = nullptr;
    bool _sendCleanupScene = false;
    Projection _projection = Projection::THREE_D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

private:
    // Null for a type other than the three.
    std::vector<Mat4>* matrixStack(MatrixStackType type);
};

}  // namespace ember
