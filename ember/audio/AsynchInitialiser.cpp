/*
 * Calls sharedManager() for its side effect of creating the singleton.
 */
#include "ember/audio/AsynchInitialiser.h"

#include "ember/audio/AudioManager.h"

namespace ember::audio {

void SEAsynchInitialiser::main() {
    SEAudioManager::sharedManager();
}

}  // namespace ember::audio
