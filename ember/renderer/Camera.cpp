/*
 * Keeps a camera listed in its scene while it is on stage: onEnter joins, onExit leaves, and the
 * destructor removes what is left. setScene holds _scene and the scene's list in step, and joining
 * or changing depth marks the camera order dirty.
 */
#include "ember/renderer/Camera.h"

#include <algorithm>
#include <new>

#include "ember/core/Director.h"
#include "ember/scene/Scene.h"

namespace ember {

namespace {

// Render order of a camera that draws to the screen's own frame buffer, before its depth is added.
constexpr int kScreenRenderOrder = 0x7F00;

}  // namespace

Camera* Camera::create() {
    Camera* camera = createAutoreleased(new (std::nothrow) Camera(), &Camera::init);
    if (camera) camera->setDepth(0);
    return camera;
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera::Camera() = default;

Camera::~Camera() {
    // The shared pointer would otherwise dangle once this camera is gone.
    if (_visitingCamera == this) _visitingCamera = nullptr;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
    }
}

void Camera::onEnter() {
    // A scene already given through setScene is kept.
    if (!_scene) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->_cameraOrderDirty = true;
}

int Camera::getRenderOrder() const {
    // An int8_t depth spans -128 to 127, so orders run from 0x7E80 to 0x7F7F; depth 2 gives
    // 0x7F02.
    return kScreenRenderOrder + _depth;
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto position = std::find(cameras.begin(), cameras.end(), this);
        // Erasing keeps the others in order, so the old scene needs no dirty mark.
        if (position != cameras.end()) cameras.erase(position);
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
        scene->_cameraOrderDirty = true;
    }
}

}  // namespace ember
