/*
 * Plays sound effects through OpenAL: a sound id picks a filled buffer, a source group picks the
 * sources that may carry it, and playSound joins the two. The constructor opens the device and
 * context, makes the sources and puts them all in one group, which defineSourceGroups can later
 * split. Groups refer to sources by index, with a lock bit that keeps a held source out of the
 * rotation. The buffer table is used under _mutexBufferLoad because the loader thread fills it
 * too. Stops, pauses and gain changes go through inOwnContext, so they reach the sources even when
 * another context, or none, is current.
 */
#include "ember/audio/SoundEngine.h"

#include <algorithm>
#include <cmath>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/SoundSource.h"
#include "ember/core/Log.h"

namespace ember::audio {

namespace {

using MixerOutputRateFunction = ALvoid (*)(const ALdouble);

// Only some OpenAL implementations let the mixer rate be set this way; elsewhere the device keeps its own.
void setOpenALMixerOutputRate(float rate) {
    // Looked up once, on the first call, and kept; where the lookup gives null the rate request is
    // silently dropped.
    static const MixerOutputRateFunction function = reinterpret_cast<MixerOutputRateFunction>(
        al().alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (function) function(rate);
}

ALint sourceState(ALuint source) {
    ALint state = AL_INITIAL;  // what a query without a context leaves
    al().alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

void postBadContext() {
    AudioServices::get().postNotification(kSEN_BadAlContext);
}

// The value held to [low, high]; one that is not a number is logged for `caller` and taken as `fallback`.
float heldValue(float value, float low, float high, float fallback, const char* what, const char* caller) {
    // Tested before the clamp because std::max(low, NaN) returns low: a NaN pitch would otherwise
    // play at 0.125 instead of 1.
    if (std::isnan(value)) {
        ember::log("%s: a %s that is not a number is played as %g", caller, what, fallback);
        return fallback;
    }
    return std::min(high, std::max(low, value));
}

}  // namespace

// Out-of-range pitches go to the nearer limit: 0.05 becomes 0.125 and 20 becomes 8.
float SESoundEngine::heldPitch(float pitch, const char* caller) {
    // A pitch of 0 would hold its source for ever.
    return heldValue(pitch, kMinPitch, kMaxPitch, 1.0f, "pitch", caller);
}

float SESoundEngine::heldPan(float pan, const char* caller) {
    return heldValue(pan, -1.0f, 1.0f, 0.0f, "pan", caller);
}

float SESoundEngine::heldGain(float gain, const char* caller) {
    return heldValue(gain, 0.0f, 1.0f, 1.0f, "gain", caller);
}

// Puts the source at distance 1 whatever the pan, so panning changes direction but not distance.
// OpenAL's listener looks along negative z by default, hence the minus sign: pan 0 gives x 0, z -1
// (straight ahead), and pan 0.6 gives x 0.6, z -0.8.
void SESoundEngine::panPosition(float pan, ALfloat* x, ALfloat* z) {
    // Held here as well because the function is public and may be given a raw pan: 2 is taken as
    // 1, hard right.
    const float held = std::isnan(pan) ? 0.0f : std::min(1.0f, std::max(-1.0f, pan));
    *x = held;
    *z = -std::sqrt(std::max(0.0f, 1.0f - held * held));
}

// Only stores the rate; openAL reads it when an engine is constructed, so an engine already
// running is not affected.
void SESoundEngine::setMixerSampleRate(float rate) {
    std::lock_guard<std::mutex> lock(s_mixerRateMutex);
    s_mixerRate = rate;
    s_mixerRateSet = true;
}

// When openAL fails the constructor returns early, leaving the engine disabled and without groups,
// so playSound refuses everything.
SESoundEngine::SESoundEngine() {
    {
        std::lock_guard<std::mutex> lock(_mutexBufferLoad);
        _asynchLoadProgress.store(0.0f);
        // Sized before openAL, which generates buffers for indexes 0 to kInitialBufferTotal - 1 of
        // this table.
        _buffers.resize(kInitialBufferTotal);
    }
    _sources.resize(kMaxSources);
    openAL();
    if (!_functioning) return;

    // One group over all the sources made. With no sources the size is 0, the definition is
    // refused and there are no groups to play on.
    defineSourceGroups(std::vector<int>{_sourceTotal});
    _masterGain = 1.0f;
    _preMuteGain = _masterGain;
    _mute = false;
    _enabled = true;
    _getGainWorks = false;
    if (_sourceTotal > 0) {
        ALfloat readBack = 0.0f;
        // Gain 0 is written first so that the 0.7 read back must come from the second write and
        // not from an earlier value. The comparison is exact because the same float goes in and
        // out.
        al().alSourcef(_sources[0].sourceId, AL_GAIN, 0.0f);
        al().alSourcef(_sources[0].sourceId, AL_GAIN, 0.7f);
        al().alGetSourcef(_sources[0].sourceId, AL_GAIN, &readBack);
        _getGainWorks = readBack == 0.7f;
        // Puts source 0 back to its own gain times the master gain after the probe.
        applyGain(0);
    }
    al().alGetError();
}

// Sets _functioning, on which the other methods rely, only once the context is current and the
// sources have been tried. Each failure leaves _device and _context null, so the destructor has
// nothing to tear down.
void SESoundEngine::openAL() {
    _context = nullptr;
    float rate;
    {
        std::lock_guard<std::mutex> lock(s_mixerRateMutex);
        if (!s_mixerRateSet) {
            s_mixerRate = 44100.0f;
            s_mixerRateSet = true;
        }
        // Copied out so that the static mutex is not held during the OpenAL calls below.
        rate = s_mixerRate;
    }
    setOpenALMixerOutputRate(rate);

    _device = AudioServices::get().openDevice();
    if (!_device) {
        ember::log("SESoundEngine::openAL: no OpenAL device could be opened; effects are off");
        _functioning = false;
        return;
    }
    _context = AudioServices::get().createContext(_device);
    if (!_context) {
        ember::log("SESoundEngine::openAL: no OpenAL context could be created; effects are off");
        AudioServices::get().closeDevice(_device);
        _device = nullptr;
        _functioning = false;
        return;
    }
    al().alcMakeContextCurrent(_context);
    {
        std::lock_guard<std::mutex> lock(_mutexBufferLoad);
        generateBuffers(0, kInitialBufferTotal - 1);
    }
    _sourceTotal = 0;
    bool making = true;
    // Making stops at the first failure, but the loop runs on to reset the remaining entries. The
    // usable sources therefore fill indexes 0 to _sourceTotal - 1 without gaps, which every loop
    // up to _sourceTotal depends on: if the 21st source fails, _sourceTotal is 20 and entries 20
    // to 31 stay unusable.
    for (int i = 0; i < kMaxSources; ++i) {
        SourceInfo& info = _sources[i];
        info = SourceInfo{};
        if (!making) continue;
        // OpenAL keeps the first error until it is read, so an old one is cleared here or it would
        // be blamed on alGenSources.
        al().alGetError();
        ALuint source = 0;
        al().alGenSources(1, &source);
        if (al().alGetError() != AL_NO_ERROR) {
            making = false;
            continue;
        }
        al().alSourcei(source, AL_BUFFER, 0);
        if (al().alGetError() != AL_NO_ERROR) {
            al().alDeleteSources(1, &source);
            making = false;
            continue;
        }
        info.sourceId = source;
        info.usable = true;
        ++_sourceTotal;
    }
    al().alGetError();
    _functioning = true;
}

SESoundEngine::~SESoundEngine() {
    // The loader thread works on the tables: let it finish first.
    waitForAsynchronousLoads();
    _loadQueue.reset();

    // Held sources must not call into an engine that is gone.
    for (SESoundSource* source : _heldSources) source->_engine = nullptr;
    _heldSources.clear();

    if (_context) {
        // Tear down our own context and device, whichever context happens to be current.
        ALCcontext* previous = al().alcGetCurrentContext();
        al().alcMakeContextCurrent(_context);
        AudioServices::get().detachContext(_context);
        stopAllSounds();
        _sourceGroups.clear();
        {
            std::lock_guard<std::mutex> lock(_mutexBufferLoad);
            for (SourceInfo& info : _sources) {
                if (!info.usable) continue;
                // Detached before the buffers are deleted below: OpenAL refuses to delete a buffer
                // that is still attached to a source.
                al().alSourcei(info.sourceId, AL_BUFFER, 0);
                al().alDeleteSources(1, &info.sourceId);
                _lastErrorCode.store(al().alGetError());
                info = SourceInfo{};
            }
            for (BufferInfo& info : _buffers) {
                if (info.bufferId != 0) al().alDeleteBuffers(1, &info.bufferId);
            }
            al().alGetError();
            _buffers.clear();
        }
        // A context must not be current when it is destroyed, so if ours was current before, none
        // is afterwards; any other context is put back.
        al().alcMakeContextCurrent(previous == _context ? nullptr : previous);
        al().alcDestroyContext(_context);
        _context = nullptr;
    }
    // Closed after the context is destroyed, since OpenAL does not close a device that still has
    // contexts.
    if (_device) AudioServices::get().closeDevice(_device);
    _device = nullptr;
    _sources.clear();
}

bool SESoundEngine::validGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

// Checks the sound and the group, takes a source by rotation, then stops it, attaches the buffer,
// sets its values and starts it. The source's name is returned only if the last step reports no
// error. Taking a source may cut off the sound it was playing, unless the group is
// non-interruptible.
ALuint SESoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
    if (!_enabled || !_functioning) return kSoundRefused;
    // OpenAL refuses values out of range and would keep the source's last ones.
    pitch = heldPitch(pitch, "SESoundEngine::playSound");
    gain = heldGain(gain, "SESoundEngine::playSound");
    ALfloat x = 0.0f, z = 0.0f;
    panPosition(heldPan(pan, "SESoundEngine::playSound"), &x, &z);
    bool noContext = false;
    ALuint result = kSoundPlayFailed;
    {
        // Held from the state check to the play, so the loader thread cannot change the buffer
        // between being found ready and being attached.
        std::lock_guard<std::mutex> lock(_mutexBufferLoad);
        if (soundId < 0 || soundId >= static_cast<int>(_buffers.size()) ||
            _buffers[soundId].bufferState != kBufferReady) {
            return kSoundRefused;
        }
        if (!validGroup(sourceGroupId) || _sourceGroups[sourceGroupId].blocked) return kSoundRefused;
        const int sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
        if (sourceIndex < 0) return kSoundPlayFailed;

        const ALuint source = _sources[sourceIndex].sourceId;
        const ALuint buffer = _buffers[soundId].bufferId;
        // The source now carries a new sound; a mark left from the old one would let the end of an
        // interruption act on this one.
        _sources[sourceIndex].pausedByInterruption = false;
        al().alGetError();
        // OpenAL gives a new buffer only to a stopped or new source: a paused one is stopped too.
        al().alSourceStop(source);
        al().alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        ALenum error = al().alGetError();
        if (error != AL_NO_ERROR) {
            // The source's attachment is unknown now; record nothing.
            _lastErrorCode.store(error);
            noContext = al().alcGetCurrentContext() == nullptr;
        } else {
            al().alSourcef(source, AL_PITCH, pitch);
            al().alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            // The sound's own gain is stored unscaled so that later master gain changes can be
            // applied afresh: 0.5 under a master gain of 0.4 reaches OpenAL as 0.2.
            _sources[sourceIndex].gain = gain;
            al().alSourcef(source, AL_GAIN, gain * _masterGain);
            al().alSource3f(source, AL_POSITION, x, 0.0f, z);
            al().alGetError();
            al().alSourcePlay(source);
            error = al().alGetError();
            _lastErrorCode.store(error);
            if (error == AL_NO_ERROR) {
                _sources[sourceIndex].attachedBufferId = buffer;
                result = source;
            } else {
                noContext = al().alcGetCurrentContext() == nullptr;
            }
        }
    }
    // Posted after the lock is released, because _mutexBufferLoad is not recursive and a handler
    // calling back into the engine would otherwise block on it.
    if (noContext) postBadContext();
    return result;
}

// Round-robin search from startIndex, passing over locked sources. With three sources and
// startIndex 2 it tries 2, 0, 1; taking 2 moves startIndex to 0, so the next sound gets a
// different source. Returns -1 after one full turn and then leaves startIndex as it was. The group
// id must already be valid.
int SESoundEngine::sourceIndexForSourceGroup(int sourceGroupId) {
    SourceGroup& group = _sourceGroups[sourceGroupId];
    const int total = group.totalSources;
    if (total <= 0) return -1;
    int cursor = group.startIndex;
    do {
        group.currentIndex = cursor;
        const int status = group.sourceStatuses[cursor];
        const bool locked = (status & 1) != 0;
        const int sourceIndex = status >> 1;
        if (!locked) {
            bool take = true;
            // Only a playing source counts as busy: a paused one can still be taken, and its sound
            // is then lost.
            if (group.nonInterruptible) take = sourceState(_sources[sourceIndex].sourceId) != AL_PLAYING;
            if (take) {
                group.startIndex = cursor + 1 >= total ? 0 : cursor + 1;
                return sourceIndex;
            }
        }
        cursor = cursor + 1 >= total ? 0 : cursor + 1;
    } while (cursor != group.startIndex);
    return -1;
}

// Sets or clears the low bit of the source's status, leaving the index above it: source 3 is 6
// when free and 7 when locked. A source in no group is left alone, and the search can stop at the
// first match because groups do not share sources.
void SESoundEngine::lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

int SESoundEngine::knownSourceIndex(ALuint sourceId, const char* caller) const {
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].usable && _sources[i].sourceId == sourceId) return i;
    }
    // Other sources live in the same context (the music's stream): they are not the engine's to touch.
    ember::log("%s: %u is not the id of an effect; nothing is done", caller, sourceId);
    return -1;
}

