#pragma once
#include "Output.h"

namespace resgen {

// Synthesises the 15 effects and the looping tune, written as MP3.
void writeSounds(Output& out);

}  // namespace resgen
