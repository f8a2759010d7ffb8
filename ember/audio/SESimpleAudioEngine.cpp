/*
 * Routes music calls to the audio manager and effect calls to the sound engine, turning file names
 * into buffer ids on the way. These helpers are static and shared between instances, while the
 * mute and enabled flags belong to one instance. Constructing an engine fetches the audio manager,
 * takes its sound engine and makes a fresh buffer manager for it; after end(), the next
 * sharedEngine() does this again. The static pointers are tested before use, so without them
 * commands do nothing, queries give false, 0 or null, and playEffect() gives kSoundRefused.
 */
#include "ember/audio/SESimpleAudioEngine.h"

#include <mutex>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioManager.h"
#include "ember/audio/BufferManager.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SingletonGuard.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundSource.h"

namespace ember::audio {

SESimpleAudioEngine* SESimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // alloc() takes the same lock again while it is held here, which is why the mutex is
    // recursive. release() passes ownership to the static pointer, which end() deletes.
    if (!s_sharedEngine) s_sharedEngine = alloc().release();
    return s_sharedEngine;
}

std::unique_ptr<SESimpleAudioEngine> SESimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedEngine) {
        secondSingletonAllocation();
        return nullptr;
    }
    // An instance obtained directly belongs to the caller and is not recorded as the shared one.
    return std::unique_ptr<SESimpleAudioEngine>(new SESimpleAudioEngine());
}

void SESimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_audioManager = nullptr;
    SEAudioManager::end();
    // SEBufferManager declares no destructor, so deleting it after the audio manager has ended
    // does not use the sound engine pointer it holds. A destructor that unloaded buffers would
    // have to run before SEAudioManager::end().
    delete s_bufferManager;
    s_bufferManager = nullptr;
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

SESimpleAudioEngine::SESimpleAudioEngine() {
    s_audioManager = SEAudioManager::sharedManager();
    s_soundEngine = s_audioManager ? s_audioManager->soundEngine() : nullptr;
    delete s_bufferManager;
    // The new manager knows no files and starts its ids from 0 again.
    s_bufferManager = new SEBufferManager(s_soundEngine);
    _mute = false;
    _enabled = true;
}

SESimpleAudioEngine::~SESimpleAudioEngine() {
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    if (this == s_sharedEngine) {
        delete s_bufferManager;
        s_bufferManager = nullptr;
    }
}

void SESimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (s_audioManager) s_audioManager->preloadBackgroundMusic(filePath);
}

void SESimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SESimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (s_audioManager) s_audioManager->playBackgroundMusic(filePath, loop);
}

void SESimpleAudioEngine::stopBackgroundMusic() {
    if (s_audioManager) s_audioManager->stopBackgroundMusic();
}

void SESimpleAudioEngine::pauseBackgroundMusic() {
    if (s_audioManager) s_audioManager->pauseBackgroundMusic();
}

void SESimpleAudioEngine::resumeBackgroundMusic() {
    if (s_audioManager) s_audioManager->resumeBackgroundMusic();
}

void SESimpleAudioEngine::rewindBackgroundMusic() {
    if (s_audioManager) s_audioManager->rewindBackgroundMusic();
}

bool SESimpleAudioEngine::isBackgroundMusicPlaying() {
    return s_audioManager && s_audioManager->isBackgroundMusicPlaying();
}

bool SESimpleAudioEngine::willPlayBackgroundMusic() {
    return s_audioManager && s_audioManager->willPlayBackgroundMusic();
}

// A result of 0 can mean a silent channel or no music channel at all.
float SESimpleAudioEngine::backgroundMusicVolume() {
    SELongAudioSource* music = s_audioManager ? s_audioManager->backgroundMusic() : nullptr;
    return music ? music->volume() : 0.0f;
}

void SESimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (SELongAudioSource* music = s_audioManager ? s_audioManager->backgroundMusic() : nullptr) {
        music->setVolume(volume);
    }
}

float SESimpleAudioEngine::effectsVolume() {
    return s_soundEngine ? s_soundEngine->masterGain() : 0.0f;
}

void SESimpleAudioEngine::setEffectsVolume(float volume) {
    if (s_soundEngine) s_soundEngine->setMasterGain(volume);
}

ALuint SESimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SESimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                       float gain) {
    if (!s_bufferManager || !s_soundEngine) return kSoundRefused;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // A file that cannot be loaded is refused here, so -1 never reaches the sound engine as a
    // buffer id.
    if (soundId == -1) return kSoundRefused;
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SESimpleAudioEngine::stopEffect(ALuint soundId) {
    if (s_soundEngine) s_soundEngine->stopSound(soundId);
}

void SESimpleAudioEngine::pauseEffect(ALuint soundId) {
    if (s_soundEngine) s_soundEngine->pauseSound(soundId);
}

void SESimpleAudioEngine::resumeEffect(ALuint soundId) {
    if (s_soundEngine) s_soundEngine->resumeSound(soundId);
}

void SESimpleAudioEngine::stopAllEffects() {
    if (s_soundEngine) s_soundEngine->stopAllSounds();
}

void SESimpleAudioEngine::pauseAllEffects() {
    if (s_soundEngine) s_soundEngine->pauseAllSounds();
}

void SESimpleAudioEngine::resumeAllEffects() {
    if (s_soundEngine) s_soundEngine->resumeAllSounds();
}

void SESimpleAudioEngine::preloadEffect(const std::string& filePath) {
    // The id is dropped on purpose: the call is made for its loading, and a later playEffect()
    // with the same path finds the buffer ready.
    if (s_bufferManager) s_bufferManager->bufferForFile(filePath, true);
}

void SESimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (s_bufferManager) s_bufferManager->releaseBufferForFile(filePath);
}

void SESimpleAudioEngine::setMute(bool mute) {
    // Compared with this engine's own flag, so the audio manager hears only of changes made here;
    // setMute(false) on a new engine passes nothing on.
    if (mute == _mute) return;
    _mute = mute;
    if (s_audioManager) s_audioManager->setMute(mute);
}

void SESimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (s_audioManager) s_audioManager->setEnabled(enabled);
}

std::shared_ptr<SESoundSource> SESimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    if (!s_bufferManager || !s_soundEngine) return nullptr;
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace ember::audio
