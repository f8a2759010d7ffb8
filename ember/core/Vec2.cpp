/*
 * Implements rotation about a pivot and the parametric intersection of two infinite lines.
 */
#include "ember/core/Vec2.h"

namespace ember {

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dy * c + dx * s);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S, float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;
    // The cross product of both directions, zero when parallel. For A(0,0), B(2,0), C(1,-1),
    // D(1,1) it is 4, and S and T are 0.5.
    const float d = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (d == 0.0f) return false;
    if (S) *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / d;
    if (T) *T = ((A.y - C.y) * (B.x - A.x) - (A.x - C.x) * (B.y - A.y)) / d;
    return true;
}

}  // namespace ember
