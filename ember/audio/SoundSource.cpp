/*
 * Controls one OpenAL source for its holder, by way of the engine that owns it. A setter has the
 * engine bring the value into range, makes its OpenAL call inside inOwnContext and keeps the
 * resulting error in _lastError. Gain takes another path: it is set through the engine and read
 * back from the engine's record of the source, and while the source is muted it is only remembered
 * here. Once the engine pointer is null, getters return defaults or remembered values and
 * transport calls return false.
 */
#include "ember/audio/SoundSource.h"

#include <AL/alc.h>

#include "ember/audio/AudioConstants.h"
#include "ember/audio/AudioServices.h"
#include "ember/audio/SoundEngine.h"

namespace ember::audio {

// Everything but play goes to the engine's own context, so it holds in an interruption too; a play
// without a context fails and tells the audio manager, which repairs a missed end of interruption.

SESoundSource::SESoundSource(ALuint sourceId, int sourceIndex, SESoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(static_cast<unsigned>(sourceIndex)), _engine(engine) {
    // _mute is still false here, so this reads the gain in the engine's record, which has to exist
    // before the object is made.
    _preMuteGain = gain();
}

SESoundSource::~SESoundSource() {
    if (_engine) _engine->soundSourcePreRelease(this);
}

// Reading the error also clears it, and errors belong to the current context, so this is called
// right after the OpenAL call, within the same context.
ALenum SESoundSource::takeError() {
    _lastError = al().alGetError();
    return _lastError;
}

void SESoundSource::setPitch(float pitch) {
    if (!_engine) return;
    pitch = SESoundEngine::heldPitch(pitch, "SESoundSource::setPitch");
    _engine->inOwnContext([&] {
        al().alSourcef(_sourceId, AL_PITCH, pitch);
        takeError();
    });
}

// The preset 1 is returned when there is no engine to ask.
float SESoundSource::pitch() {
    ALfloat value = 1.0f;
    if (!_engine) return value;
    _engine->inOwnContext([&] {
        al().alGetSourcef(_sourceId, AL_PITCH, &value);
        takeError();
    });
    return value;
}

// While muted, the new gain is only stored, and setMute(false) applies it; sending it on would
// make the source audible.
void SESoundSource::setGain(float gain) {
    gain = SESoundEngine::heldGain(gain, "SESoundSource::setGain");
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    if (!_engine) return;
    // The engine applies its master gain on top.
    _engine->setSourceGain(static_cast<int>(_sourceIndex), gain);
    _lastError = AL_NO_ERROR;
}

// While muted, returns the gain that will come back, not the 0 the source is playing at.
float SESoundSource::gain() {
    if (_mute || !_engine) return _preMuteGain;
    return _engine->_sources[_sourceIndex].gain;
}

// Pan is expressed as a position: panPosition gives x and z, and y stays 0. pan() reads back x
// alone.
void SESoundSource::setPan(float pan) {
    if (!_engine) return;
    ALfloat x = 0.0f, z = 0.0f;
    SESoundEngine::panPosition(SESoundEngine::heldPan(pan, "SESoundSource::setPan"), &x, &z);
    _engine->inOwnContext([&] {
        al().alSource3f(_sourceId, AL_POSITION, x, 0.0f, z);
        takeError();
    });
}

float SESoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    if (!_engine) return x;
    _engine->inOwnContext([&] {
        al().alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
        takeError();
    });
    return x;
}

void SESoundSource::setLooping(bool looping) {
    if (!_engine) return;
    _engine->inOwnContext([&] {
        al().alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        takeError();
    });
}

bool SESoundSource::looping() {
    ALint value = AL_FALSE;
    if (!_engine) return false;
    _engine->inOwnContext([&] {
        al().alGetSourcei(_sourceId, AL_LOOPING, &value);
        takeError();
    });
    return value == AL_TRUE;
}

bool SESoundSource::isPlaying() {
    ALint state = AL_INITIAL;
    if (!_engine) return false;
    _engine->inOwnContext([&] {
        al().alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
        takeError();
    });
    return state == AL_PLAYING;
}

bool SESoundSource::play() {
    if (!_enabled || !_engine) return false;
    // Drops any older error, so that the check below judges this play alone.
    al().alGetError();
    al().alSourcePlay(_sourceId);
    if (takeError() == AL_NO_ERROR) return true;
    // Only a missing context is reported; any other failure just returns false.
    if (!al().alcGetCurrentContext()) AudioServices::get().postNotification(kSEN_BadAlContext);
    return false;
}

bool SESoundSource::stop() {
    if (!_engine) return false;
    // Cleared so that the end of an interruption does not start a source its holder has stopped.
    _engine->_sources[_sourceIndex].pausedByInterruption = false;
    _engine->inOwnContext([&] {
        al().alSourceStop(_sourceId);
        takeError();
    });
    return _lastError == AL_NO_ERROR;
}

bool SESoundSource::pause() {
    if (!_engine) return false;
    // As in stop(): the holder's own pause has to outlast the interruption.
    _engine->_sources[_sourceIndex].pausedByInterruption = false;
    _engine->inOwnContext([&] {
        al().alSourcePause(_sourceId);
        takeError();
    });
    return _lastError == AL_NO_ERROR;
}

bool SESoundSource::rewind() {
    if (!_engine) return false;
    _engine->inOwnContext([&] {
        al().alSourceRewind(_sourceId);
        takeError();
    });
    return _lastError == AL_NO_ERROR;
}

// The engine does the attaching; _soundId is not changed here.
void SESoundSource::setSoundId(int soundId) {
    if (_engine) _engine->soundSourceAttachToBuffer(this, soundId);
}

float SESoundSource::durationInSeconds() const {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void SESoundSource::setMute(bool mute) {
    // Needed when unmuting twice: after a mute at 0.8, an unmute and setGain(0.3), another
    // setMute(false) would bring back the old 0.8.
    if (mute == _mute) return;
    if (mute) {
        // Read before the source is silenced, or the gain to restore could be 0.
        _preMuteGain = gain();
        if (_engine) _engine->setSourceGain(static_cast<int>(_sourceIndex), 0.0f);
        _mute = true;
    } else {
        // Cleared first, because setGain only stores the value while _mute is set.
        _mute = false;
        setGain(_preMuteGain);
    }
}

// Disabling stops the sound and makes play() refuse; enabling again does not restart it.
void SESoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stop();
}

}  // namespace ember::audio
