/*
 * Streams a decoded file through a few OpenAL buffers that move between a free list and the
 * source's queue. update() drives it: it takes back played buffers, refills them from the file,
 * and starts the source or notices the end. play() starts a main-loop timer that calls update(),
 * and pausing, stopping or finishing cancels it. The decoder runs ahead of what is heard, so each
 * queued buffer records where in the file it starts. OpenAL objects are used only with the
 * player's own context current; otherwise the work is put off.
 */
#include "ember/platform/host/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ember::host {

namespace {

// Guards the list of players, not the players themselves.
std::mutex g_playersMutex;
// Every live player, for the audio session and context owners; never destroyed, so that players
// outliving static destruction stay safe.
std::vector<AudioPlayer*>& g_players = *new std::vector<AudioPlayer*>();

// Returns a copy, so that delegates called during a walk may create or destroy players without
// upsetting the loop, and without the lock being held.
std::vector<AudioPlayer*> livePlayers() {
    std::lock_guard<std::mutex> lock(g_playersMutex);
    return g_players;
}

// Compares addresses without following them, so it can be asked about a player that has since been
// destroyed.
bool isLive(AudioPlayer* player) {
    std::lock_guard<std::mutex> lock(g_playersMutex);
    return std::find(g_players.begin(), g_players.end(), player) != g_players.end();
}

}  // namespace

// Needs no OpenAL context; the source and buffers are made later by openAL(). The player joins the
// list only once it is complete.
std::unique_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path,
                                                                   std::string* error) {
    std::string reason;
    std::unique_ptr<ExtAudioFile> file = ExtAudioFile::open(path, &reason);
    if (!file) {
        if (error) *error = reason;
        return nullptr;
    }
    const int channels = file->clientDataFormat().channelsPerFrame;
    const int rate = static_cast<int>(file->clientDataFormat().sampleRate);
    // fillBuffer() knows only the mono and stereo 16-bit formats, and the rate is used as a
    // divisor.
    if (channels < 1 || channels > 2 || rate <= 0) {
        if (error) *error = "only mono and stereo files with a sample rate can be played";
        return nullptr;
    }
    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->_path = path;
    player->_rate = rate;
    player->_channels = channels;
    player->_file = std::move(file);
    std::lock_guard<std::mutex> lock(g_playersMutex);
    g_players.push_back(player.get());
    return player;
}

// The player leaves the list first, so walks no longer find it. Clearing the shared flag then
// turns callbacks already posted to the run loop into no-ops, since they hold their own copy of
// it.
AudioPlayer::~AudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(g_playersMutex);
        g_players.erase(std::remove(g_players.begin(), g_players.end(), this), g_players.end());
    }
    *_alive = false;
    stopTimer();
    releaseAL();
}

// Source and buffer numbers mean something only within their context; with another one current,
// the same numbers could name someone else's objects.
bool AudioPlayer::canTouchAL() const {
    return _alReady && _context && alcGetCurrentContext() == _context;
}

// Adopts the context current at the first success and keeps it until releaseAL(). A failure leaves
// the members unchanged, so a later call can try again.
bool AudioPlayer::openAL() {
    if (_alReady) return true;
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return false;
    // Clears an error left by earlier calls, which would otherwise be blamed on alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return false;
    std::vector<ALuint> buffers(kBufferCount, 0);
    alGenBuffers(kBufferCount, buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        alGetError();
        return false;
    }
    // The source sits at the listener with no distance attenuation, so moving the listener does
    // not change how loud it is.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_GAIN, _volume);
    alGetError();
    _context = context;
    _source = source;
    _free = buffers;
    _queue.clear();
    _alReady = true;
    _needsFlush = false;
    return true;
}

