#pragma once

#include "ember/core/Ref.h"

namespace ember {

class Camera;
class CameraBackgroundDepthBrush;
class GLProgramState;

// Prepares a camera's target before the scene is drawn through it. The plain brush does nothing.
class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType {
        NONE = 0,
        DEPTH = 1,
    };

    // A depth brush writing the depth (0 near, 1 far) over the whole viewport, autoreleased.
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 0.0f);

    ~CameraBackgroundBrush() override;

    virtual BrushType getType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera) { (void)camera; }
    virtual bool init() { return true; }

protected:
    CameraBackgroundBrush() = default;

    GLProgramState* _glProgramState = nullptr;
};

}  // namespace ember
