#pragma once

#include <AL/al.h>

#include <memory>
#include <mutex>
#include <string>

#include "ember/audio/AudioInterruptProtocol.h"

namespace ember::audio {

class SEAudioManager;
class SEBufferManager;
class SESoundEngine;
class SESoundSource;

// The platform side of the audio front: music through the audio manager, effects through the sound
// engine with buffers from the buffer manager. One shared instance, made on first use. Main thread.
// (Programs talk to EmberAudio::SimpleAudioEngine, which forwards here.)
class SESimpleAudioEngine : public SEAudioInterruptProtocol {
public:
    static SESimpleAudioEngine* sharedEngine();
    // A new instance; refused while the shared one exists.
    static std::unique_ptr<SESimpleAudioEngine> alloc();
    // Shuts the audio system down: the audio manager (and with it OpenAL) and the shared instance.
    static void end();

    ~SESimpleAudioEngine() override;
    SESimpleAudioEngine(const SESimpleAudioEngine&) = delete;
    SESimpleAudioEngine& operator=(const SESimpleAudioEngine&) = delete;

    // Music goes to the audio manager's channel 0; playing without a loop flag loops.
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    // The music channel's volume and the sound engine's master gain.
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // The id of the source that plays, or 0xFEEDBAB (refused) or 0xFEEDFAC (no source / failed).
    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Loads the file's buffer now / lets it go, through the buffer manager.
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // A source held for the caller with the file's buffer attached; null when none can be had.
    std::shared_ptr<SESoundSource> soundSourceForFile(const std::string& filePath);

private:
    SESimpleAudioEngine();

    inline static std::recursive_mutex s_classLock;
    // These live until end(); never torn down at exit.
    inline static SESimpleAudioEngine* s_sharedEngine = nullptr;
    inline static SEAudioManager* s_audioManager = nullptr;
    inline static SESoundEngine* s_soundEngine = nullptr;
    inline static SEBufferManager* s_bufferManager = nullptr;

    bool _mute = false;
    bool _enabled = true;
};

}  // namespace ember::audio
