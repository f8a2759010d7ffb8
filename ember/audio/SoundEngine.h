#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ember/audio/AudioInterruptProtocol.h"
#include "ember/audio/AudioServices.h"
#include "ember/audio/BufferLoadRequest.h"

namespace ember::audio {

class SESoundSource;

// Plays short sound effects: opens the OpenAL device and context, makes up to 32 sources arranged in
// source groups, keeps a table of buffers filled from sound files and starts a buffer on a source of a
// group. Main thread, except buffer filling, which the asynchronous loader also does from its thread.
class SESoundEngine : public SEAudioInterruptProtocol {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;
    // A buffer id beyond this is refused rather than growing the table without end.
    static constexpr int kMaxBufferTotal = 65536;

    enum BufferState { kBufferEmpty = 0, kBufferReady = 1, kBufferFailed = 2 };

    struct BufferInfo {
        ALuint bufferId = 0;
        int bufferState = kBufferEmpty;
        void* bufferData = nullptr;  // never used: OpenAL keeps its own copy
        ALenum format = 0;
        ALsizei sizeInBytes = 0;
        ALsizei frequencyInHertz = 0;
    };
    struct SourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
        float gain = 1.0f;                  // the sound's own gain; the master gain scales it
        bool pausedByInterruption = false;  // plays again when the interruption ends
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool blocked = false;
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses;  // source index * 2 + locked bit
    };

    // The ranges a sound's values are held to; a value that is not a number is logged and played as
    // the default (pitch 1, pan 0, gain 1).
    static constexpr float kMinPitch = 0.125f;
    static constexpr float kMaxPitch = 8.0f;

    // The rate the next engine asks the device to mix at, where OpenAL lets it be set.
    static void setMixerSampleRate(float rate);

    // A sound's values held to their ranges; `caller` names the log line of a value that is not a number.
    static float heldPitch(float pitch, const char* caller);
    static float heldPan(float pan, const char* caller);
    static float heldGain(float gain, const char* caller);
    // Where a source sits for a pan in [-1, 1]: on the unit circle around the listener, from hard left
    // through straight ahead to hard right, so that OpenAL's panning by direction is graded.
    static void panPosition(float pan, ALfloat* x, ALfloat* z);

    SESoundEngine();
    ~SESoundEngine() override;
    SESoundEngine(const SESoundEngine&) = delete;
    SESoundEngine& operator=(const SESoundEngine&) = delete;

    // The source name that plays, or 0xFEEDBAB (refused) or 0xFEEDFAC (no source, or OpenAL failed).
    // Pitch, pan and gain are held to their ranges.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // These act on the engine's own sources only (another name is logged and left alone), in the
    // engine's own context whichever is current, so they also hold during an interruption.
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    // During an interruption a paused sound is only marked to play again when it ends.
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    // An interruption: the sounds playing are paused, silent until it ends, when those still paused
    // by it play again (a sound stopped or paused meanwhile stays so).
    void pauseForInterruption();
    void resumeAfterInterruption();
    bool interrupted() const { return _interrupted; }
    // Stops every source of the group.
    void stopSourceGroup(int sourceGroupId);

