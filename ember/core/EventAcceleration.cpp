/*
 * Copies one sample into an event of type ACCELERATION.
 */
#include "ember/core/EventAcceleration.h"

namespace ember {

EventAcceleration::EventAcceleration(const Acceleration& acceleration)
    : Event(Type::ACCELERATION), _acc(acceleration) {}

}  // namespace ember
