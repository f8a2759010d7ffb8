#pragma once

#include "ember/scene/Scene.h"

class GameCoverLayer;
class GameStageLayer;

// The title scene: the title layer and, over it, the stage chooser waiting off-screen until the
// title's start button slides it in.
class GameStartScene : public ember::Scene {
public:
    static GameStartScene* create();

    // The scene kept for the launch. It is held by a reference of its own, so it never dangles; once it
    // has been run and has left the director's stack (a stage replaced it), the next call builds a new one.
    static GameStartScene* getSharedScene();
    // Lets the kept scene go (before the director that ran it goes away).
    static void purgeSharedScene();

    bool init() override;
    void onEnter() override;

    GameStageLayer* _stageLayer = nullptr;
    GameCoverLayer* _coverLayer = nullptr;

protected:
    GameStartScene() = default;

private:
    bool _entered = false;
};
