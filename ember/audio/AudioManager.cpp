/*
 * Runs the program's single audio manager, which holds a sound engine for effects and a row of
 * long audio sources, with channel 0 for the background music. Creation, lookup and teardown go
 * through static methods under one recursive class lock, while an atomic state can be polled
 * without it. A mode picks the session category and decides whether music may play. Application
 * events stop and resume the channels; session interruptions detach the OpenAL context, and a
 * later resume reactivates the session, by timer if needed, and restores the context.
 */
#include "ember/audio/AudioManager.h"

#include <atomic>
#include <mutex>

#include "ember/audio/AsynchInitialiser.h"
#include "ember/audio/AudioConstants.h"
#include "ember/audio/LongAudioSource.h"
#include "ember/audio/SingletonGuard.h"
#include "ember/audio/SoundEngine.h"
#include "ember/core/Log.h"

namespace ember::audio {

namespace {

using Category = AudioSessionCategory;

}  // namespace

// The lock is held through construction, so a second thread asking at the same time waits and gets
// the finished manager. It must be recursive because alloc() takes it again on the same thread.
SEAudioManager* SEAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (!s_manager) {
        const int mode = s_configured ? s_configuredMode : kModeMusicUnlessOtherAudio;
        // Ownership passes to the raw static pointer here; end() is what deletes the object.
        s_manager = alloc(mode).release();
        if (!s_manager) return nullptr;
        s_state.store(kStateInitialised);
        AudioServices::get().postNotification(kSEN_AudioManagerInitialised);
    }
    return s_manager;
}

// Never creates anything: the result is null before the first creation and again after end().
SEAudioManager* SEAudioManager::existingManager() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_manager;
}

// Reads the atomic without the class lock, so polling does not block while another thread is
// constructing the manager.
int SEAudioManager::sharedManagerState() {
    return s_state.load();
}

// Only stores the mode for the next creation; a manager that already exists keeps its own until
// setMode() is called.
void SEAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_configuredMode = mode;
    s_configured = true;
}

void SEAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_state.load() != kStateNone) return;
    // Set before the task is queued, so that a second call returns at the check above instead of
    // queueing another start-up.
    s_state.store(kStateInitialising);
    configure(mode);
    if (!s_initQueue) s_initQueue = AudioServices::get().makeTaskQueue(1).release();
    // The task captures the shared pointer by value, which keeps the initialiser alive until the
    // task has run.
    auto initialiser = std::make_shared<SEAsynchInitialiser>();
    s_initQueue->addTask([initialiser] { initialiser->main(); });
}

std::unique_ptr<SEAudioManager> SEAudioManager::alloc(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_manager) {
        secondSingletonAllocation();
        return nullptr;
    }
    return std::unique_ptr<SEAudioManager>(new SEAudioManager(mode));
}

void SEAudioManager::end() {
    // An asynchronous start-up still running needs the class lock: wait for it outside the lock.
    TaskQueue* queue = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s_classLock);
        queue = s_initQueue;
        s_initQueue = nullptr;
    }
    // The queue goes before the manager is looked up, because its task may still create one; the
    // block below then picks that one up.
    delete queue;
    SEAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s_classLock);
        manager = s_manager;
        // Cleared before the delete, so existingManager() already answers null while the
        // destructor runs.
        s_manager = nullptr;
    }
    delete manager;
}

SEAudioManager::SEAudioManager(int mode) {
    AudioServices::get().setSessionDelegate(this);
    _mode = mode;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _enabled = true;
    setMode(mode);
    _soundEngine = std::make_shared<SESoundEngine>();
    for (int i = 0; i < kChannelCount; ++i) {
        auto source = std::make_shared<SELongAudioSource>();
        source->setBackgroundMusic(i == 0);
        _audioSourceChannels.push_back(std::move(source));
    }
    // A second owner of channel 0, so the destructor has to reset this pointer as well as clear
    // the list.
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);
    // The last argument marks the observer as belonging to this object; removeObservers(this) in
    // the destructor uses it to drop this one and those added by setResignBehavior().
    AudioServices::get().addObserver(
        kSEN_BadAlContext, [this] { badAlContextHandler(); }, this);
}

SEAudioManager::~SEAudioManager() {
    stopBackgroundMusic();
    // The timer's callback captures this, so it must not fire once the object is gone.
    if (_retryTimer) AudioServices::get().cancelTimer(_retryTimer);
    _retryTimer = 0;
    _soundEngine.reset();
    AudioServices::get().removeObservers(this);
    audioSessionSetActive(false);
    for (auto& channel : _audioSourceChannels) {
        // Channels are shared and may outlive the manager, so the back pointer is cleared; a
        // delegate that someone else has set is left alone.
        if (channel->delegate() == this) channel->setDelegate(nullptr);
    }
    _backgroundMusic.reset();
    _audioSourceChannels.clear();
    AudioServices& services = AudioServices::get();
    if (services.sessionDelegate() == this) services.setSessionDelegate(nullptr);
}