void AudioPlayer::releaseAL() {
    if (!_alReady) return;
    ALCcontext* previous = alcGetCurrentContext();
    // The objects can be deleted only in their own context, so it is made current for the moment
    // and the previous one restored below.
    if (previous != _context) alcMakeContextCurrent(_context);
    alSourceStop(_source);
    // A buffer still queued on a source cannot be deleted, so the source is stopped and emptied
    // first.
    alSourcei(_source, AL_BUFFER, 0);
    alDeleteSources(1, &_source);
    // Every buffer is either free or queued, so the two lists together cover all that openAL()
    // made.
    std::vector<ALuint> all = _free;
    for (const Queued& q : _queue) all.push_back(q.buffer);
    if (!all.empty()) alDeleteBuffers(static_cast<ALsizei>(all.size()), all.data());
    alGetError();
    if (previous != _context) alcMakeContextCurrent(previous);
    _alReady = false;
    _context = nullptr;
    _source = 0;
    _free.clear();
    _queue.clear();
}

bool AudioPlayer::prepareToPlay() {
    if (!openAL()) return false;
    // Carries out a flush that was put off and takes back played buffers before the loop below
    // queues anything.
    update();
    if (!_playing && canTouchAL()) {
        // Queue the first sound without starting it, so play() begins at once.
        while (!_free.empty() && !_endOfData) {
            ALuint buffer = _free.back();
            // The buffer leaves the free list only after it has been queued; on failure it stays
            // available.
            if (!fillBuffer(buffer)) break;
            _free.pop_back();
        }
        alGetError();
    }
    return true;
}

// A missing context does not make this fail: the timer keeps calling update(), which tries
// openAL() again until a context is current.
bool AudioPlayer::play() {
    if (!_file) return false;
    openAL();
    _interrupted = false;
    if (!_playing) {
        _playing = true;
        startTimer();
    }
    update();
    return true;
}

void AudioPlayer::pause() {
    // A pause of the owner's outlasts an interruption that paused the player first.
    _interrupted = false;
    if (!_playing) return;
    _playFrame = positionFrame();
    _playing = false;
    stopTimer();
    if (canTouchAL()) {
        alSourcePause(_source);
        alGetError();
    }
}

void AudioPlayer::stop() {
    // The position must be read before flushTo() empties the queue. The decoder then returns to
    // it: with 33075 frames decoded and 11025 heard, it goes back to 11025.
    const std::int64_t at = positionFrame();
    _playing = false;
    _interrupted = false;
    stopTimer();
    flushTo(at);
}

void AudioPlayer::setCurrentTime(double seconds) {
    // Written as a negation so that NaN also becomes 0.
    if (!(seconds > 0.0)) seconds = 0.0;
    // At 44100 Hz, 1.5 seconds is frame 66150. Frame 0 skips the length lookup below, which can
    // mean decoding the whole file.
    std::int64_t frame = static_cast<std::int64_t>(std::llround(seconds * _rate));
    if (frame > 0 && _file) {
        const std::int64_t length = _file->fileLengthFrames();
        if (length > 0) frame = std::min(frame, length);
    }
    flushTo(frame);
    // Refills at once instead of leaving silence until the next timer tick.
    if (_playing) update();
}

double AudioPlayer::currentTime() const {
    return _rate > 0 ? static_cast<double>(positionFrame()) / _rate : 0.0;
}

double AudioPlayer::duration() const {
    return _rate > 0 && _file ? static_cast<double>(_file->fileLengthFrames()) / _rate : 0.0;
}

// Also restarts the count of loops left, even in the middle of playing. A value of 2 gives three
// plays; any negative value is stored as -1.
void AudioPlayer::setNumberOfLoops(std::int64_t loops) {
    _numberOfLoops = loops < 0 ? -1 : loops;
    _loopsLeft = _numberOfLoops;
}

void AudioPlayer::setVolume(float volume) {
    if (std::isnan(volume)) volume = 0.0f;
    _volume = std::max(0.0f, volume);
    // Without the context only _volume changes; openAL() applies it when it makes a source.
    if (canTouchAL()) {
        alSourcef(_source, AL_GAIN, _volume);
        alGetError();
    }
}

