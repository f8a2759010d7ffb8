/*
 * Keeps a touch's start, previous and current points in view coordinates, converting only when
 * getLocation is called.
 */
#include "ember/core/Touch.h"

namespace ember {

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    // Must come before _point is overwritten, or the previous position is lost.
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const {
    return _locationConverter ? _locationConverter(_point) : _point;
}

void Touch::setLocationConverter(LocationConverter converter) {
    _locationConverter = converter;
}

}  // namespace ember
