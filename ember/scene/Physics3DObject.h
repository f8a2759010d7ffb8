#pragma once

#include <memory>

#include "ember/core/HeldFunction.h"
#include "ember/core/Mat4.h"
#include "ember/core/Ref.h"
#include "ember/core/Vec3.h"
#include "ember/scene/Physics3DCollision.h"
#include "ember/scene/Physics3DShape.h"

namespace ember {

class Physics3DComponent;
class Physics3DWorld;
struct Physics3DBulletParts;

// A body of a 3-D physics world: a rigid body that the world moves, or a collider that only reports
// what overlaps it. Either may carry a collision callback, called after each step for every contact
// manifold it is part of.
class Physics3DObject : public Ref {
public:
    enum class Kind {
        RIGID_BODY = 1,
        COLLIDER = 2,
    };

    using CollisionCallback = HeldFunction<void(const Physics3DCollision&)>;

    // A mass of 0 makes a static body. Null (logged) for a negative mass.
    static Physics3DObject* createRigidBody(const Physics3DShape& shape, float mass, const Mat4& transform = Mat4());
    static Physics3DObject* createCollider(const Physics3DShape& shape, const Mat4& transform = Mat4());

    ~Physics3DObject() override;

    Kind getKind() const { return _kind; }

    void setCollisionCallback(const CollisionCallback& callback);
    const CollisionCallback& getCollisionCallback() const { return _collisionCallback; }
    bool hasCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    // The object's place in the world, without scale.
    Mat4 getWorldTransform() const;
    // A rigid body takes it through its motion state; the basis must be a rotation.
    void setWorldTransform(const Mat4& transform);

    // Zero for a collider.
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& velocity);

    // The world the object is in, null when in none.
    Physics3DWorld* getWorld() const { return _world; }
    // The component that keeps a node in step with the object, null when none.
    Physics3DComponent* getComponent() const { return _component; }

    Physics3DBulletParts* getBulletParts() const { return _parts.get(); }

private:
    friend class Physics3DWorld;
    friend class Physics3DComponent;

    Physics3DObject(Kind kind, std::unique_ptr<Physics3DBulletParts> parts);

    Kind _kind;
    std::unique_ptr<Physics3DBulletParts> _parts;
    CollisionCallback _collisionCallback;
    Physics3DWorld* _world = nullptr;
    Physics3DComponent* _component = nullptr;
};

}  // namespace ember
