#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "ember/core/Mat4.h"
#include "ember/core/Vec3.h"

namespace ember {

class Physics3DObject;

// The Bullet objects behind one physics object; only the physics sources see them.
struct Physics3DBulletParts {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motionState;
    // Set for a rigid body.
    std::unique_ptr<btRigidBody> body;
    // Set for a collider.
    std::unique_ptr<btPairCachingGhostObject> ghost;

    btCollisionObject* collisionObject() const { return body ? static_cast<btCollisionObject*>(body.get()) : ghost.get(); }
};

// The object a Bullet object belongs to (kept in its user pointer).
inline Physics3DObject* physicsObjectOf(const btCollisionObject* object) {
    return object ? static_cast<Physics3DObject*>(object->getUserPointer()) : nullptr;
}

btTransform toBullet(const Mat4& transform);
Mat4 fromBullet(const btTransform& transform);
inline btVector3 toBullet(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBullet(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

}  // namespace ember