void SESoundEngine::stopSound(ALuint sourceId) {
    if (!_functioning) return;
    const int index = knownSourceIndex(sourceId, "SESoundEngine::stopSound");
    if (index < 0) return;
    // Cleared so that the sound does not count as waiting for the end of an interruption.
    _sources[index].pausedByInterruption = false;
    inOwnContext([&] {
        al().alSourceStop(sourceId);
        al().alGetError();
    });
}

void SESoundEngine::pauseSound(ALuint sourceId) {
    if (!_functioning) return;
    const int index = knownSourceIndex(sourceId, "SESoundEngine::pauseSound");
    if (index >= 0) pauseSourceAt(index);
}

void SESoundEngine::resumeSound(ALuint sourceId) {
    if (!_functioning) return;
    const int index = knownSourceIndex(sourceId, "SESoundEngine::resumeSound");
    if (index >= 0) resumeSourceAt(index);
}

void SESoundEngine::pauseSourceAt(int index) {
    // Paused by the caller: it stays paused when an interruption ends.
    _sources[index].pausedByInterruption = false;
    inOwnContext([&] {
        al().alSourcePause(_sources[index].sourceId);
        al().alGetError();
    });
}

void SESoundEngine::resumeSourceAt(int index) {
    inOwnContext([&] {
        // Only a paused source is started: alSourcePlay on a playing or stopped one would start
        // its sound again from the beginning.
        if (sourceState(_sources[index].sourceId) == AL_PAUSED) {
            if (_interrupted) {
                _sources[index].pausedByInterruption = true;  // heard once the interruption ends
            } else {
                al().alSourcePlay(_sources[index].sourceId);
            }
        }
        al().alGetError();
    });
}

