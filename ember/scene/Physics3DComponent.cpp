/*
 * Ties a node to a physics object through a fixed relative transform. Before a step the node's
 * world transform, stripped of scale, is multiplied by that offset and given to the object; after
 * it the cached inverse offset leads back to the node's local position and rotation. Attaching
 * sets links on both sides, retains the object, and enters the component in the object's world if
 * there is one.
 */
#include "ember/scene/Physics3DComponent.h"

#include <cmath>
#include <new>

#include "ember/scene/Node.h"
#include "ember/scene/Physics3DObject.h"
#include "ember/scene/Physics3DWorld.h"

namespace ember {

namespace {

// Scales the three basis vectors of the transform to unit length; false when one has none (a node
// scaled to zero), which no rotation can stand for.
bool normalizeBasis(Mat4* transform) {
    for (int column = 0; column < 3; ++column) {
        float* v = transform->m + column * 4;
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The negated test also catches NaN. On failure earlier columns may already be scaled, so
        // callers must drop the matrix.
        if (!(length > 1e-12f) || !std::isfinite(length)) return false;
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return true;
}

}  // namespace

Physics3DComponent* Physics3DComponent::create(Physics3DObject* object, const Vec3& translation,
                                               const Quaternion& rotation) {
    return createAutoreleased(new (std::nothrow) Physics3DComponent(), &Physics3DComponent::init, object,
                              translation, rotation);
}

bool Physics3DComponent::init(Physics3DObject* object, const Vec3& translation, const Quaternion& rotation) {
    setName("Physics3DComponent");
    setTransformInPhysics(translation, rotation);
    setPhysics3DObject(object);
    return true;
}

Physics3DComponent::~Physics3DComponent() { setPhysics3DObject(nullptr); }

void Physics3DComponent::setPhysics3DObject(Physics3DObject* object) {
    if (object == _object) return;
    if (_object) {
        if (_world) _world->removeComponent(this);
        _object->_component = nullptr;
        _object->release();
    }
    _object = object;
    if (_object) {
        // Retained before the old component lets go, since that one's release could otherwise be
        // the last.
        _object->retain();
        // The object follows its newest component.
        if (_object->_component) _object->_component->setPhysics3DObject(nullptr);
        _object->_component = this;
        if (_object->getWorld()) _object->getWorld()->addComponent(this);
    }
}

void Physics3DComponent::setTransformInPhysics(const Vec3& translation, const Quaternion& rotation) {
    Mat4 r;
    Mat4::createRotation(rotation, &r);
    Mat4 t;
    Mat4::createTranslation(translation.x, translation.y, translation.z, &t);
    _transformInPhysics = t * r;
    _inverseTransformInPhysics = _transformInPhysics.getInversed();
}

void Physics3DComponent::preSimulate() {
    Node* owner = getOwner();
    if (!(_syncFlag & NODE_TO_PHYSICS) || !_object || !owner) return;
    Mat4 transform = owner->getNodeToWorldTransform();
    if (!normalizeBasis(&transform)) return;
    // With an offset of (0, 1, 0), an unrotated node at (5, 0, 0) puts the object at (5, 1, 0).
    _object->setWorldTransform(transform * _transformInPhysics);
}

void Physics3DComponent::postSimulate() {
    Node* owner = getOwner();
    if (!(_syncFlag & PHYSICS_TO_NODE) || !_object || !owner) return;
    Mat4 parentInverse;
    if (Node* parent = owner->getParent()) {
        parentInverse = parent->getNodeToWorldTransform();
        if (!parentInverse.inverse()) return;
    }
    Mat4 transform = parentInverse * _object->getWorldTransform();
    // The parent's inverse brings its scale into the basis, which is removed here; the translation
    // stays in parent units.
    if (!normalizeBasis(&transform)) return;
    transform = transform * _inverseTransformInPhysics;

    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // The decomposed scale is dropped, so the node keeps its own.
    if (!transform.decompose(&scale, &rotation, &translation)) return;
    rotation.normalize();
    owner->setPosition3D(translation);
    owner->setRotationQuat(rotation);
}

}  // namespace ember
