/*
 * Holds the audio session's settings behind one mutex and passes interruptions on to the players
 * and the session's delegate. Setting the category or activating the session only records values;
 * no device is opened. Interruptions are delivered on the main thread, and the mutex is released
 * before any delegate is called, so a delegate may call back into the session.
 */
#include "ember/platform/host/AudioSession.h"

#include <AL/alc.h>

#include "ember/platform/host/AudioOutput.h"
#include "ember/platform/host/AudioPlayer.h"
#include "ember/platform/host/RunLoop.h"

namespace ember::host {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession* session = new AudioSession();  // in use until the very end of the process
    return *session;
}

// Accepts every category, so the error text is never written.
bool AudioSession::setCategory(Category category, std::string*) {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = category;
    return true;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active, std::string* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (active) {
        // Counts attempts that are made to fail as well. After failNextActivations(2), two
        // activations fail and the third succeeds, with the count at 3. Deactivating uses up
        // neither.
        ++_activationAttempts;
        if (_failActivations > 0) {
            --_failActivations;
            if (error) *error = "the audio session could not be activated";
            // A failed activation leaves _active as it was.
            return false;
        }
    }
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

void AudioSession::setDelegate(AudioSessionDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

AudioSessionDelegate* AudioSession::delegate() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

bool AudioSession::isOtherAudioPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

std::string AudioSession::audioRoute() const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A route that was set wins even when it is an empty string, which reads as no device. The
        // lock ends with this block, so OpenAL is asked without it.
        if (_route) return *_route;
    }
    AudioOutput::quietLibraryLogging();
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name ? std::string(name) : std::string();
}

// On the main thread the interruption has been delivered when this returns; from another thread it
// is only queued. Capturing this is sound because the shared session is never destroyed.
void AudioSession::raiseInterruptionBegin() {
    if (RunLoop::isMainThread()) {
        deliverBegin();
    } else {
        RunLoop::main().post([this] { deliverBegin(); });
    }
}

void AudioSession::raiseInterruptionEnd() {
    if (RunLoop::isMainThread()) {
        deliverEnd();
    } else {
        RunLoop::main().post([this] { deliverEnd(); });
    }
}

void AudioSession::deliverBegin() {
    AudioPlayer::interruptAll();
    // The delegate is fetched under the lock but called without it. The mutex is not recursive, so
    // a delegate that asked isActive() under it would deadlock.
    if (AudioSessionDelegate* target = delegate()) target->beginInterruption();
}

// The reverse order of deliverBegin(): the session's delegate can reactivate the session before
// the players' delegates start playing again.
void AudioSession::deliverEnd() {
    if (AudioSessionDelegate* target = delegate()) target->endInterruption();
    AudioPlayer::endInterruptionAll();
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void AudioSession::setAudioRoute(std::optional<std::string> route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = std::move(route);
}

void AudioSession::failNextActivations(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Replaces what was left of an earlier request instead of adding to it; a negative count means
    // none.
    _failActivations = count < 0 ? 0 : count;
}

int AudioSession::activationAttempts() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationAttempts;
}

// Only the session's own state is reset; players keep playing or stay paused as they were.
void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = Category::SoloAmbient;
    _active = false;
    _delegate = nullptr;
    _otherAudioPlaying = false;
    _route.reset();
    _failActivations = 0;
    _activationAttempts = 0;
}

const char* audioSessionCategoryName(AudioSession::Category category) {
    switch (category) {
        case AudioSession::Category::Ambient:
            return "Ambient";
        case AudioSession::Category::SoloAmbient:
            return "SoloAmbient";
        case AudioSession::Category::Playback:
            return "Playback";
        case AudioSession::Category::PlayAndRecord:
            return "PlayAndRecord";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "?";
}

}  // namespace ember::host
