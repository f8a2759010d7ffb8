#pragma once

#include "ember/core/Ref.h"
#include "ember/core/Vec2.h"

namespace ember {

// One touch point. Points are in the view's design coordinates: origin at the top left of the
// viewport, y downwards.
class Touch : public Ref {
public:
    Touch() = default;

    // Moves the current point into the previous one and stores (x, y) as the current point. The
    // first call also makes (x, y) the start and the previous point.
    void setTouchInfo(int id, float x, float y);

    int getId() const { return _id; }
    Vec2 getLocationInView() const { return _point; }
    // The current point in world coordinates (y up), through the director's projection.
    Vec2 getLocation() const;

    // How a point of the view becomes a world point: the frame loop installs the director's
    // conversion before main runs. Without it the point is returned as it is.
    using LocationConverter = Vec2 (*)(const Vec2& pointInView);
    static void setLocationConverter(LocationConverter converter);
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    inline static LocationConverter _locationConverter = nullptr;

    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace ember