void SEAudioManager::setMode(int mode) {
    // Keeps the mode as asked for, not the row chosen below, so that applicationDidBecomeActive()
    // can decide afresh.
    _mode = mode;
    int row = mode;
    // An out-of-range mode is treated as kModeMusicUnlessOtherAudio, which depends on the moment:
    // with other audio playing it becomes effects only, with the Ambient category and no music;
    // otherwise it becomes SoloAmbient with music allowed.
    if (row < kModeEffectsOnly || row > kModePlayAndRecord) row = kModeMusicUnlessOtherAudio;
    if (row == kModeMusicUnlessOtherAudio)
        row = isOtherAudioPlaying() ? kModeEffectsOnly : kModeEffectsAndMusic;
    Category category = Category::SoloAmbient;
    switch (row) {
        case kModeEffectsOnly:
            category = Category::Ambient;
            _willPlayBackgroundMusic = false;
            break;
        case kModeEffectsAndMusic:
            category = Category::SoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case kModePlayback:
            category = Category::Playback;
            _willPlayBackgroundMusic = true;
            break;
        default:
            category = Category::PlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
    }
    _audioSessionCategory = category;
    audioSessionSetCategory(category);
}

bool SEAudioManager::audioSessionSetCategory(Category category) {
    std::string error;
    const bool ok = AudioServices::get().setSessionCategory(category, &error);
    if (!ok)
        ember::log("SEAudioManager::audioSessionSetCategory: category %s refused (%s)",
                   audioSessionCategoryName(category), error.c_str());
    return ok;
}

bool SEAudioManager::audioSessionSetActive(bool active) {
    std::string error;
    const bool ok = AudioServices::get().setSessionActive(active, &error);
    // A refused request leaves the last confirmed state in place.
    if (ok) _audioSessionActive = active;
    return ok;
}

bool SEAudioManager::isOtherAudioPlaying() const {
    return AudioServices::get().isOtherAudioPlaying();
}

// Takes an empty audio route as the sign of a muted device.
bool SEAudioManager::isDeviceMuted() const {
    return AudioServices::get().audioRoute().empty();
}

SELongAudioSource* SEAudioManager::audioSourceForChannel(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[channel].get();
}

// Returns null and loads nothing when the channel does not exist.
SELongAudioSource* SEAudioManager::audioSourceLoad(const std::string& file, int channel) {
    SELongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(file);
    return source;
}

void SEAudioManager::preloadBackgroundMusic(const std::string& file) {
    _audioSourceChannels[0]->load(file);
}

// The file is loaded and the loop count set even when the mode or mute forbids music; only the
// start is withheld. A count of -1 repeats without end, 0 plays once.
void SEAudioManager::playBackgroundMusic(const std::string& file, bool loop) {
    SELongAudioSource* channel = _audioSourceChannels[0].get();
    channel->load(file);
    channel->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) channel->play();
}

void SEAudioManager::stopBackgroundMusic() {
    if (!_audioSourceChannels.empty()) _audioSourceChannels[0]->stop();
}

void SEAudioManager::pauseBackgroundMusic() {
    _audioSourceChannels[0]->pause();
}

// Only a paused channel is resumed; one that was stopped stays silent.
void SEAudioManager::resumeBackgroundMusic() {
    SELongAudioSource* channel = _audioSourceChannels[0].get();
    if (_willPlayBackgroundMusic && !_mute && channel->paused()) channel->resume();
}

void SEAudioManager::rewindBackgroundMusic() {
    _audioSourceChannels[0]->rewind();
}

bool SEAudioManager::isBackgroundMusicPlaying() const {
    return _audioSourceChannels[0]->isPlaying();
}

void SEAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    if (_soundEngine) _soundEngine->setMute(mute);
    for (auto& channel : _audioSourceChannels) channel->setMute(mute);
}

void SEAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (_soundEngine) _soundEngine->setEnabled(enabled);
    for (auto& channel : _audioSourceChannels) channel->setEnabled(enabled);
}

void SEAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

// The constructor makes the manager the delegate of channel 0 alone, so this reports the end of
// the background music.
void SEAudioManager::seAudioSourceDidFinishPlaying(SELongAudioSource*) {
    if (_backgroundMusicCompletionListener) _backgroundMusicCompletionListener();
}

void SEAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    // Observers are registered at most once. A later call with autoHandle false does not remove
    // them; it only changes the behaviour they apply.
    if (autoHandle && !_isObservingAppEvents) {
        AudioServices& services = AudioServices::get();
        services.addObserver(
            kApplicationWillResignActiveNotification, [this] { applicationWillResignActive(); }, this);
        services.addObserver(
            kApplicationDidBecomeActiveNotification, [this] { applicationDidBecomeActive(); }, this);
        services.addObserver(
            kApplicationWillTerminateNotification, [this] { applicationWillTerminate(); }, this);
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void SEAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Bypasses setMode(), so _mode and _willPlayBackgroundMusic stay as they were until the
    // application is active again.
    audioSessionSetCategory(Category::Ambient);
    switch (_resignBehavior) {
        case kResignStop:
            for (auto& channel : _audioSourceChannels) channel->stop();
            break;
        case kResignStopAndResume:
            for (auto& channel : _audioSourceChannels) {
                if (channel->isPlaying()) {
                    channel->setSystemPaused(true);
                    // Read before the stop() below, while the channel is still playing: music
                    // halted at 12.5 seconds is later set back to 12.5.
                    channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                } else {
                    // Clears a mark left from an earlier resign, so that a channel which is silent
                    // now is not started on return.
                    channel->setSystemPaused(false);
                }
                channel->stop();
            }
            break;
        default:
            break;
    }
}

void SEAudioManager::applicationDidBecomeActive() {
    // Ignores an activation that no resign came before.
    if (!_resigned) return;
    _resigned = false;
    // Other audio may have started or ended in the meantime. Under kModeMusicUnlessOtherAudio this
    // can switch _willPlayBackgroundMusic off, and then no channel is resumed below.
    setMode(_mode);
    if (_resignBehavior == kResignStopAndResume && _willPlayBackgroundMusic) {
        for (auto& channel : _audioSourceChannels) {
            if (!channel->systemPaused()) continue;
            if (AudioPlayer* player = channel->audioSourcePlayer()) {
                player->setCurrentTime(channel->systemPauseLocation());
            }
            channel->play();
            channel->setSystemPaused(false);
        }
    }
}

void SEAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void SEAudioManager::beginInterruption() {
    audioSessionInterrupted();
}

void SEAudioManager::endInterruption() {
    audioSessionResumed();
}

void SEAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    // A retry still pending from an earlier resume would otherwise reactivate the session in the
    // middle of this interruption.
    if (_retryTimer) {
        AudioServices::get().cancelTimer(_retryTimer);
        _retryTimer = 0;
    }
    audioSessionSetActive(false);
    // The output is taken away: effects fall silent with the music until it comes back.
    if (_soundEngine) _soundEngine->pauseForInterruption();
    if (al().alcGetCurrentContext()) {
        // Reading the error also clears it, which has to happen while the context is still
        // current.
        al().alGetError();
        al().alcMakeContextCurrent(nullptr);
    }
}

void SEAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    if (audioSessionSetActive(true)) {
        restoreOpenALContext();
        return;
    }
    // Further attempts come from a main-loop timer rather than sleeping on the main thread.
    _activationRetriesLeft = kActivationAttempts - 1;
    // The attempt above counts as the first: were kActivationAttempts 3, the counter would start
    // at 2 and the timer would fire at most twice.
    _retryTimer =
        AudioServices::get().addTimer(kActivationRetryInterval, true, [this] { retryActivation(); });
}

void SEAudioManager::retryActivation() {
    --_activationRetriesLeft;
    const bool active = audioSessionSetActive(true);
    // Leaves the repeating timer running while attempts remain; success or the last failure goes
    // on to cancel it.
    if (!active && _activationRetriesLeft > 0) return;
    AudioServices::get().cancelTimer(_retryTimer);
    _retryTimer = 0;
    if (!active) {
        ember::log(
            "SEAudioManager::retryActivation: the audio session could not be activated after %d attempts",
            kActivationAttempts);
    }
    // Reached after the last failure too, so the context and the engine are brought back even if
    // the session stayed inactive.
    restoreOpenALContext();
}

void SEAudioManager::restoreOpenALContext() {
    if (!_soundEngine) return;
    // A context that is already current is kept; the engine is told to resume in either case.
    if (!al().alcGetCurrentContext()) {
        al().alcMakeContextCurrent(_soundEngine->openALContext());
        al().alGetError();
    }
    _soundEngine->resumeAfterInterruption();
}

// Treats a bad context during an interruption as a cue to resume, without waiting for
// endInterruption(); if a context is current or nothing was interrupted, it does nothing.
void SEAudioManager::badAlContextHandler() {
    if (_interrupted && !al().alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace ember::audio