void SESoundEngine::stopAllSounds() {
    // Tests the context rather than _functioning, since the destructor calls this during its
    // teardown.
    if (!_context) return;
    inOwnContext([&] {
        for (int i = 0; i < _sourceTotal; ++i) {
            al().alSourceStop(_sources[i].sourceId);
            _sources[i].pausedByInterruption = false;
        }
        al().alGetError();
    });
}

// Also clears every interruption mark through pauseSourceAt, so after this call during an
// interruption nothing starts by itself when it ends.
void SESoundEngine::pauseAllSounds() {
    if (!_functioning) return;
    for (int i = 0; i < _sourceTotal; ++i) pauseSourceAt(i);
}

void SESoundEngine::resumeAllSounds() {
    if (!_functioning) return;
    for (int i = 0; i < _sourceTotal; ++i) resumeSourceAt(i);
}

void SESoundEngine::pauseForInterruption() {
    // A second call while already interrupted does nothing, so the marks of the first one stand.
    if (!_functioning || _interrupted) return;
    _interrupted = true;
    inOwnContext([&] {
        for (int i = 0; i < _sourceTotal; ++i) {
            // Sounds the caller had already paused are not marked and so stay paused afterwards.
            if (sourceState(_sources[i].sourceId) != AL_PLAYING) continue;
            al().alSourcePause(_sources[i].sourceId);
            _sources[i].pausedByInterruption = true;
        }
        al().alGetError();
    });
}

