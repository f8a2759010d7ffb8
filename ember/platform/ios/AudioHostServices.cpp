/*
 * Adapts the host's audio, session, queue, notification and timer classes to the interfaces the
 * audio engine is written against. Opened players and files are wrapped in small adapters that own
 * the host object, forward calls to it and translate its data format. Events flow the other way:
 * the host calls an adapter or the session relay, which passes the event to the delegate the
 * engine has set, or drops it when there is none. OpenAL entry points are looked up once, at
 * construction, and kept in a table.
 */
#include "ember/platform/ios/AudioHostServices.h"

#include <atomic>
#include <utility>

#include "ember/platform/host/AudioDataFormat.h"
#include "ember/platform/host/AudioFile.h"
#include "ember/platform/host/AudioOutput.h"
#include "ember/platform/host/AudioPlayer.h"
#include "ember/platform/host/AudioSession.h"
#include "ember/platform/host/Bundle.h"
#include "ember/platform/host/ExtAudioFile.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/OperationQueue.h"
#include "ember/platform/host/RunLoop.h"

namespace ember {

namespace {

// The cast takes its type from the slot, so the compiler cannot notice a name paired with the
// wrong slot; the two must be kept matching by hand.
template <typename Function>
void lookUp(Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(host::AudioOutput::procAddress(name));
}

audio::OpenALFunctions openALFunctions() {
    audio::OpenALFunctions f;
    lookUp(f.alGetError, "alGetError");
    lookUp(f.alGenSources, "alGenSources");
    lookUp(f.alDeleteSources, "alDeleteSources");
    lookUp(f.alSourcei, "alSourcei");
    lookUp(f.alSourcef, "alSourcef");
    lookUp(f.alSource3f, "alSource3f");
    lookUp(f.alGetSourcei, "alGetSourcei");
    lookUp(f.alGetSourcef, "alGetSourcef");
    lookUp(f.alGetSource3f, "alGetSource3f");
    lookUp(f.alSourcePlay, "alSourcePlay");
    lookUp(f.alSourceStop, "alSourceStop");
    lookUp(f.alSourcePause, "alSourcePause");
    lookUp(f.alSourceRewind, "alSourceRewind");
    lookUp(f.alListenerf, "alListenerf");
    lookUp(f.alGetListenerf, "alGetListenerf");
    lookUp(f.alGenBuffers, "alGenBuffers");
    lookUp(f.alDeleteBuffers, "alDeleteBuffers");
    lookUp(f.alBufferData, "alBufferData");
    lookUp(f.alcGetCurrentContext, "alcGetCurrentContext");
    lookUp(f.alcMakeContextCurrent, "alcMakeContextCurrent");
    lookUp(f.alcDestroyContext, "alcDestroyContext");
    lookUp(f.alcGetProcAddress, "alcGetProcAddress");
    // These two belong to the OpenAL extension for per-thread contexts, not to the core API, and
    // not every implementation offers them.
    lookUp(f.alcSetThreadContext, "alcSetThreadContext");
    lookUp(f.alcGetThreadContext, "alcGetThreadContext");
    return f;
}

// Copies the fields one by one and folds the host's encodings into two: whatever is not linear PCM
// is reported as Compressed, whichever codec it is.
audio::SoundDataFormat soundDataFormat(const host::AudioDataFormat& format) {
    audio::SoundDataFormat out;
    out.sampleRate = format.sampleRate;
    out.encoding = format.encoding == host::AudioDataFormat::Encoding::LinearPCM
                       ? audio::SoundDataFormat::Encoding::LinearPCM
                       : audio::SoundDataFormat::Encoding::Compressed;
    out.channelsPerFrame = format.channelsPerFrame;
    out.bitsPerChannel = format.bitsPerChannel;
    out.isFloat = format.isFloat;
    out.isSigned = format.isSigned;
    out.isBigEndian = format.isBigEndian;
    return out;
}

// The switch has no default, so compilers that check enum switches can point out a category added
// later without a case here.
host::AudioSession::Category hostCategory(audio::AudioSessionCategory category) {
    switch (category) {
        case audio::AudioSessionCategory::Ambient:
            return host::AudioSession::Category::Ambient;
        case audio::AudioSessionCategory::SoloAmbient:
            return host::AudioSession::Category::SoloAmbient;
        case audio::AudioSessionCategory::Playback:
            return host::AudioSession::Category::Playback;
        case audio::AudioSessionCategory::PlayAndRecord:
            return host::AudioSession::Category::PlayAndRecord;
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return host::AudioSession::Category::SoloAmbient;
}

// Sits between the host player and the engine in both directions. It inherits the host's delegate
// interface privately, so code holding the adapter cannot use it as a host delegate.
class HostAudioPlayer : public audio::AudioPlayer, private host::AudioPlayerDelegate {
public:
    explicit HostAudioPlayer(std::unique_ptr<host::AudioPlayer> player) : _player(std::move(player)) {
        // The host player is given this object's address, so the adapter must not be moved or
        // copied to another place; it is created on the heap and handled by pointer.
        _player->setDelegate(this);
    }

    bool prepareToPlay() override { return _player->prepareToPlay(); }
    bool play() override { return _player->play(); }
    void pause() override { _player->pause(); }
    void stop() override { _player->stop(); }
    bool isPlaying() const override { return _player->isPlaying(); }
    double currentTime() const override { return _player->currentTime(); }
    void setCurrentTime(double seconds) override { _player->setCurrentTime(seconds); }
    double duration() const override { return _player->duration(); }
    std::int64_t numberOfLoops() const override { return _player->numberOfLoops(); }
    void setNumberOfLoops(std::int64_t loops) override { _player->setNumberOfLoops(loops); }
    float volume() const override { return _player->volume(); }
    void setVolume(float volume) override { _player->setVolume(volume); }
    // The delegate is borrowed, not owned; null stops the forwarding while playback goes on
    // unaffected.
    void setDelegate(audio::AudioPlayerDelegate* delegate) override { _delegate = delegate; }

private:
    void audioPlayerDidFinishPlaying(host::AudioPlayer*, bool successfully) override {
        // The engine knows only the adapter, so the adapter passes itself as the sender and leaves
        // the host's player out of the call.
        if (_delegate) _delegate->audioPlayerDidFinishPlaying(this, successfully);
    }
    void audioPlayerBeginInterruption(host::AudioPlayer*) override {
        if (_delegate) _delegate->audioPlayerBeginInterruption(this);
    }
    void audioPlayerEndInterruption(host::AudioPlayer*) override {
        if (_delegate) _delegate->audioPlayerEndInterruption(this);
    }

    std::unique_ptr<host::AudioPlayer> _player;
    audio::AudioPlayerDelegate* _delegate = nullptr;
};

class HostSoundFile : public audio::SoundFile {
public:
    // The format is read through _file because the parameter has already been moved from. Members
    // are initialised in the order of their declaration, so _file must stay declared before
    // _format.
    explicit HostSoundFile(std::unique_ptr<host::AudioFile> file)
        : _file(std::move(file)), _format(soundDataFormat(_file->dataFormat())) {}

    const audio::SoundDataFormat& dataFormat() const override { return _format; }
    std::uint64_t audioDataByteCount() const override { return _file->audioDataByteCount(); }
    std::int64_t readBytes(void* buffer, std::size_t size) override { return _file->readBytes(buffer, size); }

private:
    std::unique_ptr<host::AudioFile> _file;
    // Translated once when the file is opened, which lets dataFormat return a reference that lives
    // as long as this object.
    audio::SoundDataFormat _format;
};

class HostDecodedSoundFile : public audio::DecodedSoundFile {
public:
    // Uses the client format, which describes the samples handed to the reader, rather than the
    // encoding stored in the file. As in HostSoundFile, _file has to be declared before _format.
    explicit HostDecodedSoundFile(std::unique_ptr<host::ExtAudioFile> file)
        : _file(std::move(file)), _format(soundDataFormat(_file->clientDataFormat())) {}

    const audio::SoundDataFormat& clientDataFormat() const override { return _format; }
    std::int64_t fileLengthFrames() const override { return _file->claimedLengthFrames(); }
    // The size counts frames, not bytes or samples: an interleaved frame has one sample per
    // channel, so 1024 stereo frames need room for 2048 values.
    std::int64_t readFrames(std::int16_t* interleaved, std::size_t frames) override {
        return _file->readFrames(interleaved, frames);
    }

private:
    std::unique_ptr<host::ExtAudioFile> _file;
    audio::SoundDataFormat _format;
};

class HostTaskQueue : public audio::TaskQueue {
public:
    explicit HostTaskQueue(int maxConcurrentTasks) : _queue(maxConcurrentTasks) {}

    void addTask(std::function<void()> task) override { _queue.addOperation(std::move(task)); }
    void waitUntilAllTasksAreFinished() override { _queue.waitUntilAllOperationsAreFinished(); }

private:
    host::OperationQueue _queue;
};

}  // namespace

// Passes the host session's interruptions to the engine's delegate. The engine may set its delegate
// from the thread that starts it while the main thread delivers.
class AudioHostServices::SessionDelegate : public host::AudioSessionDelegate {
public:
    void beginInterruption() override {
        // One load into a local makes the null test and the call use the same pointer, even if
        // another thread changes the target in between.
        if (audio::AudioSessionDelegate* target = _target.load()) target->beginInterruption();
    }
    void endInterruption() override {
        if (audio::AudioSessionDelegate* target = _target.load()) target->endInterruption();
    }