    // Groups take consecutive sources from source 0. A definition with a size below 1, or with sizes
    // adding up to more than the sources made, is refused (false) and the groups stay as they were.
    bool defineSourceGroups(const int* sizes, int total);
    bool defineSourceGroups(const std::vector<int>& sizes);
    // A non-interruptible group plays a sound only on a source that is not playing.
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true blocks the group: its sources stop and its plays are refused until called with false.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int sourceTotal() const { return _sourceTotal; }
    ALCcontext* openALContext() const { return _context; }
    ALCdevice* openALDevice() const { return _device; }
    int lastErrorCode() const { return _lastErrorCode.load(); }
    // Whether the device and the context were made.
    bool functioning() const { return _functioning; }
    // Whether OpenAL reads back the gain a source was given.
    bool getGainWorks() const { return _getGainWorks; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    virtual void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    int bufferTotal() const;

    // Scales every sound's own gain. It is kept by the engine and applied to its sources rather than
    // to the listener, which the music's stream shares.
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // A source of the group held for the caller (never taken by playSound while held), with the buffer
    // attached; null when none can be had.
    std::shared_ptr<SESoundSource> soundSourceForSound(int soundId, int sourceGroupId);

    // Buffers. Ids are indexes into the table, which grows in steps of 16 to take a larger id.
    virtual bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    // Whether the id names a loaded buffer.
    bool validateBufferId(int soundId) const;
    // -1 for an id that names no loaded buffer.
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    BufferInfo bufferInfo(int soundId) const;
    // Loads the requests in order on the engine's own worker thread; progress goes from 0 to 1, then
    // "kSEN_AsynchLoadComplete" is posted (delivered on the main thread).
    void loadBuffersAsynchronously(std::vector<SEBufferLoadRequest> requests);
    // Blocks until every asynchronous load started so far has finished.
    void waitForAsynchronousLoads();

    void dumpSourceGroupsInfo() const {}

private:
    friend class SESoundSource;

    void openAL();
    void generateBuffers(int first, int last);  // caller holds _mutexBufferLoad
    bool resizeBuffers(int count);              // caller holds _mutexBufferLoad
    // The caller holds _mutexBufferLoad and has the engine's context current.
    bool fillBufferLocked(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBufferLocked(int soundId);
    int sourceIndexForSourceGroup(int sourceGroupId);
    void lockSource(int sourceIndex, bool lock);
    bool soundSourceAttachToBuffer(SESoundSource* source, int soundId);
    void soundSourcePreRelease(SESoundSource* source);
    bool validGroup(int sourceGroupId) const;
    // The index of one of the engine's sources, or -1 (logged for `caller`).
    int knownSourceIndex(ALuint sourceId, const char* caller) const;
    // A source's own gain, applied with the master gain.
    void setSourceGain(int sourceIndex, float gain);
    void applyGain(int sourceIndex);
    void pauseSourceAt(int sourceIndex);
    void resumeSourceAt(int sourceIndex);

    // Runs `step` with the engine's context current, putting back whichever was current. Where the
    // library has thread contexts only the calling thread's is changed, so that the loader's thread
    // filling a buffer during an interruption leaves the main thread's (absent) context alone.
    template <typename Step>
    void inOwnContext(Step&& step) const {
        const OpenALFunctions& f = al();
        if (f.alcGetCurrentContext() == _context) {
            step();
            return;
        }
        if (f.alcSetThreadContext && f.alcGetThreadContext) {
            ALCcontext* thread = f.alcGetThreadContext();
            if (f.alcSetThreadContext(_context)) {
                step();
                f.alcSetThreadContext(thread);
                return;
            }
        }
        ALCcontext* current = f.alcGetCurrentContext();
        f.alcMakeContextCurrent(_context);
        step();
        f.alcMakeContextCurrent(current);
    }

    mutable std::mutex _mutexBufferLoad;  // the buffer table and the sources' attachments
    std::vector<BufferInfo> _buffers;
    std::vector<SourceInfo> _sources;
    std::vector<SourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    float _preMuteGain = 1.0f;
    float _masterGain = 1.0f;  // 0 while muted
    bool _interrupted = false;
    bool _mute = false;
    bool _enabled = false;
    std::atomic<int> _lastErrorCode{AL_NO_ERROR};
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;

    std::mutex _mutexEngine;  // starting asynchronous loads
    std::unique_ptr<TaskQueue> _loadQueue;
    std::set<SESoundSource*> _heldSources;

    // The mixer rate every engine asks the device for.
    inline static std::mutex s_mixerRateMutex;
    inline static float s_mixerRate = 44100.0f;
    inline static bool s_mixerRateSet = false;
};

}  // namespace ember::audio
