#pragma once

namespace ember {

// The engine's version text, "ember-3.9".
const char* emberVersion();

}  // namespace ember
