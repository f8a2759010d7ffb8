#pragma once

namespace ember::audio {

// A second allocation of an audio singleton: a programming error. Debug builds stop here with
// "Attempted to allocate a second instance of a singleton."; release builds log that line and return,
// and the caller refuses the allocation.
void secondSingletonAllocation();

}  // namespace ember::audio