std::int64_t AudioPlayer::positionFrame() const {
    if (!canTouchAL() || _queue.empty() || _needsFlush) return _playFrame;
    ALint state = AL_STOPPED;
    ALint offset = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    // A source that has not started or has stopped gives no useful offset, so the stored position
    // stands.
    if (state != AL_PLAYING && state != AL_PAUSED) return _playFrame;
    // The offset counts from the start of the queue, processed buffers included.
    std::int64_t rest = offset;
    // Walks the queue to find the buffer being heard. With buffers of 11025 frames starting at
    // 22050 and 33075, an offset of 12000 leaves 975 in the second, which is frame 34050. Using
    // each buffer's own start keeps this right across a loop, where the next one starts at 0.
    for (const Queued& q : _queue) {
        if (rest < q.frames) return q.startFrame + rest;
        rest -= q.frames;
    }
    return _queue.back().startFrame + _queue.back().frames;
}

// Moves both the decoder and the position to a frame and drops what was queued. The file side is
// done even when OpenAL cannot be touched.
void AudioPlayer::flushTo(std::int64_t frame) {
    if (_file) {
        _file->seek(frame);
        _decodeFrame = frame;
    }
    _playFrame = frame;
    _endOfData = false;
    _decodeFailed = false;
    if (!_alReady) return;
    if (!canTouchAL()) {
        _needsFlush = true;  // the queue is emptied once the context is back
        return;
    }
    // The buffer of a playing or paused source may not be changed, hence the stop.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);  // unqueues everything from the stopped source
    for (const Queued& q : _queue) _free.push_back(q.buffer);
    _queue.clear();
    _needsFlush = false;
    alGetError();
}

void AudioPlayer::unqueueProcessed() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    // OpenAL gives buffers back oldest first, which matches the front of _queue.
    while (processed-- > 0 && !_queue.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        _free.push_back(_queue.front().buffer);
        _queue.pop_front();
    }
    // Keeps a position for times when the source cannot be asked: the start of the oldest buffer
    // left, or the decoder's position when everything queued has been played.
    if (!_queue.empty()) {
        _playFrame = _queue.front().startFrame;
    } else {
        _playFrame = _decodeFrame;
    }
}

// Decodes up to a quarter of a second and queues it. False means nothing was queued, and the
// caller keeps the buffer in the free list.
bool AudioPlayer::fillBuffer(ALuint buffer) {
    // At 44100 Hz this is 11025 frames, or 22050 samples in stereo. The minimum of 1 covers rates
    // so low that the product rounds down to 0.
    const std::int64_t want = std::max<std::int64_t>(1, static_cast<std::int64_t>(_rate * kBufferSeconds));
    std::vector<std::int16_t> samples(static_cast<size_t>(want * _channels));
    std::int64_t got = 0;
    std::int64_t start = _decodeFrame;
    bool rewound = false;
    while (got < want) {
        const std::int64_t n =
            _file->readFrames(samples.data() + got * _channels, static_cast<size_t>(want - got));
        // Frames decoded before the error are still queued and heard; the flag makes finish()
        // report failure afterwards.
        if (n < 0) {
            _decodeFailed = true;
            _endOfData = true;
            break;
        }
        // Each buffer has a single start frame, so it must not mix the file's end with its
        // beginning. A file of 30000 frames at 44100 Hz gives buffers of 11025, 11025 and 7950,
        // and a loop begins in a new one.
        if (n == 0) {
            if (got > 0) break;  // a buffer never spans the end of the file
            // At the end: loop when loops are left and the file gave anything at all.
            if (_loopsLeft != 0 && _decodeFrame > 0 && !rewound) {
                // A count of -1 is never lowered, so it loops for ever. The rewound flag allows
                // one rewind per call; without it, a file that gives nothing after the seek would
                // spin here.
                if (_loopsLeft > 0) --_loopsLeft;
                _file->seek(0);
                _decodeFrame = 0;
                start = 0;
                rewound = true;
                continue;
            }
            _endOfData = true;
            break;
        }
        got += n;
        _decodeFrame += n;
    }
    if (got == 0) return false;
    const ALenum format = _channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alGetError();
    // The size is in bytes: 11025 stereo frames of two-byte samples make 44100.
    alBufferData(buffer, format, samples.data(), static_cast<ALsizei>(got * _channels * 2), _rate);
    alSourceQueueBuffers(_source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) return false;
    _queue.push_back(Queued{buffer, start, got});
    return true;
}

