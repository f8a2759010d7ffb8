#pragma once

#include <string>
#include <vector>

#include "ember/scene/Node.h"

namespace ember {

class Camera;
class EventListenerCustom;
class Renderer;

// The root of a node tree that the director runs. It owns a default camera (one of its children) made
// from the director's projection and renewed when the projection changes; its cameras join the camera
// list when they enter the scene and leave it when they exit. The scene draws its tree once per
// visible camera, in the cameras' render order.
class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;

    std::string getDescription() const override;

    // Keeps the default camera.
    void removeAllChildren() override;

    // The window size, in points.
    bool init() override;

    // The scene's cameras, sorted by render order (smallest first) when marked.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }

    // Draws the tree through every visible camera: each makes its target ready, the tree is visited
    // and the renderer draws what was queued.
    void render(Renderer* renderer);
    // Advances the physics and navigation hooks, when the scene has any (none are set in this build).
    void stepPhysicsAndNavigation(float deltaTime);

protected:
    Scene();

    void onProjectionChanged();

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
};

}  // namespace ember
