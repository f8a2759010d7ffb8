#pragma once

#include <cstdint>

#include "ember/core/Component.h"
#include "ember/core/Mat4.h"
#include "ember/core/Quaternion.h"
#include "ember/core/Vec3.h"

namespace ember {

class Physics3DObject;
class Physics3DWorld;

// Keeps a node and a physics object in step: before each step of the object's world the object goes
// where the node is, after it the node goes where the object went (each way when its sync bit is
// set). Physics knows no scale: the node's scale stays the node's.
class Physics3DComponent : public Component {
public:
    enum SyncFlag : uint32_t {
        NONE = 0,
        NODE_TO_PHYSICS = 1,
        PHYSICS_TO_NODE = 2,
        NODE_AND_PHYSICS = 3,
    };

    // The object's place relative to the node is given by a translation and a rotation.
    static Physics3DComponent* create(Physics3DObject* object, const Vec3& translationInPhysics = Vec3(),
                                      const Quaternion& rotationInPhysics = Quaternion());

    ~Physics3DComponent() override;

    // The object is retained; a component has one object, and an object one component.
    void setPhysics3DObject(Physics3DObject* object);
    Physics3DObject* getPhysics3DObject() const { return _object; }

    void setSyncFlag(uint32_t flag) { _syncFlag = flag; }
    uint32_t getSyncFlag() const { return _syncFlag; }

    void setTransformInPhysics(const Vec3& translation, const Quaternion& rotation);
    const Mat4& getTransformInPhysics() const { return _transformInPhysics; }

    // The two halves of a world step; each does nothing without its sync bit, an owner or an object.
    void preSimulate();
    void postSimulate();

private:
    friend class Physics3DObject;
    friend class Physics3DWorld;

    Physics3DComponent() = default;
    bool init(Physics3DObject* object, const Vec3& translation, const Quaternion& rotation);

    Physics3DObject* _object = nullptr;
    Physics3DWorld* _world = nullptr;
    uint32_t _syncFlag = NODE_AND_PHYSICS;
    Mat4 _transformInPhysics;
    Mat4 _inverseTransformInPhysics;
};

}  // namespace ember
