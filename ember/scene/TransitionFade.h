#pragma once

#include <cstdint>

#include "ember/core/Color.h"
#include "ember/scene/TransitionScene.h"

namespace ember {

// Covers the outgoing scene with a colour over the first half of the duration and uncovers the
// incoming one over the second half.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer while the fade runs.
    static constexpr int32_t FADE_TAG = static_cast<int32_t>(0xFADEFADE);

    // Null without an incoming scene or when it is the running scene.
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);

    // Adds the colour layer, transparent, and starts the fade.
    void onEnter() override;
    // Takes the colour layer away.
    void onExit() override;

protected:
    TransitionFade() = default;

    // Alpha 0: the layer starts transparent.
    Color4B _color;
};

}  // namespace ember
