/*
 * An interval action whose update changes nothing; its copy and its reverse are both a new delay
 * of the same length.
 */
#include "ember/scene/DelayTime.h"

#include <new>

namespace ember {

DelayTime* DelayTime::create(float duration) {
    return createAutoreleased(new (std::nothrow) DelayTime(), &DelayTime::initWithDuration, duration);
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return DelayTime::create(_duration);
}

void DelayTime::update(float) {}

}  // namespace ember
