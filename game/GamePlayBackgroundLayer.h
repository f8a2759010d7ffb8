#pragma once

#include "ember/scene/Layer.h"

namespace ember {
class Sprite;
}

class GamePlayScene;

// The bottom layer of the play scene: an endless row of background pictures with clouds in front,
// drifting left one point a frame whatever the run's speed, standing still once the run is over.
class GamePlayBackgroundLayer : public ember::Layer {
public:
    static constexpr int kTag = 3;

    // Two-phase: the scene factory sets the background type before the initialiser runs.
    GamePlayBackgroundLayer() = default;

    bool init() override;
    void update(float delta) override;
    void appendTile();

    void setBackgroundType(int type) { _backgroundType = type; }

    ember::Sprite* _lastTile = nullptr;
    GamePlayScene* _playLayer = nullptr;
    const char* _tileName = nullptr;
    int _tileWidth = 0;
    int _backgroundType = 0;
};