// The order matters: a flush that was put off comes first, then played buffers are taken back,
// refilled and queued, and only then is the source's state examined.
void AudioPlayer::update() {
    if (!_file) return;
    if (!_alReady && _playing) openAL();
    if (!canTouchAL()) return;
    if (_needsFlush) {
        flushTo(_playFrame);
    }
    unqueueProcessed();
    if (!_playing) {
        alGetError();
        return;
    }
    while (!_free.empty() && !_endOfData) {
        ALuint buffer = _free.back();
        if (!fillBuffer(buffer)) break;
        _free.pop_back();
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // A source stops by itself when its queue runs dry, so it is started again here, as it is at
    // first and after a pause. Starting a stopped source begins at the head of its queue, which is
    // why played buffers are removed beforehand.
    if (state != AL_PLAYING) {
        if (!_queue.empty()) {
            // The end of the data alone is not the end of the sound: up to four buffers, about a
            // second, may still be waiting to be heard.
            alSourcePlay(_source);
        } else if (_endOfData) {
            finish();
        }
    }
    alGetError();
}

void AudioPlayer::finish() {
    // Read before flushTo(), which clears the failure flag.
    const bool successfully = !_decodeFailed;
    _playing = false;
    stopTimer();
    flushTo(0);
    _loopsLeft = _numberOfLoops;
    std::shared_ptr<bool> alive = _alive;
    // Posted rather than called, so the delegate may destroy the player without update() still
    // running on it. The flag is checked first because the player may be gone by then.
    RunLoop::main().post([this, alive, successfully] {
        if (*alive && _delegate) _delegate->audioPlayerDidFinishPlaying(this, successfully);
    });
}

void AudioPlayer::startTimer() {
    if (_timer) return;
    std::shared_ptr<bool> alive = _alive;
    _timer = RunLoop::main().addTimer(kUpdateInterval, true, [this, alive] {
        if (*alive) update();
    });
}

void AudioPlayer::stopTimer() {
    if (!_timer) return;
    RunLoop::main().cancelTimer(_timer);
    _timer = 0;
}

void AudioPlayer::interruptAll() {
    for (AudioPlayer* player : livePlayers()) {
        // A delegate called earlier in this loop may have destroyed this player, so it is checked
        // again before use.
        if (!isLive(player) || !player->_playing) continue;
        player->pause();
        // pause() clears _interrupted, so the flag has to be set after it.
        player->_interrupted = true;
        if (player->_delegate) player->_delegate->audioPlayerBeginInterruption(player);
    }
}

void AudioPlayer::endInterruptionAll() {
    for (AudioPlayer* player : livePlayers()) {
        if (!isLive(player) || !player->_interrupted) continue;
        // Cleared before the delegate is told, so each interruption is ended once. A play, pause
        // or stop during the interruption clears it too, and that player is then not told.
        player->_interrupted = false;
        if (player->_delegate) player->_delegate->audioPlayerEndInterruption(player);
    }
}

void AudioPlayer::detachContext(ALCcontext* context) {
    // Players without OpenAL objects have a null context and would all match a null argument.
    if (!context) return;
    for (AudioPlayer* player : livePlayers()) {
        if (!isLive(player) || player->_context != context) continue;
        // Read before releaseAL() empties the queue. Sound queued but not yet heard is lost with
        // the buffers, so the decoder is moved back to this frame. A player that was playing stays
        // so, and its next update() opens a source in whichever context is current.
        player->_playFrame = player->positionFrame();
        player->releaseAL();
        if (player->_file) {
            player->_file->seek(player->_playFrame);
            player->_decodeFrame = player->_playFrame;
        }
        player->_endOfData = false;
    }
}

}  // namespace ember::host
