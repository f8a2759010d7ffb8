/*
 * Keeps the state a frame is drawn from: the running and pending scenes, the scene stack, three
 * matrix stacks and the current projection. pushScene and popScene only choose the pending scene;
 * setNextScene later carries out the exit and enter steps. Attaching a view copies its design
 * size, from which setProjection fills the viewport and matrix tops. convertToGL and convertToUI
 * read those tops back, so their results follow whatever matrices are current at the call.
 */
#include "ember/core/Director.h"

#include <cmath>
#include <new>

#include "ember/core/EventCustom.h"
#include "ember/core/EventDispatcher.h"
#include "ember/core/GLView.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/scene/Scene.h"

namespace ember {

namespace {

Director* sharedDirector = nullptr;

constexpr ssize_t kSceneStackCapacity = 15;

// The eye distance of the 3-D projection is the window height divided by this: a 60-degree field of
// view then shows exactly the window at z = 0.
constexpr float kZEyeDivisor = 1.1566f;

}  // namespace

// The pointer is stored before init runs, so a getInstance call made during init gets this same
// object. If allocation fails the result is null and the next call tries again.
Director* Director::getInstance() {
    if (!sharedDirector) {
        sharedDirector = new (std::nothrow) Director();
        if (sharedDirector) sharedDirector->init();
    }
    return sharedDirector;
}

Director::Director() = default;

bool Director::init() {
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);
    _purgeDirectorInNextLoop = false;

    _scheduler = new (std::nothrow) Scheduler();
    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _eventAfterDraw = new (std::nothrow) EventCustom("director_after_draw");
    _eventAfterVisit = new (std::nothrow) EventCustom("director_after_visit");
    _eventBeforeUpdate = new (std::nothrow) EventCustom("director_before_update");
    _eventAfterUpdate = new (std::nothrow) EventCustom("director_after_update");
    _eventProjectionChanged = new (std::nothrow) EventCustom("director_projection_changed");
    // Listeners can reach the director through the user data. Each event is tested because a
    // nothrow allocation may have returned null.
    for (EventCustom* event : {_eventAfterDraw, _eventAfterVisit, _eventBeforeUpdate, _eventAfterUpdate,
                               _eventProjectionChanged}) {
        if (event) event->setUserData(this);
    }
    // Every stack needs one matrix before first use, since the readers take back() without
    // checking for an empty vector.
    resetMatrixStack();
    return true;
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;
    // The new view is retained before the old one is released, so the director holds a reference
    // to a view at each step of the swap.
    if (view) view->retain();
    if (_openGLView) _openGLView->release();
    _openGLView = view;
    if (!_openGLView) return;