void SESoundEngine::resumeAfterInterruption() {
    if (!_interrupted) return;
    _interrupted = false;
    inOwnContext([&] {
        for (int i = 0; i < _sourceTotal; ++i) {
            if (!_sources[i].pausedByInterruption) continue;
            _sources[i].pausedByInterruption = false;
            // The state is checked again so that a marked source that is no longer paused is not
            // started from the beginning.
            if (sourceState(_sources[i].sourceId) == AL_PAUSED) al().alSourcePlay(_sources[i].sourceId);
        }
        al().alGetError();
    });
}

void SESoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || !validGroup(sourceGroupId)) return;
    inOwnContext([&] {
        // The shift drops the lock bit, so sources held by callers are stopped along with the free
        // ones.
        for (int status : _sourceGroups[sourceGroupId].sourceStatuses) {
            al().alSourceStop(_sources[status >> 1].sourceId);
            _sources[status >> 1].pausedByInterruption = false;
        }
        al().alGetError();
    });
}

// All sizes are checked before anything changes, so a refused definition leaves the current sounds
// and groups untouched. An accepted one stops all sounds if groups existed, and the new groups
// start unblocked and interruptible. A total of 0 is accepted and leaves no groups.
bool SESoundEngine::defineSourceGroups(const int* sizes, int total) {
    if (total < 0 || (total > 0 && !sizes)) return false;
    long sum = 0;
    for (int i = 0; i < total; ++i) {
        if (sizes[i] < 1) {
            ember::log("SESoundEngine::defineSourceGroups: source group %d of size %d refused", i, sizes[i]);
            return false;
        }
        sum += sizes[i];
    }
    if (sum > _sourceTotal) {
        ember::log(
            "SESoundEngine::defineSourceGroups: source groups of %ld sources refused, only %d sources exist",
            sum, _sourceTotal);
        return false;
    }
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    int first = 0;
    _sourceGroups.resize(static_cast<size_t>(total));
    for (int g = 0; g < total; ++g) {
        SourceGroup& group = _sourceGroups[g];
        group.totalSources = sizes[g];
        group.sourceStatuses.resize(static_cast<size_t>(sizes[g]));
        // Doubling leaves the low bit free for the lock: sizes {3, 2} give statuses 0, 2, 4 for
        // the first group and 6, 8 for the second.
        for (int k = 0; k < sizes[g]; ++k) group.sourceStatuses[k] = (first + k) * 2;
        first += sizes[g];
    }
    return true;
}

