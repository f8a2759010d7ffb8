#pragma once

namespace EmberAudio {

// What a program calls for music and sound effects. File names are resolved through the engine's file
// utilities and handed to the platform's audio engine. Volumes are clamped to 0..1.
// Effect ids are the playing source's id, or 0xFEEDBAB (refused: the file cannot be loaded, or effects
// are off) or 0xFEEDFAC (no source could be had, or playing failed); sources are reused in turn, so an
// id stays valid only until its source is taken for a later effect.
class SimpleAudioEngine {
public:
    // The one instance, made on first use and never destroyed; null when it cannot be allocated (the
    // next call tries again).
    static SimpleAudioEngine* getInstance();

    virtual void preloadBackgroundMusic(const char* file);
    virtual void playBackgroundMusic(const char* file, bool loop);
    // The flag changes nothing.
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* file, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* file);
    virtual void unloadEffect(const char* file);
    virtual ~SimpleAudioEngine();

    // 1 for values of 1 or more and for not-a-number, 0 for values of 0 or less.
    static float clampVolume(float volume);

protected:
    SimpleAudioEngine() = default;

private:
    inline static SimpleAudioEngine* s_instance = nullptr;
};

}  // namespace EmberAudio
