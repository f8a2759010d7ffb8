#include "ember/audio/AudioServices.h"

namespace ember::audio {

namespace {

// An entry point that does nothing and answers zero (AL_NO_ERROR, a null context, AL_FALSE).
template <typename Function>
struct Silent;
template <typename Result, typename... Arguments>
struct Silent<Result (*)(Arguments...)> {
    // Result() also compiles for a void Result, so one template covers both kinds of entry point.
    // Arguments are ignored, so a call that answers through a pointer, such as alGenSources,
    // leaves the caller's variable as it was.
    static Result call(Arguments...) { return Result(); }
};

template <typename Function>
void silence(Function& slot) {
    slot = &Silent<Function>::call;
}

// Every slot of OpenALFunctions needs a line here, because a slot left out stays null and crashes
// when called through al().
OpenALFunctions silentOpenAL() {
    OpenALFunctions f;
    silence(f.alGetError);
    silence(f.alGenSources);
    silence(f.alDeleteSources);
    silence(f.alSourcei);
    silence(f.alSourcef);
    silence(f.alSource3f);
    silence(f.alGetSourcei);
    silence(f.alGetSourcef);
    silence(f.alGetSource3f);
    silence(f.alSourcePlay);
    silence(f.alSourceStop);
    silence(f.alSourcePause);
    silence(f.alSourceRewind);
    silence(f.alListenerf);
    silence(f.alGetListenerf);
    silence(f.alGenBuffers);
    silence(f.alDeleteBuffers);
    silence(f.alBufferData);
    silence(f.alcGetCurrentContext);
    silence(f.alcMakeContextCurrent);
    silence(f.alcDestroyContext);
    silence(f.alcGetProcAddress);
    silence(f.alcSetThreadContext);
    silence(f.alcGetThreadContext);
    return f;
}

// What answers before the platform installs its services: a system without sound.
class SilentServices : public AudioServices {
public:
    const OpenALFunctions& openAL() const override { return _openAL; }
    ALCdevice* openDevice() override { return nullptr; }
    ALCcontext* createContext(ALCdevice*) override { return nullptr; }
    bool closeDevice(ALCdevice*) override { return false; }
    void detachContext(ALCcontext*) override {}

    std::unique_ptr<AudioPlayer> openAudioPlayer(const std::string&, std::string* error) override {
        return refuse<AudioPlayer>(error);
    }
    std::unique_ptr<SoundFile> openSoundFile(const std::string&, std::string* error) override {
        return refuse<SoundFile>(error);
    }
    std::unique_ptr<DecodedSoundFile> openDecodedSoundFile(const std::string&, std::string* error) override {
        return refuse<DecodedSoundFile>(error);
    }
    std::string pathForResource(const std::string&, const std::string&) const override {
        return std::string();
    }

    // Success is reported with the error string untouched, so a caller does not take the lack of
    // services for a refused category.
    bool setSessionCategory(AudioSessionCategory, std::string*) override { return true; }
    bool setSessionActive(bool, std::string*) override { return true; }
    void setSessionDelegate(AudioSessionDelegate* delegate) override { _delegate = delegate; }
    AudioSessionDelegate* sessionDelegate() const override { return _delegate; }
    bool isOtherAudioPlaying() const override { return false; }
    std::string audioRoute() const override { return std::string(); }

    std::unique_ptr<TaskQueue> makeTaskQueue(int) override { return std::make_unique<InlineQueue>(); }
    void postNotification(const std::string&) override {}
    void addObserver(const std::string&, std::function<void()>, const void*) override {}
    void removeObservers(const void*) override {}
    // The function is dropped and never runs. The id 0 is what SEAudioManager::activationPending()
    // reads as no timer.
    TimerId addTimer(double, bool, std::function<void()>) override { return 0; }
    void cancelTimer(TimerId) override {}

private:
    // Runs each task as it is added.
    class InlineQueue : public TaskQueue {
    public:
        // The task runs on the caller's thread and has ended when addTask returns, which leaves
        // waitUntilAllTasksAreFinished nothing to wait for.
        void addTask(std::function<void()> task) override {
            if (task) task();
        }
        void waitUntilAllTasksAreFinished() override {}
    };

    template <typename Thing>
    static std::unique_ptr<Thing> refuse(std::string* error) {
        if (error) *error = "no audio services are installed";
        return nullptr;
    }

    OpenALFunctions _openAL = silentOpenAL();
    AudioSessionDelegate* _delegate = nullptr;
};

}  // namespace

AudioServices& AudioServices::get() {
    // Never destroyed: sounds may still be let go of while the process exits.
    static AudioServices* silent = new SilentServices();
    return s_installed ? *s_installed : *silent;
}

void AudioServices::install(AudioServices* services) {
    s_installed = services;
}

const char* audioSessionCategoryName(AudioSessionCategory category) {
    switch (category) {
        case AudioSessionCategory::Ambient:
            return "Ambient";
        case AudioSessionCategory::SoloAmbient:
            return "SoloAmbient";
        case AudioSessionCategory::Playback:
            return "Playback";
        case AudioSessionCategory::PlayAndRecord:
            return "PlayAndRecord";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, compilers can warn when a new category is missing above.
    return "?";
}

}  // namespace ember::audio
