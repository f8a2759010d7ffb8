#include "ember/scene/Scene.h"

#include <algorithm>
#include <new>

#include "ember/core/StringUtils.h"
#include "ember/renderer/Camera.h"

namespace ember {

Scene* Scene::create() {
    return createAutoreleased(new (std::nothrow) Scene(), &Scene::init);
}

Scene::Scene() {
    _defaultCamera = Camera::create();
    if (_defaultCamera) addChild(_defaultCamera);
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene() {
    // The cameras are destroyed after this object (they are released as children), so they must not
    // find their way back into this list.
    for (Camera* camera : _cameras) camera->_scene = nullptr;
    _cameras.clear();
}

std::string Scene::getDescription() const {
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::removeAllChildren() {
    Camera* defaultCamera = _defaultCamera;
    if (defaultCamera) defaultCamera->retain();
    Node::removeAllChildren();
    if (defaultCamera) {
        addChild(defaultCamera);
        defaultCamera->release();
    }
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

}  // namespace ember
