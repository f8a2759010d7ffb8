#pragma once

#include <string>
#include <vector>

#include "ember/scene/Node.h"

namespace ember {

class Camera;

// The root of a node tree that the director runs. It owns a default camera (one of its children);
// its cameras join the camera list when they enter the scene and leave it when they exit.
class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;

    std::string getDescription() const override;

    // Keeps the default camera.
    void removeAllChildren() override;

    // The scene's cameras, sorted by render order (smallest first) when marked.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }

protected:
    Scene();

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
};

}  // namespace ember
