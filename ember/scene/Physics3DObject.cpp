/*
 * Wraps a Bullet rigid body or ghost object as one physics object and converts transforms between
 * the engine and Bullet. The factories build the shape first, then the Bullet object that points
 * to it, and hand both to the constructor, which stores the wrapper in the user pointer so that
 * Bullet results can be traced back. Later calls branch on whether a body exists; without one the
 * ghost is used, or the call has no effect.
 */
#include "ember/scene/Physics3DObject.h"

#include <new>
#include <utility>

#include "ember/core/Log.h"
#include "ember/scene/Physics3DBulletParts.h"
#include "ember/scene/Physics3DComponent.h"
#include "ember/scene/Physics3DWorld.h"

namespace ember {

btTransform toBullet(const Mat4& m) {
    btTransform transform;
    // Bullet takes the basis row by row while Mat4 stores columns, so the first row is m[0], m[4],
    // m[8].
    transform.setBasis(btMatrix3x3(m.m[0], m.m[4], m.m[8], m.m[1], m.m[5], m.m[9], m.m[2], m.m[6], m.m[10]));
    transform.setOrigin(btVector3(m.m[12], m.m[13], m.m[14]));
    return transform;
}

Mat4 fromBullet(const btTransform& transform) {
    Mat4 m;
    transform.getOpenGLMatrix(m.m);
    return m;
}

namespace {

std::unique_ptr<btCollisionShape> makeShape(const Physics3DShape& shape) {
    switch (shape.getKind()) {
        // Bullet reads the vector as half extents: (1, 2, 3) gives a box of 2 by 4 by 6.
        case Physics3DShape::Kind::BOX: return std::make_unique<btBoxShape>(toBullet(shape.getVector()));
        case Physics3DShape::Kind::SPHERE: return std::make_unique<btSphereShape>(shape.getScalar());
        case Physics3DShape::Kind::PLANE: {
            btVector3 normal = toBullet(shape.getVector());
            // A zero normal has no direction to normalize, so the plane faces up the y axis.
            if (normal.length2() <= 0) normal = btVector3(0, 1, 0);
            // Only the normal is rescaled: (0, 2, 0) with scalar 3 gives the plane y = 3.
            return std::make_unique<btStaticPlaneShape>(normal.normalized(), shape.getScalar());
        }
    }
    return nullptr;
}

Physics3DObject* autoreleased(Physics3DObject* object) {
    if (object) object->autorelease();
    return object;
}

}  // namespace

Physics3DObject::Physics3DObject(Kind kind, std::unique_ptr<Physics3DBulletParts> parts)
    : _kind(kind), _parts(std::move(parts)) {
    _parts->collisionObject()->setUserPointer(this);
}

Physics3DObject::~Physics3DObject() {
    if (_component) _component->_object = nullptr;
}

Physics3DObject* Physics3DObject::createRigidBody(const Physics3DShape& shape, float mass, const Mat4& transform) {
    // Written as a negation so that NaN is refused along with negative masses.
    if (!(mass >= 0.0f)) {
        log("Physics3DObject::createRigidBody: mass %g is not allowed", static_cast<double>(mass));
        return nullptr;
    }
    // The body keeps raw pointers to the shape and motion state. The parts declare it after them,
    // so it is destroyed first.
    auto parts = std::make_unique<Physics3DBulletParts>();
    parts->shape = makeShape(shape);
    btVector3 inertia(0, 0, 0);
    // A plane cannot move: Bullet wants it static.
    if (shape.getKind() == Physics3DShape::Kind::PLANE) mass = 0.0f;
    // Zero mass makes the body static in Bullet, and its inertia stays zero.
    if (mass > 0.0f) parts->shape->calculateLocalInertia(mass, inertia);
    // Must exist before the body, whose constructor takes its starting transform from it.
    parts->motionState = std::make_unique<btDefaultMotionState>(toBullet(transform));
    btRigidBody::btRigidBodyConstructionInfo info(mass, parts->motionState.get(), parts->shape.get(), inertia);
    parts->body = std::make_unique<btRigidBody>(info);
    return autoreleased(new (std::nothrow) Physics3DObject(Kind::RIGID_BODY, std::move(parts)));
}

Physics3DObject* Physics3DObject::createCollider(const Physics3DShape& shape, const Mat4& transform) {
    auto parts = std::make_unique<Physics3DBulletParts>();
    parts->shape = makeShape(shape);
    parts->ghost = std::make_unique<btPairCachingGhostObject>();
    parts->ghost->setCollisionShape(parts->shape.get());
    parts->ghost->setWorldTransform(toBullet(transform));
    // Reports overlaps, pushes nothing.
    parts->ghost->setCollisionFlags(parts->ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    return autoreleased(new (std::nothrow) Physics3DObject(Kind::COLLIDER, std::move(parts)));
}

void Physics3DObject::setCollisionCallback(const CollisionCallback& callback) {
    _collisionCallback = callback;
    if (_world) _world->markCollisionCheckingDirty();
}

// Reads the collision object itself, not the motion state, which Bullet may fill with an
// interpolated transform.
Mat4 Physics3DObject::getWorldTransform() const {
    return fromBullet(_parts->collisionObject()->getWorldTransform());
}

void Physics3DObject::setWorldTransform(const Mat4& transform) {
    const btTransform t = toBullet(transform);
    if (_parts->body) {
        _parts->motionState->setWorldTransform(t);
        // The body reads the motion state again, so that it starts from the new place.
        _parts->body->setMotionState(_parts->motionState.get());
        // A sleeping body would not be simulated from its new place until something woke it.
        _parts->body->activate(true);
    } else {
        _parts->ghost->setWorldTransform(t);
    }
}

// A collider has no velocity and reports zero.
Vec3 Physics3DObject::getLinearVelocity() const {
    return _parts->body ? fromBullet(_parts->body->getLinearVelocity()) : Vec3();
}

void Physics3DObject::setLinearVelocity(const Vec3& velocity) {
    if (!_parts->body) return;
    _parts->body->setLinearVelocity(toBullet(velocity));
    _parts->body->activate(true);
}

}  // namespace ember
