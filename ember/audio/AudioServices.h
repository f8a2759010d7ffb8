#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ember::audio {

// What the audio engine asks of the system: OpenAL and its output device, an audio player for music,
// sound-file readers, the audio session, worker queues, notifications, main-loop timers and the application's
// resources. The engine declares it here and includes nothing of the host; the platform installs the
// host's services at start-up (EngineBindings::install). Until then a silent stand-in answers: no
// device opens, no file reads and nothing is delivered.

// The OpenAL and ALC entry points the engine calls, named as OpenAL names them.
struct OpenALFunctions {
    LPALGETERROR alGetError = nullptr;
    LPALGENSOURCES alGenSources = nullptr;
    LPALDELETESOURCES alDeleteSources = nullptr;
    LPALSOURCEI alSourcei = nullptr;
    LPALSOURCEF alSourcef = nullptr;
    LPALSOURCE3F alSource3f = nullptr;
    LPALGETSOURCEI alGetSourcei = nullptr;
    LPALGETSOURCEF alGetSourcef = nullptr;
    LPALGETSOURCE3F alGetSource3f = nullptr;
    LPALSOURCEPLAY alSourcePlay = nullptr;
    LPALSOURCESTOP alSourceStop = nullptr;
    LPALSOURCEPAUSE alSourcePause = nullptr;
    LPALSOURCEREWIND alSourceRewind = nullptr;
    LPALLISTENERF alListenerf = nullptr;
    LPALGETLISTENERF alGetListenerf = nullptr;
    LPALGENBUFFERS alGenBuffers = nullptr;
    LPALDELETEBUFFERS alDeleteBuffers = nullptr;
    LPALBUFFERDATA alBufferData = nullptr;
    LPALCGETCURRENTCONTEXT alcGetCurrentContext = nullptr;
    LPALCMAKECONTEXTCURRENT alcMakeContextCurrent = nullptr;
    LPALCDESTROYCONTEXT alcDestroyContext = nullptr;
    LPALCGETPROCADDRESS alcGetProcAddress = nullptr;
    // A context for the calling thread alone (null where the library has no such extension).
    PFNALCSETTHREADCONTEXTPROC alcSetThreadContext = nullptr;
    PFNALCGETTHREADCONTEXTPROC alcGetThreadContext = nullptr;
};

// How the samples of a sound file (or of the data a reader hands out) are laid out.
struct SoundDataFormat {
    enum class Encoding { LinearPCM, Compressed };

    double sampleRate = 0.0;
    Encoding encoding = Encoding::LinearPCM;
    int channelsPerFrame = 0;
    int bitsPerChannel = 0;  // 0 for compressed data
    bool isFloat = false;
    bool isSigned = true;
    bool isBigEndian = false;

    int bytesPerFrame() const { return channelsPerFrame * ((bitsPerChannel + 7) / 8); }
};

// A sound file read as it is stored: its data format and its raw sample bytes, undecoded.
class SoundFile {
public:
    virtual ~SoundFile() = default;
    virtual const SoundDataFormat& dataFormat() const = 0;
    // What the header claims the audio data holds, in bytes (0 for compressed data).
    virtual std::uint64_t audioDataByteCount() const = 0;
    // Reads up to `size` raw bytes (whole frames); 0 at the end, -1 on an error or for data that is
    // not linear PCM.
    virtual std::int64_t readBytes(void* buffer, std::size_t size) = 0;
};

// A sound file decoded as it is read (compressed formats included) into signed 16-bit interleaved
// linear PCM at the file's own rate and channel count.
class DecodedSoundFile {
public:
    virtual ~DecodedSoundFile() = default;
    // The format frames are read in.
    virtual const SoundDataFormat& clientDataFormat() const = 0;
    // The length the header claims, in frames (0 when it claims none); the frames read may differ.
    virtual std::int64_t fileLengthFrames() const = 0;
    // Reads up to `frames` frames; the number read, 0 at the end, -1 on a decoding error.
    virtual std::int64_t readFrames(std::int16_t* interleaved, std::size_t frames) = 0;
};

class AudioPlayer;

// Told about an audio player's end and its interruptions, on the main thread.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // The last loop has played (`successfully` false after a decoding error).
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) = 0;
    // The audio session was interrupted while the player played; it has paused.
    virtual void audioPlayerBeginInterruption(AudioPlayer* player) = 0;
    // The interruption that paused the player is over; it stays paused until told to play.
    virtual void audioPlayerEndInterruption(AudioPlayer* player) = 0;
};

