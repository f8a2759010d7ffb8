/*
 * Draws a node tree once per visible camera and holds the physics world, navigation mesh and debug
 * cameras that go with it. render sorts the cameras if needed, then for each one puts its matrix
 * on the projection stack, visits the tree and lets the renderer draw the result; physics debug
 * lines follow after the last camera. The camera list holds plain pointers, while the worlds and
 * debug cameras are retained through one shared helper.
 */
#include "ember/scene/Scene.h"

#include <algorithm>
#include <new>

#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/RetainScope.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/NavMesh.h"
#include "ember/scene/Physics3DWorld.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

Scene* Scene::create() {
    return createAutoreleased(new (std::nothrow) Scene(), &Scene::init);
}

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    _defaultCamera = Camera::create();
    // The child list keeps the default camera alive; _defaultCamera is a plain pointer without a
    // retain of its own.
    if (_defaultCamera) addChild(_defaultCamera);

    if (_eventDispatcher) {
        _projectionListener = _eventDispatcher->addCustomEventListener(
            "director_projection_changed", [this](EventCustom*) { onProjectionChanged(); });
        // Keeps the listener valid until the destructor has removed and released it.
        if (_projectionListener) _projectionListener->retain();
    }

    Camera::setVisitingCamera(nullptr);
}

namespace {

template <class T>
void replaceRetained(T** slot, T* value) {
    // Setting the same object again leaves its reference count untouched.
    if (*slot == value) return;
    // The new object is retained first, because releasing the old one may drop the last other
    // reference to it.
    if (value) value->retain();
    if (*slot) (*slot)->release();
    *slot = value;
}

}  // namespace

Scene::~Scene() {
    replaceRetained(&_physics3DWorld, static_cast<Physics3DWorld*>(nullptr));
    replaceRetained(&_physics3DDebugCamera, static_cast<Camera*>(nullptr));
    replaceRetained(&_navMesh, static_cast<NavMesh*>(nullptr));
    replaceRetained(&_navMeshDebugCamera, static_cast<Camera*>(nullptr));
    if (_projectionListener) {
        // The callback captures this scene, so it must not stay registered after the scene is
        // gone.
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
    // The cameras are destroyed after this object (they are released as children), so they must not
    // find their way back into this list.
    for (Camera* camera : _cameras) camera->_scene = nullptr;
    _cameras.clear();
}

bool Scene::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::onProjectionChanged() {
    if (_defaultCamera) _defaultCamera->initDefault();
}

void Scene::removeAllChildren() {
    // The children's exit callbacks may let the scene go.
    const RetainScope keep(this);
    Camera* defaultCamera = _defaultCamera;
    // Removal drops the child list's reference, so the camera needs this one to survive until it
    // is added back.
    const RetainScope keepCamera(defaultCamera);
    Node::removeAllChildren();
    if (defaultCamera) addChild(defaultCamera);
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        // A stable sort keeps cameras of equal render order in their existing order, so their
        // drawing order does not change between sorts.
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer) {
    const Mat4 transform = getNodeToParentTransform();
    const std::vector<Camera*>& cameras = getCameras();
    Camera* defaultFlagCamera = nullptr;
    // By index: a camera that leaves the scene while the tree is visited shortens the list.
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        // A hidden camera is skipped before apply and clearBackground, so its target is not even
        // cleared.
        if (!camera->isVisible()) continue;

        Camera::setVisitingCamera(camera);
        // Each match replaces the one before, so the visible camera with flag 1 that is drawn last
        // serves as the fallback for the physics debug lines.
        if (camera->getCameraFlag() == 1) defaultFlagCamera = camera;
        _director->pushMatrix(SceneDirector::MatrixStackType::PROJECTION);
        _director->loadMatrix(SceneDirector::MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());

        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
        if (_navMesh && _navMeshDebugCamera == camera) _navMesh->debugDraw(renderer);
        // Must come before the pop, so that this camera's queued commands are drawn while its
        // matrix is on top of the projection stack.
        if (renderer) renderer->render();

        _director->popMatrix(SceneDirector::MatrixStackType::PROJECTION);
    }
    renderPhysicsDebug(renderer, defaultFlagCamera);
    Camera::setVisitingCamera(nullptr);
    // A camera may have drawn to a frame buffer of its own; later drawing starts from the default
    // one again.
    experimental::FrameBuffer::bindDefault();
}

void Scene::renderPhysicsDebug(Renderer* renderer, Camera* defaultFlagCamera) {
    if (!_physics3DWorld || !_physics3DWorld->isDebugDrawEnabled()) return;
    Camera* camera = _physics3DDebugCamera ? _physics3DDebugCamera : defaultFlagCamera;
    // With no debug camera set and no visible camera carrying flag 1, there is no view to draw the
    // lines through.
    if (!camera) return;
    _director->pushMatrix(SceneDirector::MatrixStackType::PROJECTION);
    _director->loadMatrix(SceneDirector::MatrixStackType::PROJECTION, camera->getViewProjectionMatrix());
    _physics3DWorld->debugDraw(renderer);
    if (renderer) renderer->render();
    _director->popMatrix(SceneDirector::MatrixStackType::PROJECTION);
}

void Scene::stepPhysicsAndNavigation(float deltaTime) {
    if (_physics3DWorld) _physics3DWorld->stepSimulate(deltaTime);
    if (_navMesh) _navMesh->update(deltaTime);
}

void Scene::setPhysics3DWorld(Physics3DWorld* world) { replaceRetained(&_physics3DWorld, world); }

void Scene::setPhysics3DDebugCamera(Camera* camera) { replaceRetained(&_physics3DDebugCamera, camera); }

void Scene::setNavMesh(NavMesh* navMesh) { replaceRetained(&_navMesh, navMesh); }

void Scene::setNavMeshDebugCamera(Camera* camera) { replaceRetained(&_navMeshDebugCamera, camera); }

}  // namespace ember
