#pragma once

#include <AL/al.h>

#include "ember/audio/AudioInterruptProtocol.h"
#include "ember/audio/AudioTransportProtocol.h"

namespace ember::audio {

class SESoundEngine;

// One OpenAL source held by a caller, who changes its pitch, pan, gain and looping while it plays.
// The engine never gives a held source to another sound; destroying the holder's object releases it.
// When the engine goes first it detaches the source, and every call then does nothing.
class SESoundSource : public SEAudioTransportProtocol, public SEAudioInterruptProtocol {
public:
    ~SESoundSource() override;
    SESoundSource(const SESoundSource&) = delete;
    SESoundSource& operator=(const SESoundSource&) = delete;

    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();

    bool play() override;
    bool stop() override;
    bool pause() override;
    bool rewind() override;

    // Attaches the buffer of that id to the source.
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    int lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    unsigned sourceIndex() const { return _sourceIndex; }
    // Null once the engine has shut down.
    SESoundEngine* engine() const { return _engine; }

private:
    friend class SESoundEngine;
    SESoundSource(ALuint sourceId, int sourceIndex, SESoundEngine* engine);
    ALenum takeError();

    int _lastError = AL_NO_ERROR;
    ALuint _sourceId;
    unsigned _sourceIndex;
    SESoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

}  // namespace ember::audio
