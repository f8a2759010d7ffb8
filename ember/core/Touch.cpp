#include "ember/core/Touch.h"

#include "ember/core/Director.h"

namespace ember {

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const {
    return Director::getInstance()->convertToGL(_point);
}

}  // namespace ember
