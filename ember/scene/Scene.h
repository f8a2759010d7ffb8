#pragma once

#include <string>
#include <vector>

#include "ember/scene/Node.h"

namespace ember {

class Camera;
class EventListenerCustom;
class NavMesh;
class Physics3DWorld;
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
    // Steps the 3-D physics world, then the navigation mesh, each when the scene has one.
    void stepPhysicsAndNavigation(float deltaTime);

    // Each retained; null removes it.
    void setPhysics3DWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    // The camera the physics world's debug lines are drawn through; without one, the last visible
    // camera with the default flag.
    void setPhysics3DDebugCamera(Camera* camera);
    Camera* getPhysics3DDebugCamera() const { return _physics3DDebugCamera; }
    void setNavMesh(NavMesh* navMesh);
    NavMesh* getNavMesh() const { return _navMesh; }
    // The camera whose pass draws the navigation mesh's debug view.
    void setNavMeshDebugCamera(Camera* camera);
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

protected:
    Scene();

    void onProjectionChanged();
    // The physics world's debug lines through its debug camera, else the given one.
    void renderPhysicsDebug(Renderer* renderer, Camera* defaultFlagCamera);

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
    Physics3DWorld* _physics3DWorld = nullptr;
    Camera* _physics3DDebugCamera = nullptr;
    NavMesh* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

}  // namespace ember
