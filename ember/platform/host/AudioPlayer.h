#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/ExtAudioFile.h"
#include "ember/platform/host/RunLoop.h"

namespace ember::host {

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // Posted to the main run loop when the last loop has played (successfully NO after a decoding error).
    virtual void audioPlayerDidFinishPlaying(AudioPlayer*, bool /*successfully*/) {}
    // The audio session was interrupted while this player played; it has paused.
    virtual void audioPlayerBeginInterruption(AudioPlayer*) {}
    // The interruption that paused this player is over; the player stays paused until told to play.
    virtual void audioPlayerEndInterruption(AudioPlayer*) {}
};

// Plays one sound file, decoded as it goes (libsndfile) and streamed into an OpenAL source of its own in
// the OpenAL context that is current when it is prepared, so it mixes with everything else there.
//
// Main thread only. While playing, a timer on the main run loop keeps about a second of sound queued.
// Positions are in seconds. The OpenAL objects live as long as the player or its context: whoever
// destroys a context calls detachContext() first.
class AudioPlayer {
public:
    static std::unique_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path,
                                                                 std::string* error = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Makes the OpenAL source and buffers and queues the first sound; false without a current context.
    bool prepareToPlay();
    // Starts or continues from the current time.
    bool play();
    void pause();
    // Stops and keeps the current time; the next play() continues there.
    void stop();
    bool isPlaying() const { return _playing; }

    double currentTime() const;
    void setCurrentTime(double seconds);
    // A file that tells no length (an MP3 without a length header) is decoded once to count it, at
    // the first call of this or the first move to a time past 0.
    double duration() const;

    // n plays the sound n + 1 times; a negative value loops for ever.
    std::int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(std::int64_t loops);

    float volume() const { return _volume; }
    void setVolume(float volume);

    AudioPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(AudioPlayerDelegate* delegate) { _delegate = delegate; }

    const std::string& path() const { return _path; }
    int sampleRate() const { return _rate; }
    int channels() const { return _channels; }

    // Refills the stream and notices the end; the player's timer calls it, tests and tools may too.
    void update();

    // Used by the audio session and by owners of OpenAL contexts.
    static void interruptAll();
    static void endInterruptionAll();
    static void detachContext(ALCcontext* context);

    static constexpr int kBufferCount = 4;
    static constexpr double kBufferSeconds = 0.25;
    static constexpr double kUpdateInterval = 0.05;

private:
    struct Queued {
        ALuint buffer;
        std::int64_t startFrame;
        std::int64_t frames;
    };

    AudioPlayer() = default;
    bool openAL();
    bool canTouchAL() const;
    void releaseAL();
    void flushTo(std::int64_t frame);
    void unqueueProcessed();
    bool fillBuffer(ALuint buffer);
    void finish();
    void startTimer();
    void stopTimer();
    std::int64_t positionFrame() const;

    std::string _path;
    std::unique_ptr<ExtAudioFile> _file;
    int _rate = 0;
    int _channels = 0;

    ALCcontext* _context = nullptr;
    ALuint _source = 0;
    std::vector<ALuint> _free;
    std::deque<Queued> _queue;
    bool _alReady = false;
    bool _needsFlush = false;

    std::int64_t _decodeFrame = 0;  // next frame the decoder gives
    std::int64_t _playFrame = 0;    // position while nothing is queued
    std::int64_t _numberOfLoops = 0;
    std::int64_t _loopsLeft = 0;
    bool _endOfData = false;
    bool _decodeFailed = false;
    bool _playing = false;
    bool _interrupted = false;
    float _volume = 1.0f;

    AudioPlayerDelegate* _delegate = nullptr;
    RunLoop::TimerId _timer = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace ember::host
