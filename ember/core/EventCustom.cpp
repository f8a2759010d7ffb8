/*
 * Tags the event as CUSTOM and keeps its own copy of the name.
 */
#include "ember/core/EventCustom.h"

namespace ember {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace ember
