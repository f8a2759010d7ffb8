#pragma once

#include <cstdint>

#include "ember/scene/Node.h"

namespace ember {

class Scene;

// A node through which a scene is drawn and touched. A camera belongs to the scene it has entered;
// nodes whose camera mask shares a bit with the camera's flag are seen through it.
class Camera : public Node {
public:
    static Camera* create();
    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();

    // The camera that is rendering (or delivering touches) at the moment, or null.
    static Camera* getVisitingCamera() { return _visitingCamera; }
    static void setVisitingCamera(Camera* camera) { _visitingCamera = camera; }

    ~Camera() override;

    void onEnter() override;
    void onExit() override;

    uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(uint16_t flag) { _cameraFlag = flag; }

    int8_t getDepth() const { return _depth; }
    // A change re-sorts the scene's cameras.
    void setDepth(int8_t depth);

    // The key by which a scene orders its cameras, smallest first.
    int getRenderOrder() const;

    // Leaves the current scene's camera list and joins the new one's.
    void setScene(Scene* scene);

protected:
    Camera();

private:
    friend class Scene;

    inline static Camera* _visitingCamera = nullptr;

    Scene* _scene = nullptr;
    uint16_t _cameraFlag = 1;
    int8_t _depth = -1;
};

}  // namespace ember
