#pragma once

#include "ember/core/Mat4.h"
#include "ember/core/Rect.h"
#include "ember/core/Vec2.h"

namespace ember {

// A 2-D affine map: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float x, float y)
        : a(aa), b(bb), c(cc), d(dd), tx(x), ty(y) {}

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Formed in double precision, rounded to float at the end.
inline Vec2 applyAffineTransformToPoint(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(t.a * x + t.c * y + t.tx), static_cast<float>(t.b * x + t.d * y + t.ty));
}

// The bounding box of the transformed corners.
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t);

// t1 first, then t2.
inline AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// The inverse; a singular transform (|a*d - b*c| <= 2e-37) has none and comes back unchanged.
AffineTransform invertAffineTransform(const AffineTransform& t);

// The 2-D part of a column-major matrix.
inline void mat4ToAffineTransform(const Mat4& m, AffineTransform* dst) {
    dst->a = m.m[0];
    dst->b = m.m[1];
    dst->c = m.m[4];
    dst->d = m.m[5];
    dst->tx = m.m[12];
    dst->ty = m.m[13];
}

}  // namespace ember
