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

namespace {

std::recursive_mutex g_classLock;
// These live until end(); never torn down at exit.
SimpleAudioEngine* g_sharedEngine = nullptr;
SEAudioManager* g_audioManager = nullptr;
SESoundEngine* g_soundEngine = nullptr;
SEBufferManager* g_bufferManager = nullptr;

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    if (!g_sharedEngine) g_sharedEngine = alloc().release();
    return g_sharedEngine;
}

std::unique_ptr<SimpleAudioEngine> SimpleAudioEngine::alloc() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    if (g_sharedEngine) {
        secondSingletonAllocation();
        return nullptr;
    }
    return std::unique_ptr<SimpleAudioEngine>(new SimpleAudioEngine());
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    g_audioManager = nullptr;
    SEAudioManager::end();
    delete g_bufferManager;
    g_bufferManager = nullptr;
    delete g_sharedEngine;
    g_sharedEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine() {
    g_audioManager = SEAudioManager::sharedManager();
    g_soundEngine = g_audioManager ? g_audioManager->soundEngine() : nullptr;
    delete g_bufferManager;
    g_bufferManager = new SEBufferManager(g_soundEngine);
    _mute = false;
    _enabled = true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    g_audioManager = nullptr;
    g_soundEngine = nullptr;
    if (this == g_sharedEngine) {
        delete g_bufferManager;
        g_bufferManager = nullptr;
    }
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (g_audioManager) g_audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (g_audioManager) g_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (g_audioManager) g_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (g_audioManager) g_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (g_audioManager) g_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (g_audioManager) g_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return g_audioManager && g_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return g_audioManager && g_audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume() {
    SELongAudioSource* music = g_audioManager ? g_audioManager->backgroundMusic() : nullptr;
    return music ? music->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (SELongAudioSource* music = g_audioManager ? g_audioManager->backgroundMusic() : nullptr) {
        music->setVolume(volume);
    }
}

float SimpleAudioEngine::effectsVolume() {
    return g_soundEngine ? g_soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (g_soundEngine) g_soundEngine->setMasterGain(volume);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                     float gain) {
    if (!g_bufferManager || !g_soundEngine) return kSoundRefused;
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return kSoundRefused;
    return g_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    if (g_soundEngine) g_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(ALuint soundId) {
    if (g_soundEngine) g_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(ALuint soundId) {
    if (g_soundEngine) g_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    if (g_soundEngine) g_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::pauseAllEffects() {
    if (g_soundEngine) g_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    if (g_soundEngine) g_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (g_bufferManager) g_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (g_bufferManager) g_bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    if (g_audioManager) g_audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (g_audioManager) g_audioManager->setEnabled(enabled);
}

std::shared_ptr<SESoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    if (!g_bufferManager || !g_soundEngine) return nullptr;
    const int soundId = g_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return g_soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace ember::audio
