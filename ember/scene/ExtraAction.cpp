/*
 * Ignores step and update; having no state of its own, it answers clone and reverse alike with a
 * new instance.
 */
#include "ember/scene/ExtraAction.h"

#include <new>

namespace ember {

ExtraAction* ExtraAction::create() {
    return autoreleaseNew(new (std::nothrow) ExtraAction());
}

ExtraAction* ExtraAction::clone() const {
    return ExtraAction::create();
}

ExtraAction* ExtraAction::reverse() const {
    return ExtraAction::create();
}

void ExtraAction::step(float) {}

void ExtraAction::update(float) {}

}  // namespace ember
