#include "ember/audio/AsynchInitialiser.h"

#include "ember/audio/AudioManager.h"

namespace ember::audio {

void SEAsynchInitialiser::main() {
    host::Operation::main();
    SEAudioManager::sharedManager();
}

}  // namespace ember::audio