bool SESoundEngine::defineSourceGroups(const std::vector<int>& sizes) {
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

void SESoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (validGroup(sourceGroupId)) _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

void SESoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validGroup(sourceGroupId)) return;
    _sourceGroups[sourceGroupId].blocked = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

// An unknown group gives false, the same as a group that is not blocked.
bool SESoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].blocked;
}

float SESoundEngine::masterGain() const {
    return _mute ? _preMuteGain : _masterGain;
}

// While muted, only the gain to return to is changed: muting at 0.8, setting 0.5 and unmuting
// gives 0.5, with silence until then.
void SESoundEngine::setMasterGain(float gain) {
    gain = heldGain(gain, "SESoundEngine::setMasterGain");
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    _masterGain = gain;
    for (int i = 0; i < _sourceTotal; ++i) applyGain(i);
}

void SESoundEngine::setMute(bool mute) {
    // Without this, muting twice would save the muted 0 as the gain to return to, and unmuting
    // would stay silent.
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = _masterGain;
        _masterGain = 0.0f;
        _mute = true;
    } else {
        _mute = false;
        _masterGain = _preMuteGain;
    }
    for (int i = 0; i < _sourceTotal; ++i) applyGain(i);
}

void SESoundEngine::setSourceGain(int sourceIndex, float gain) {
    if (sourceIndex < 0 || sourceIndex >= _sourceTotal) return;
    _sources[sourceIndex].gain = gain;
    applyGain(sourceIndex);
}

