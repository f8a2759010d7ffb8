#pragma once

#include "ember/core/Vec3.h"

namespace ember {

// The shape of a physics object, as a value: a box by its half extents, a sphere by its radius, or
// an endless plane by its normal and its distance from the origin along it.
class Physics3DShape {
public:
    enum class Kind {
        BOX,
        SPHERE,
        PLANE,
    };

    static Physics3DShape box(const Vec3& halfExtents) { return Physics3DShape(Kind::BOX, halfExtents, 0.0f); }
    static Physics3DShape sphere(float radius) { return Physics3DShape(Kind::SPHERE, Vec3(), radius); }
    static Physics3DShape plane(const Vec3& normal, float distance) {
        return Physics3DShape(Kind::PLANE, normal, distance);
    }

    Kind getKind() const { return _kind; }
    // The half extents of a box, the normal of a plane.
    const Vec3& getVector() const { return _vector; }
    // The radius of a sphere, the distance of a plane.
    float getScalar() const { return _scalar; }

private:
    Physics3DShape(Kind kind, const Vec3& vector, float scalar) : _kind(kind), _vector(vector), _scalar(scalar) {}

    Kind _kind;
    Vec3 _vector;
    float _scalar;
};

}  // namespace ember
