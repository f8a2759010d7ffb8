#pragma once

namespace ember::audio {

// Anything that can be silenced (mute) or switched off (enabled) as a whole.
class SEAudioInterruptProtocol {
public:
    virtual ~SEAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace ember::audio