// Plays one sound file, decoded as it goes, mixed into the OpenAL context current when it is prepared.
// Positions are in seconds. Main thread only.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // False without a current context.
    virtual bool prepareToPlay() = 0;
    // Starts or continues from the current time.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Stops and keeps the current time.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    // n plays the sound n + 1 times; a negative value loops for ever.
    virtual std::int64_t numberOfLoops() const = 0;
    virtual void setNumberOfLoops(std::int64_t loops) = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    // Not owned; null tells nobody.
    virtual void setDelegate(AudioPlayerDelegate* delegate) = 0;
};

// The categories of the audio session.
enum class AudioSessionCategory { Ambient, SoloAmbient, Playback, PlayAndRecord };

const char* audioSessionCategoryName(AudioSessionCategory category);

// Told when something else takes the audio output away and when it gives it back.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// Runs tasks on worker threads of its own, in the order added when it has one; its destruction waits
// for every task added.
class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    virtual void addTask(std::function<void()> task) = 0;
    // Blocks until every task added so far has run.
    virtual void waitUntilAllTasksAreFinished() = 0;
};

// The names of the application's life-cycle notifications.
inline constexpr const char* kApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

class AudioServices {
public:
    using TimerId = std::uint64_t;

    virtual ~AudioServices() = default;

    // ---- OpenAL ----
    virtual const OpenALFunctions& openAL() const = 0;
    // The output device, or null.
    virtual ALCdevice* openDevice() = 0;
    // A context for the device, or null.
    virtual ALCcontext* createContext(ALCdevice* device) = 0;
    virtual bool closeDevice(ALCdevice* device) = 0;
    // Music players let go of the context's objects; whoever destroys a context calls this first.
    virtual void detachContext(ALCcontext* context) = 0;

    // ---- Files ----
    // Null, with the reason in `error`, when the file cannot be played, read or decoded.
    virtual std::unique_ptr<AudioPlayer> openAudioPlayer(const std::string& path, std::string* error) = 0;
    virtual std::unique_ptr<SoundFile> openSoundFile(const std::string& path, std::string* error) = 0;
    virtual std::unique_ptr<DecodedSoundFile> openDecodedSoundFile(const std::string& path,
                                                                   std::string* error) = 0;
    // The application's resource of that name in that folder ("" for the top); "" when none.
    virtual std::string pathForResource(const std::string& file, const std::string& directory) const = 0;

    // ---- The audio session ----
    virtual bool setSessionCategory(AudioSessionCategory category, std::string* error) = 0;
    virtual bool setSessionActive(bool active, std::string* error) = 0;
    // Not owned.
    virtual void setSessionDelegate(AudioSessionDelegate* delegate) = 0;
    virtual AudioSessionDelegate* sessionDelegate() const = 0;
    virtual bool isOtherAudioPlaying() const = 0;
    // The name of the output the sound goes to; "" when there is none.
    virtual std::string audioRoute() const = 0;

    // ---- Threads, notifications, timers ----
    virtual std::unique_ptr<TaskQueue> makeTaskQueue(int maxConcurrentTasks) = 0;
    // Observers run on the main thread: at once when posted there, at the main loop's next drain when
    // posted from another thread.
    virtual void postNotification(const std::string& name) = 0;
    // `owner` groups the observers that removeObservers(owner) drops.
    virtual void addObserver(const std::string& name, std::function<void()> handler, const void* owner) = 0;
    // Once this returns on the main thread, the owner's handlers are not called again.
    virtual void removeObservers(const void* owner) = 0;
    // A timer of the main run loop.
    virtual TimerId addTimer(double interval, bool repeats, std::function<void()> fn) = 0;
    virtual void cancelTimer(TimerId id) = 0;

    // The installed services, or the silent stand-in.
    static AudioServices& get();
    // Not owned; null puts the stand-in back.
    static void install(AudioServices* services);

private:
    inline static AudioServices* s_installed = nullptr;
};

// The OpenAL entry points of the installed services.
inline const OpenALFunctions& al() {
    return AudioServices::get().openAL();
}

}  // namespace ember::audio
