#pragma once

namespace ember::audio {

class SELongAudioSource;

// Told about a long audio source's events; both are optional.
class SELongAudioSourceDelegate {
public:
    virtual ~SELongAudioSourceDelegate() = default;
    virtual void seAudioSourceDidFinishPlaying(SELongAudioSource*) {}
    virtual void seAudioSourceFileDidChange(SELongAudioSource*) {}
};

}  // namespace ember::audio
