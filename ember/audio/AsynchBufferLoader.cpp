/*
 * Works through a list of sound buffer requests in order, moving the engine's progress from 0 to 1
 * and announcing the end.
 */
#include "ember/audio/AsynchBufferLoader.h"

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioServices.h"
#include "ember/audio/SoundEngine.h"

namespace ember::audio {

SEAsynchBufferLoader::SEAsynchBufferLoader(std::vector<SEBufferLoadRequest> loadRequests,
                                           SESoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine) {}

void SEAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    // Four requests give a step of 0.25; an empty list would divide by zero, so it gets 0.
    const float step = _loadRequests.empty() ? 0.0f : 1.0f / static_cast<float>(_loadRequests.size());
    for (const SEBufferLoadRequest& request : _loadRequests) {
        _soundEngine->loadBuffer(request.soundId(), request.filePath());
        _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
    }
    // Rounded steps may not add up to exactly 1.
    _soundEngine->setAsynchLoadProgress(1.0f);
    AudioServices::get().postNotification(kSEN_AsynchLoadComplete);
}

}  // namespace ember::audio
