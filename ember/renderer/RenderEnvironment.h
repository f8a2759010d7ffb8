#pragma once

#include "ember/core/Mat4.h"
#include "ember/core/Rect.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"

namespace ember {

class Renderer;

// What the renderer, its commands and its programs read from the frame loop that drives them: the top
// of the projection matrix stack, the frame clock, the camera being visited and the visible part of
// the screen, the renderer whose counters draws outside its queues add to and the content scale factor.
// The director installs itself as the environment; until one is installed a neutral one answers
// (identity projection, frame 0 at 60 frames a second, no visiting camera, no culling, no renderer, a
// content scale factor of 1).
class RenderEnvironment {
public:
    virtual ~RenderEnvironment() = default;

    // The top of the projection matrix stack.
    virtual const Mat4& getProjectionMatrix() const { return Mat4::IDENTITY; }
    virtual unsigned int getTotalFrames() const { return 0; }
    virtual double getAnimationInterval() const { return 1.0 / 60.0; }
    // Empties each matrix stack down to one identity matrix.
    virtual void resetMatrixStacks() {}

    // The visiting camera's view-space depth of the transform's translation; false when no camera is
    // visiting.
    virtual bool getVisitingCameraViewDepth(const Mat4& transform, float* depth) const {
        (void)transform;
        (void)depth;
        return false;
    }
    // Whether sprites are culled against the screen: a scene runs and its default camera is visiting.
    virtual bool cullsAgainstScreen() const { return false; }
    // The visible origin and size of the screen, in points.
    virtual Rect getVisibleRect() const { return Rect(); }
    // A world point in window coordinates, through the visiting camera.
    virtual Vec2 projectToWindow(const Vec3& worldPoint) const { return Vec2(worldPoint.x, worldPoint.y); }
    // The screen test's answers as values that hold until the frame is drawn: whether sprites are
    // culled, the visible rectangle, and what projectToWindow does to every point (without a camera the
    // point's x and y as they are; through one, its view-projection into a window of its size, as the
    // camera projects). False (the default) when they must be asked point by point.
    struct ScreenCulling {
        bool culls = false;
        Rect visibleRect;
        bool throughCamera = false;
        Mat4 viewProjection;
        float windowWidth = 0.0f;
        float windowHeight = 0.0f;
    };
    virtual bool getScreenCulling(ScreenCulling* culling) const {
        (void)culling;
        return false;
    }
    // The renderer of the frame loop; atlases that draw themselves count their calls in it.
    virtual Renderer* getRenderer() const { return nullptr; }
    // Pixels per point.
    virtual float getContentScaleFactor() const { return 1.0f; }

    static RenderEnvironment* get();
    // Null puts the neutral environment back. The environment is not owned.
    static void set(RenderEnvironment* environment);
};

}  // namespace ember
