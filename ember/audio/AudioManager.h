#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ember/audio/AudioInterruptProtocol.h"
#include "ember/audio/AudioServices.h"
#include "ember/audio/LongAudioSourceDelegate.h"
#include "ember/core/HeldFunction.h"

namespace ember::audio {

class SESoundEngine;
class SELongAudioSource;

// The audio engine's top object: picks the audio session category from a mode, owns the sound engine
// for effects and two long-sound channels for music (channel 0 is the background music), and handles
// audio interruptions, bringing the OpenAL context back when they end. Main thread, except the
// asynchronous start-up.
class SEAudioManager : public SEAudioInterruptProtocol,
                       public SELongAudioSourceDelegate,
                       public AudioSessionDelegate {
public:
    enum Mode {
        kModeEffectsOnly = 0,            // ambient: mixes with other audio, no music
        kModeEffectsAndMusic = 1,        // solo ambient, music
        kModeMusicUnlessOtherAudio = 2,  // as 0 while other audio plays, else as 1
        kModePlayback = 3,
        kModePlayAndRecord = 4,
    };
    enum State { kStateNone = 0, kStateInitialising = 1, kStateInitialised = 2 };
    enum ResignBehavior { kResignDoNothing = 0, kResignStopAndResume = 1, kResignStop = 2 };

    static constexpr int kChannelCount = 2;
    static constexpr int kActivationAttempts = 11;
    static constexpr double kActivationRetryInterval = 0.5;

    // The singleton, made on first use in the configured mode (2 unless configure() ran); posts
    // "kSEN_AudioManagerInitialised" once made.
    static SEAudioManager* sharedManager();
    // The singleton if it exists; never makes one.
    static SEAudioManager* existingManager();
    // kStateNone, kStateInitialising (an asynchronous start-up runs) or kStateInitialised.
    static int sharedManagerState();
    // The mode the singleton is made in.
    static void configure(int mode);
    // Makes the singleton on a worker thread (owned here and joined by end()).
    static void initAsynchronously(int mode);
    // A new manager; a second one while the singleton exists is refused.
    static std::unique_ptr<SEAudioManager> alloc(int mode);
    // Waits for an asynchronous start-up and destroys the singleton.
    static void end();

    ~SEAudioManager() override;
    SEAudioManager(const SEAudioManager&) = delete;
    SEAudioManager& operator=(const SEAudioManager&) = delete;

    // Chooses the session category and whether music plays from the mode (see Mode).
    void setMode(int mode);
    int mode() const { return _mode; }
    // False, logged, when the session refuses the category.
    bool audioSessionSetCategory(AudioSessionCategory category);
    AudioSessionCategory audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying() const;
    // True when the sound has no output to go to.
    bool isDeviceMuted() const;

    SESoundEngine* soundEngine() const { return _soundEngine.get(); }
    const std::shared_ptr<SESoundEngine>& sharedSoundEngine() const { return _soundEngine; }
    SELongAudioSource* backgroundMusic() const { return _backgroundMusic.get(); }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    // Null for a channel other than 0 and 1.
    SELongAudioSource* audioSourceForChannel(int channel) const;
    // Loads the file into the channel; null for an unknown channel.
    SELongAudioSource* audioSourceLoad(const std::string& file, int channel);

    void preloadBackgroundMusic(const std::string& file);
    // Loads the file into channel 0 and plays it unless music is off or muted.
    void playBackgroundMusic(const std::string& file, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Only music that was paused resumes.
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // Called when the background music has played to its end.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void seAudioSourceDidFinishPlaying(SELongAudioSource* source) override;

    // What going to the background does to the music (ResignBehavior); autoHandle observes the
    // application's notifications for it.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The session's interruptions: the session is let go with the OpenAL context, and taken again
    // (retrying on a timer) when the interruption ends.
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    void audioSessionResumed();
    // A sound found no current OpenAL context: an interruption whose end was missed ends now.
    void badAlContextHandler();

    bool interrupted() const { return _interrupted; }
    bool resigned() const { return _resigned; }
    bool audioSessionActive() const { return _audioSessionActive; }
    // Whether activation attempts after an interruption are still being made.
    bool activationPending() const { return _retryTimer != 0; }

private:
    explicit SEAudioManager(int mode);
    void retryActivation();
    void restoreOpenALContext();

    std::shared_ptr<SESoundEngine> _soundEngine;
    std::shared_ptr<SELongAudioSource> _backgroundMusic;
    std::vector<std::shared_ptr<SELongAudioSource>> _audioSourceChannels;
    AudioSessionCategory _audioSessionCategory = AudioSessionCategory::SoloAmbient;
    int _mode = kModeMusicUnlessOtherAudio;
    HeldFunction<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kResignDoNothing;

    AudioServices::TimerId _retryTimer = 0;
    int _activationRetriesLeft = 0;

    inline static std::recursive_mutex s_classLock;
    // Lives until end(); never torn down at exit, when the system's own objects may already be gone.
    inline static SEAudioManager* s_manager = nullptr;
    inline static int s_configuredMode = kModeMusicUnlessOtherAudio;
    inline static bool s_configured = false;
    inline static std::atomic<int> s_state{kStateNone};
    inline static TaskQueue* s_initQueue = nullptr;
};

}  // namespace ember::audio