    // The size has to be copied first, because setProjection computes the viewport and both
    // matrices from _winSizeInPoints.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    setGLDefaultValues();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

void Director::setGLDefaultValues() {
    setProjection(_projection);
}

// Scenes, both running and stacked, are let go while the dispatcher still exists. The shared
// pointer is cleared only if it refers to this object, after which getInstance builds a new
// director.
Director::~Director() {
    if (_runningScene) _runningScene->release();
    _runningScene = nullptr;
    if (_scheduler) _scheduler->release();
    _scheduler = nullptr;
    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    _scenesStack.clear();
    if (_openGLView) _openGLView->release();
    _openGLView = nullptr;
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = nullptr;
    if (sharedDirector == this) sharedDirector = nullptr;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    // The covered scene will get onExit but no cleanup, so it can run again after a pop. If A and
    // then B are pushed before one switch, both are stacked but only B is entered.
    _sendCleanupScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

// With A and B stacked, popping B makes A pending and asks for B's cleanup at the switch. With
// only A stacked, the stack empties and just the purge flag is set.
void Director::popScene() {
    if (_scenesStack.empty()) return;
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::setNextScene() {
    if (!_nextScene) return;
    // The outgoing scene finishes its exit hooks before the incoming one enters. The reference
    // taken when it became the running scene is the director's own, apart from the stack's entry,
    // and is given up only after the last hook.
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupScene) _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _runningScene->retain();
    // Cleared before onEnter, so a scene pushed from inside onEnter stays pending for the next
    // switch instead of being wiped here.
    _nextScene = nullptr;
    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
}

// Cleanup is sent here whatever _sendCleanupScene says. The view, the projection and the matrix
// stacks keep their state.
void Director::reset() {
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    if (_scheduler) _scheduler->unscheduleAll();
    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();

    _scenesStack.clear();
}

// ---- Matrix stacks ----

std::vector<Mat4>* Director::matrixStack(MatrixStackType type) {
    switch (type) {
        case MatrixStackType::MODELVIEW:
            return &_modelViewMatrixStack;
        case MatrixStackType::PROJECTION:
            return &_projectionMatrixStack;
        case MatrixStackType::TEXTURE:
            return &_textureMatrixStack;
    }
    // An integer cast to the enum may match no case, so callers test the result for null.
    return nullptr;
}

void Director::resetMatrixStack() {
    for (std::vector<Mat4>* stack : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

// Duplicates the top, so later changes touch only the copy and popMatrix brings the earlier matrix
// back.
void Director::pushMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) {
        // push_back of an element of the vector itself is safe, but the copy keeps that obvious.
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = matrixStack(type);
    if (!stack) return;
    if (stack->size() <= 1) {
        log("Director: popMatrix of stack %d would empty it; the last matrix stays", static_cast<int>(type));
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back() = mat;
}

// The new matrix goes on the right, so a point is transformed by mat first and by the earlier top
// afterwards.
void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = matrixStack(type)) stack->back().multiply(mat);
}

// The reference points into a vector, so a push on the same stack may invalidate it. Copy the
// matrix if it must outlive a push.
const Mat4& Director::getMatrix(MatrixStackType type) const {
    if (type == MatrixStackType::PROJECTION) return _projectionMatrixStack.back();
    if (type == MatrixStackType::TEXTURE) return _textureMatrixStack.back();
    return _modelViewMatrixStack.back();
}

// ---- Projection and coordinates ----

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;

    if (_openGLView) _openGLView->setViewportInPoints(0, 0, size.width, size.height);

    switch (projection) {
        case Projection::TWO_D: {
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthographic);
            multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        case Projection::THREE_D: {
            const float zeye = getZEye();
            loadIdentityMatrix(MatrixStackType::PROJECTION);
            Mat4 perspective;
            // For a window 640 high the eye is at about z = 553.3 and the far plane at a distance
            // of about 873.3. Depths from about z = -320 up to 543.3, ten units before the eye,
            // are therefore visible.
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            multiplyMatrix(MatrixStackType::PROJECTION, perspective);
            Mat4 lookAt;
            // The eye sits over the window's centre and looks straight down at z = 0, which puts
            // the world origin at the lower left corner.
            Mat4::createLookAt(Vec3(size.width / 2, size.height / 2, zeye),
                               Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0), &lookAt);
            multiplyMatrix(MatrixStackType::PROJECTION, lookAt);
            loadIdentityMatrix(MatrixStackType::MODELVIEW);
            break;
        }
        // The matrices stay untouched, but the viewport is already set, and the mode is still
        // stored and announced below.
        case Projection::CUSTOM:
        default:
            break;
    }

    // Stored before the dispatch, so a listener that calls getProjection reads the new mode.
    _projection = projection;
    if (_eventDispatcher && _eventProjectionChanged) _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

float Director::getZEye() const {
    return _winSizeInPoints.height / kZEyeDivisor;
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Vec2 Director::convertToGL(const Vec2& point) const {
    if (!_openGLView) {
        log("Director: convertToGL without a GL view; the point is returned as it is");
        return point;
    }
    const Size design = _openGLView->getDesignResolutionSize();
    if (design.width <= 0 || design.height <= 0) return point;

    Mat4 clip = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    if (clip.m[15] == 0.0f) {
        log("Director: convertToGL through a projection that puts the origin at infinity");
        return point;
    }
    // Elements 14 and 15 are the depth and w of the transformed world origin. Their quotient gives
    // the view point the origin's depth before it is transformed back.
    const float zClip = clip.m[14] / clip.m[15];
    Mat4 inverse = clip;
    if (!inverse.inverse()) {
        log("Director: convertToGL through a singular projection; the point is returned as it is");
        return point;
    }

    // Maps the view to the range -1 to 1 and flips y. In a 960 by 640 design, (480, 160) becomes
    // (0, 0.5), which the 2-D projection with an identity model-view turns into world (480, 480).
    Vec4 glCoord(2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, zClip, 1.0f);
    Vec4 world;
    inverse.transformVector(glCoord, &world);
    // Without a finite, nonzero w the perspective divide has no usable result, so the input comes
    // back unchanged.
    if (world.w == 0.0f || !std::isfinite(world.w)) return point;
    return Vec2(world.x / world.w, world.y / world.w);
}

// Runs the forward transform and undoes the y flip. In the same 960 by 640 case, world (480, 480)
// gives (0, 0.5) and then view point (480, 160).
Vec2 Director::convertToUI(const Vec2& point) const {
    if (!_openGLView) {
        log("Director: convertToUI without a GL view; the point is returned as it is");
        return point;
    }
    const Size design = _openGLView->getDesignResolutionSize();
    const Mat4 clip = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clipCoord;
    clip.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clipCoord);
    if (clipCoord.w == 0.0f) return point;
    const float x = clipCoord.x / clipCoord.w;
    const float y = clipCoord.y / clipCoord.w;
    return Vec2((x + 1.0f) * 0.5f * design.width, (1.0f - y) * 0.5f * design.height);
}

}  // namespace ember