// The one place that rescales an existing source: it combines the stored gain with the current
// master gain, so changing either means storing it first and then calling this. The index must be
// in range.
void SESoundEngine::applyGain(int sourceIndex) {
    if (!_functioning) return;
    const SourceInfo& info = _sources[sourceIndex];
    inOwnContext([&] {
        al().alSourcef(info.sourceId, AL_GAIN, info.gain * _masterGain);
        al().alGetError();
    });
}

void SESoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stopAllSounds();
}

// Takes a source from the same rotation as playSound, then locks it so that later effects pass it
// by until the returned object is released.
std::shared_ptr<SESoundSource> SESoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning || !validGroup(sourceGroupId)) return nullptr;
    {
        // Scoped so the mutex is free again before soundSourceAttachToBuffer locks it. Checking
        // the id first also means a bad one does not use up a turn in the group.
        std::lock_guard<std::mutex> lock(_mutexBufferLoad);
        if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return nullptr;
    }
    const int sourceIndex = sourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex < 0) return nullptr;
    std::shared_ptr<SESoundSource> source(
        new SESoundSource(_sources[sourceIndex].sourceId, sourceIndex, this));
    // Locked and registered before attaching, so that releasing the object after a failed attach
    // undoes both.
    lockSource(sourceIndex, true);
    _heldSources.insert(source.get());
    if (!soundSourceAttachToBuffer(source.get(), soundId)) return nullptr;  // releasing it unlocks the index
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    return source;
}

// Records the new buffer and sound id only when OpenAL accepted the attachment; on failure the
// error is kept for lastErrorCode and both records stay as they were.
bool SESoundEngine::soundSourceAttachToBuffer(SESoundSource* source, int soundId) {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    // The id is checked again because the lock was not held continuously since the caller's own
    // check.
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    const ALuint sourceId = source->_sourceId;
    ALenum error = AL_NO_ERROR;
    inOwnContext([&] {
        // Stopped whatever its state: a paused source takes no new buffer.
        al().alSourceStop(sourceId);
        al().alGetError();
        al().alSourcei(sourceId, AL_BUFFER, static_cast<ALint>(_buffers[soundId].bufferId));
        error = al().alGetError();
    });
    if (error != AL_NO_ERROR) {
        _lastErrorCode.store(error);
        return false;
    }
    _sources[source->_sourceIndex].attachedBufferId = _buffers[soundId].bufferId;
    source->_soundId = soundId;
    return true;
}

// Gives the source back to its group's rotation and forgets the object, whose pointer the engine's
// destructor would otherwise still follow. The sound itself is not stopped here.
void SESoundEngine::soundSourcePreRelease(SESoundSource* source) {
    lockSource(static_cast<int>(source->_sourceIndex), false);
    _heldSources.erase(source);
}

}  // namespace ember::audio
