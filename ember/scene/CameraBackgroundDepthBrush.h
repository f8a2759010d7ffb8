#pragma once

#include "ember/renderer/VertexTypes.h"
#include "ember/scene/CameraBackgroundBrush.h"

namespace ember {

// Writes one depth value over the whole viewport with a full-screen quad, colour writes off unless
// asked for; the depth test, depth function and depth and stencil write masks are left as found.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType getType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;

    float getDepth() const { return _depth; }

protected:
    CameraBackgroundDepthBrush() = default;

    float _depth = 0.0f;
    bool _clearColor = false;
    TexturedQuad _quad;
};

}  // namespace ember
