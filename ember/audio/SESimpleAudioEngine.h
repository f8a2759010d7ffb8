#pragma once

#include <AL/al.h>

#include <memory>
#include <string>

#include "ember/audio/AudioInterruptProtocol.h"

namespace ember::audio {

class SESoundSource;

// The platform side of the audio front: music through the audio manager, effects through the sound
// engine with buffers from the buffer manager. One shared instance, made on first use. Main thread.
// (The game talks to EmberAudio::SimpleAudioEngine, which forwards here.)
//
// Message names and their methods:
//   sharedEngine end               sharedEngine end (static)
//   alloc + init                   alloc (static; refuses a second instance)
//   dealloc                        destructor
//   preloadBackgroundMusic: playBackgroundMusic: playBackgroundMusic:loop: stopBackgroundMusic
//   pauseBackgroundMusic resumeBackgroundMusic rewindBackgroundMusic isBackgroundMusicPlaying
//   willPlayBackgroundMusic        same names
//   backgroundMusicVolume setBackgroundMusicVolume: effectsVolume setEffectsVolume:   same names
//   playEffect:loop: playEffect:loop:pitch:pan:gain:   playEffect (two overloads)
//   stopEffect: pauseEffect: resumeEffect: stopAllEffects pauseAllEffects resumeAllEffects  same names
//   preloadEffect: unloadEffect:   same names
//   mute setMute: enabled setEnabled:   same names
//   soundSourceForFile:            soundSourceForFile
class SimpleAudioEngine : public SEAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    // A new instance; refused while the shared one exists.
    static std::unique_ptr<SimpleAudioEngine> alloc();
    // Shuts the audio system down: the audio manager (and with it OpenAL) and the shared instance.
    static void end();

    ~SimpleAudioEngine() override;
    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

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
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    std::shared_ptr<SESoundSource> soundSourceForFile(const std::string& filePath);

private:
    SimpleAudioEngine();

    bool _mute = false;
    bool _enabled = true;
};

}  // namespace ember::audio
