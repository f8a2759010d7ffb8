/*
 * Forwards the program's audio calls to the shared platform engine, after resolving file names
 * through the search paths and limiting volumes to the range 0 to 1. It holds no playback state of
 * its own in these methods. The platform engine is fetched anew in each call instead of being
 * stored, so a call made after that engine was ended reaches a new one and not a dangling pointer.
 */
#include "ember/audio/SimpleAudioEngine.h"

#include "ember/core/FileUtils.h"

#include <cmath>
#include <new>
#include <string>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/SESimpleAudioEngine.h"

namespace EmberAudio {

namespace {

// Creates the platform engine when there is none, so even a plain query such as getEffectsVolume()
// can start the audio system.
ember::audio::SESimpleAudioEngine* platform() {
    return ember::audio::SESimpleAudioEngine::sharedEngine();
}

// Sound files are found through the engine's search paths, like every other resource. One that cannot
// be found keeps the name it was asked for, so that loading tries that name and says which file failed.
std::string soundPathForFilename(const char* file) {
    if (!file) return std::string();
    ember::FileUtils* files = ember::FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(file) : std::string();
    return fullPath.empty() ? std::string(file) : fullPath;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    // If memory runs out, the result is null and s_instance stays null, so the next call tries
    // again. No lock is taken here.
    if (!s_instance) s_instance = new (std::nothrow) SimpleAudioEngine();
    return s_instance;
}

SimpleAudioEngine::~SimpleAudioEngine() {}

// Gives 0 for -0.5, 0.3 for 0.3 and 1 for 1.7. NaN needs its own test because it fails both
// comparisons and would otherwise be returned unchanged.
float SimpleAudioEngine::clampVolume(float volume) {
    if (volume >= 1.0f || std::isnan(volume)) return 1.0f;
    if (volume <= 0.0f) return 0.0f;
    return volume;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* file) {
    if (auto* engine = platform()) engine->preloadBackgroundMusic(soundPathForFilename(file));
}

void SimpleAudioEngine::playBackgroundMusic(const char* file, bool loop) {
    if (auto* engine = platform()) engine->playBackgroundMusic(soundPathForFilename(file), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    if (auto* engine = platform()) engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (auto* engine = platform()) engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (auto* engine = platform()) engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (auto* engine = platform()) engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    auto* engine = platform();
    return engine && engine->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    auto* engine = platform();
    return engine && engine->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume() {
    auto* engine = platform();
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // The limit is applied here because the platform engine passes the volume on as it gets it.
    if (auto* engine = platform()) engine->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
    auto* engine = platform();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (auto* engine = platform()) engine->setEffectsVolume(clampVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* file, bool loop, float pitch, float pan, float gain) {
    auto* engine = platform();
    // A null name is refused before the path lookup, with the same value the platform engine uses
    // for a file it cannot load. Pitch, pan and gain go on unchanged, without the clamping that
    // the volume setters do.
    if (!engine || !file) return ember::audio::kSoundRefused;
    return engine->playEffect(soundPathForFilename(file), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (auto* engine = platform()) engine->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    if (auto* engine = platform()) engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (auto* engine = platform()) engine->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects() {
    if (auto* engine = platform()) engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    if (auto* engine = platform()) engine->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    if (auto* engine = platform()) engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* file) {
    if (auto* engine = platform(); engine && file) engine->preloadEffect(soundPathForFilename(file));
}

void SimpleAudioEngine::unloadEffect(const char* file) {
    // The name is resolved in the same way as in playEffect() and preloadEffect(). The buffer
    // manager finds buffers by path string, so an unresolved name here could miss the buffer that
    // was loaded under the full path.
    if (auto* engine = platform(); engine && file) engine->unloadEffect(soundPathForFilename(file));
}

}  // namespace EmberAudio
