/*
 * Gives the update, enter, exit, add and remove hooks empty bodies for subclasses to override.
 */
#include "ember/core/Component.h"

namespace ember {

Component::Component() = default;

Component::~Component() = default;

void Component::update(float) {}

void Component::onEnter() {}

void Component::onExit() {}

void Component::onAdd() {}

void Component::onRemove() {}

}  // namespace ember
