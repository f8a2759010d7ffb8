#pragma once

#include <memory>
#include <vector>

#include "ember/audio/AudioInterruptProtocol.h"

namespace ember::audio {

// Passes mute and enabled on to every target it holds (and keeps alive).
class SEAudioInterruptTargetGroup : public SEAudioInterruptProtocol {
public:
    SEAudioInterruptTargetGroup();

    // The target first takes the group's mute and enabled values.
    void addAudioInterruptTarget(std::shared_ptr<SEAudioInterruptProtocol> target);
    // Removes that very object.
    void removeAudioInterruptTarget(const SEAudioInterruptProtocol* target);
    std::size_t targetCount() const { return _children.size(); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<std::shared_ptr<SEAudioInterruptProtocol>> _children;
};

}  // namespace ember::audio
