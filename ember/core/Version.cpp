/*
 * Supplies the engine's version text as a string literal, which callers must not free.
 */
#include "ember/core/Version.h"

namespace ember {

const char* emberVersion() { return "ember-3.9"; }

}  // namespace ember
