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
    // Scheduled by finish; hands the incoming scene over once the director lets it.
    void setNewScene(float dt);

    // Which scene is drawn over the other; the base draws the incoming one on top.
    virtual void sceneOrder();

    // The director, switching to this transition, hands it the scene it leaves: the transition fades
    // from that scene, exits it and, once it is off the stack, cleans it up. A scene taken over before
    // (when the transition comes back after being covered) is let go, cleaned up when off the stack.
    void takeOverOutScene(Scene* scene);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // Tells the outgoing scene that it is leaving and enters the incoming one.
    void onEnter() override;
    // Exits the outgoing scene and tells the incoming one that it has arrived; one that does not go on
    // (the transition was cut short or covered before it handed over) is exited too.
    void onExit() override;
    // Cleans up the two scenes as well, each unless the director's stack still holds it.
    void cleanup() override;

protected:
    TransitionScene() = default;

    // The outgoing scene becomes `scene`; the one it replaces is shown again and, when this
    // transition answers for it and the stack does not hold it, cleaned up.
    void replaceOutScene(Scene* scene);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    // Whether the outgoing scene was handed over by the director, and so is this transition's to let go.
    bool _hasOutScene = false;
};

}  // namespace ember
