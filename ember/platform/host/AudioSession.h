#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace ember::host {

// Told when something else takes the audio output away and when it gives it back.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

// The process's audio session: its category, whether it is active, what else plays and where output
// goes, and the interruptions.
//
// On Linux no other program can take the device away, so interruptions come only from
// raiseInterruptionBegin()/raiseInterruptionEnd() (the host, or a test); activation failures and other
// audio playing can be injected for tests.
class AudioSession {
public:
    enum class Category { Ambient, SoloAmbient, Playback, PlayAndRecord };

    static AudioSession& sharedInstance();

    bool setCategory(Category category, std::string* error = nullptr);
    Category category() const;

    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const;

    void setDelegate(AudioSessionDelegate* delegate);
    AudioSessionDelegate* delegate() const;

    // Whether another program is playing audio.
    bool isOtherAudioPlaying() const;
    // The current output route: the name of the default output device, "" when there is none.
    std::string audioRoute() const;

    // Interruptions: players pause and are told first on begin, the delegate first on end. Delivered
    // on the main thread (handed to the main run loop when raised elsewhere).
    void raiseInterruptionBegin();
    void raiseInterruptionEnd();

    // Host and test controls.
    void setOtherAudioPlaying(bool playing);
    void setAudioRoute(std::optional<std::string> route);  // nullopt: ask OpenAL
    void failNextActivations(int count);                   // the next `count` setActive(true) calls fail
    int activationAttempts() const;                        // setActive(true) calls so far
    void reset();                                          // back to the state of a fresh process

private:
    AudioSession() = default;
    void deliverBegin();
    void deliverEnd();

    mutable std::mutex _mutex;
    Category _category = Category::SoloAmbient;
    bool _active = false;
    AudioSessionDelegate* _delegate = nullptr;
    bool _otherAudioPlaying = false;
    std::optional<std::string> _route;
    int _failActivations = 0;
    int _activationAttempts = 0;
};

const char* audioSessionCategoryName(AudioSession::Category category);

}  // namespace ember::host