    std::atomic<audio::AudioSessionDelegate*> _target{nullptr};
};

// The relay is created here but not installed; the host's session is left alone until
// setSessionDelegate is called.
AudioHostServices::AudioHostServices()
    : _openAL(openALFunctions()), _sessionDelegate(std::make_unique<SessionDelegate>()) {}

AudioHostServices::~AudioHostServices() {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    // The session is shared by the whole program and holds a plain pointer to the relay, so it is
    // cleared before the relay is destroyed. A delegate installed by someone else is left in
    // place.
    if (session.delegate() == _sessionDelegate.get()) session.setDelegate(nullptr);
}

ALCdevice* AudioHostServices::openDevice() {
    return host::AudioOutput::openDevice();
}

ALCcontext* AudioHostServices::createContext(ALCdevice* device) {
    return host::AudioOutput::createContext(device);
}

bool AudioHostServices::closeDevice(ALCdevice* device) {
    return host::AudioOutput::closeDevice(device);
}

void AudioHostServices::detachContext(ALCcontext* context) {
    // Goes to the host's audio player class, not to the audio output that created the context.
    host::AudioPlayer::detachContext(context);
}

std::unique_ptr<audio::AudioPlayer> AudioHostServices::openAudioPlayer(const std::string& path,
                                                                       std::string* error) {
    std::unique_ptr<host::AudioPlayer> player = host::AudioPlayer::createWithContentsOfFile(path, error);
    // The adapter's constructor uses the player at once, so a failed open has to stop here; the
    // caller gets null, and the error string was handed to the host to fill.
    if (!player) return nullptr;
    return std::make_unique<HostAudioPlayer>(std::move(player));
}

std::unique_ptr<audio::SoundFile> AudioHostServices::openSoundFile(const std::string& path,
                                                                   std::string* error) {
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(path, error);
    // HostSoundFile reads the format while being constructed and so needs an open file.
    if (!file) return nullptr;
    return std::make_unique<HostSoundFile>(std::move(file));
}

std::unique_ptr<audio::DecodedSoundFile> AudioHostServices::openDecodedSoundFile(const std::string& path,
                                                                                 std::string* error) {
    std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, error);
    // The same rule holds for the decoding reader, whose client format is read at construction.
    if (!file) return nullptr;
    return std::make_unique<HostDecodedSoundFile>(std::move(file));
}

std::string AudioHostServices::pathForResource(const std::string& file, const std::string& directory) const {
    return host::Bundle::mainBundle().pathForResource(file, std::string(), directory);
}

bool AudioHostServices::setSessionCategory(audio::AudioSessionCategory category, std::string* error) {
    return host::AudioSession::sharedInstance().setCategory(hostCategory(category), error);
}

bool AudioHostServices::setSessionActive(bool active, std::string* error) {
    return host::AudioSession::sharedInstance().setActive(active, error);
}

void AudioHostServices::setSessionDelegate(audio::AudioSessionDelegate* delegate) {
    // The target is stored before the relay is installed, so an interruption arriving right after
    // installation already finds it. When clearing, the target becomes null first, and a late
    // delivery through the relay then does nothing.
    _sessionDelegate->_target.store(delegate);
    host::AudioSession::sharedInstance().setDelegate(delegate ? _sessionDelegate.get() : nullptr);
}

audio::AudioSessionDelegate* AudioHostServices::sessionDelegate() const {
    // The relay may still hold a target after other code has replaced the session's delegate. That
    // target would no longer receive interruptions, so null is returned.
    if (host::AudioSession::sharedInstance().delegate() != _sessionDelegate.get()) return nullptr;
    return _sessionDelegate->_target.load();
}

bool AudioHostServices::isOtherAudioPlaying() const {
    return host::AudioSession::sharedInstance().isOtherAudioPlaying();
}

std::string AudioHostServices::audioRoute() const {
    return host::AudioSession::sharedInstance().audioRoute();
}

std::unique_ptr<audio::TaskQueue> AudioHostServices::makeTaskQueue(int maxConcurrentTasks) {
    // The limit is passed on unchanged, and the caller owns the queue.
    return std::make_unique<HostTaskQueue>(maxConcurrentTasks);
}

void AudioHostServices::postNotification(const std::string& name) {
    host::NotificationCenter::defaultCenter().post(name);
}

void AudioHostServices::addObserver(const std::string& name, std::function<void()> handler,
                                    const void* owner) {
    // The wrapper drops the notification object, so handlers learn only that the event happened.
    // The owner is passed along as the key for removing them later.
    host::NotificationCenter::defaultCenter().addObserver(
        name, [handler = std::move(handler)](const host::Notification&) { handler(); }, owner);
}

void AudioHostServices::removeObservers(const void* owner) {
    // Removal goes by owner alone, without a name, so one call covers the different notifications
    // registered under that owner.
    host::NotificationCenter::defaultCenter().removeObserver(owner);
}

AudioHostServices::TimerId AudioHostServices::addTimer(double interval, bool repeats,
                                                       std::function<void()> fn) {
    // Timers belong to the main run loop whichever thread asks for them, and the returned id is
    // the one cancelTimer expects.
    return host::RunLoop::main().addTimer(interval, repeats, std::move(fn));
}

void AudioHostServices::cancelTimer(TimerId id) {
    host::RunLoop::main().cancelTimer(id);
}

}  // namespace ember
