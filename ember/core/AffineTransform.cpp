/*
 * Works out the box around a transformed rectangle and the inverse of a transform, for the cases
 * that need more than one formula.
 */
#include "ember/core/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace ember {

Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t) {
    const float x0 = rect.getMinX();
    const float y0 = rect.getMinY();
    const float x1 = rect.getMaxX();
    const float y1 = rect.getMaxY();

    // All four corners are needed, since a turn changes which ones are outermost: a quarter turn
    // takes a 2 by 1 rectangle at the origin to x -1..0 and y 0..2.
    const Vec2 p0 = applyAffineTransformToPoint(Vec2(x0, y0), t);
    const Vec2 p1 = applyAffineTransformToPoint(Vec2(x1, y0), t);
    const Vec2 p2 = applyAffineTransformToPoint(Vec2(x0, y1), t);
    const Vec2 p3 = applyAffineTransformToPoint(Vec2(x1, y1), t);

    const float minX = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const float maxX = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    const float minY = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const float maxY = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform invertAffineTransform(const AffineTransform& t) {
    const float det = t.a * t.d - t.b * t.c;
    // Dividing by it would fill the result with infinities and NaNs.
    if (std::fabs(det) <= 2e-37f) return t;
    // For a scale of 2 with tx 10, det is 4 and k 0.25, giving a scale of 0.5 and tx -5.
    const float k = 1.0f / det;
    return AffineTransform(t.d * k, -t.b * k, -t.c * k, t.a * k, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty));
}

}  // namespace ember
