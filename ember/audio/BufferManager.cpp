/*
 * Maps sound files to buffer ids, so that a file already loaded gets its existing id instead of a
 * second load. Ids of released files and failed loads are reused before new ones are counted up.
 */
#include "ember/audio/BufferManager.h"

#include "ember/audio/SoundEngine.h"

namespace ember::audio {

SEBufferManager::SEBufferManager(SESoundEngine* engine) : _soundEngine(engine) {
    _loadedBuffers.reserve(64);
}

int SEBufferManager::bufferForFile(const std::string& file, bool create) {
    auto found = _loadedBuffers.find(file);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create) return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    // Only a successful load is recorded; after a failure the id goes back and the next request
    // for the file tries again.
    if (_soundEngine && _soundEngine->loadBuffer(soundId, file)) {
        _loadedBuffers.emplace(file, soundId);
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

void SEBufferManager::releaseBufferForFile(const std::string& file) {
    const int soundId = bufferForFile(file, false);
    if (soundId == -1) return;
    if (_soundEngine) _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(file);
    _freedBuffers.push_back(soundId);
}

}  // namespace ember::audio
