#pragma once

#include <cstdint>

#include "ember/scene/Scene.h"

namespace ember {

// A scene that the director runs between two scenes for a while: it holds the scene that was running
// when it was made (the outgoing one) and the incoming one, draws both, animates between them and
// finally hands the incoming scene to the director. No event reaches a listener while it runs.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    // Fails without an incoming scene and for the scene that is running already.
    bool initWithDuration(float duration, Scene* scene);

    // Both scenes reset, the incoming one shown; the director gets it at the next scheduler update.
    void finish();
    void hideOutShowIn();
    // Scheduled by finish.
    void setNewScene(float dt);

    // Which scene is drawn over the other; the base draws the incoming one on top.
    virtual void sceneOrder();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // Tells the outgoing scene that it is leaving and enters the incoming one.
    void onEnter() override;
    // Exits the outgoing scene and tells the incoming one that it has arrived.
    void onExit() override;
    // Cleans the outgoing scene up too when the director replaced it rather than covered it.
    void cleanup() override;

protected:
    TransitionScene() = default;

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
};

}  // namespace ember
