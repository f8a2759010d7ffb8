/*
 * Fans mute and enabled out to a list of shared targets, keeping its own copy of both values to
 * bring newcomers into line and to skip repeated settings.
 */
#include "ember/audio/AudioInterruptTargetGroup.h"

#include <algorithm>

namespace ember::audio {

SEAudioInterruptTargetGroup::SEAudioInterruptTargetGroup() {
    _children.reserve(32);
}

void SEAudioInterruptTargetGroup::addAudioInterruptTarget(std::shared_ptr<SEAudioInterruptProtocol> target) {
    if (!target) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(std::move(target));
}

// Drops the first match only, so a target added twice stays in the group once; an unknown pointer
// changes nothing.
void SEAudioInterruptTargetGroup::removeAudioInterruptTarget(const SEAudioInterruptProtocol* target) {
    auto it = std::find_if(
        _children.begin(), _children.end(),
        [&](const std::shared_ptr<SEAudioInterruptProtocol>& child) { return child.get() == target; });
    if (it != _children.end()) _children.erase(it);
}

void SEAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    for (auto& child : _children) child->setMute(mute);
}

void SEAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (auto& child : _children) child->setEnabled(enabled);
}

}  // namespace ember::audio
