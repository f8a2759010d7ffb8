/*
 * Fixes an event's kind at construction, so receivers can test it before casting.
 */
#include "ember/core/Event.h"

namespace ember {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace ember
