#pragma once

#include <memory>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/core/Vec3.h"

namespace ember {

class Physics3DComponent;
class Physics3DDebugDrawer;
class Physics3DObject;
class Renderer;

// A 3-D dynamics world over Bullet. A scene that has one steps it every frame: the components put
// the world where their nodes are, the world steps (at most three fixed sub-steps of 1/60 s) and the
// components put their nodes where the world moved the objects; then the collision callbacks run.
class Physics3DWorld : public Ref {
public:
    static Physics3DWorld* create(const Vec3& gravity = Vec3(0.0f, -9.8f, 0.0f));

    ~Physics3DWorld() override;

    // Retains the object; false (logged) when it is in another world already.
    bool addObject(Physics3DObject* object);
    void removeObject(Physics3DObject* object);
    void removeAllObjects();
    const std::vector<Physics3DObject*>& getObjects() const { return _objects; }

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;

    void stepSimulate(float dt);

    // Draws the world's shapes as lines after the scene, through the drawer.
    void setDebugDrawEnable(bool enabled);
    bool isDebugDrawEnabled() const;
    // Clears the drawer, has Bullet draw into it and queues it.
    void debugDraw(Renderer* renderer);
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer.get(); }

    // Components join the world with their object and leave with it.
    void addComponent(Physics3DComponent* component);
    void removeComponent(Physics3DComponent* component);
    const std::vector<Physics3DComponent*>& getComponents() const { return _components; }

    // A callback was set or cleared: whether collisions are checked is worked out again.
    void markCollisionCheckingDirty() { _collisionCheckingDirty = true; }

private:
    struct Bullet;
    class DebugAdapter;

    Physics3DWorld();
    bool init(const Vec3& gravity);

    void updateGhostPairCallback();
    void checkCollisions();

    std::unique_ptr<Bullet> _bullet;
    std::vector<Physics3DObject*> _objects;
    std::vector<Physics3DComponent*> _components;
    bool _needCollisionChecking = false;
    bool _collisionCheckingDirty = true;
    bool _ghostPairCallbackDirty = true;
    std::unique_ptr<Physics3DDebugDrawer> _debugDrawer;
    std::unique_ptr<DebugAdapter> _debugAdapter;
};

}  // namespace ember
