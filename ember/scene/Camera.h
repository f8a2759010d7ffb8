#pragma once

#include <cstdint>

#include "ember/core/Mat4.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"
#include "ember/renderer/Frustum.h"
#include "ember/renderer/Viewport.h"
#include "ember/scene/Node.h"

namespace ember {

class CameraBackgroundBrush;
class Scene;

namespace experimental {
class FrameBuffer;
}

// A node through which a scene is drawn and touched: it provides the projection and view matrices,
// the frame buffer and viewport it draws into and the brush that prepares them. A camera belongs to
// the scene it has entered; nodes whose camera mask shares a bit with the camera's flag are seen
// through it.
class Camera : public Node {
public:
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // A camera set up from the director's projection, depth 0.
    static Camera* create();
    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();

    // The camera that is rendering (or delivering touches) at the moment, or null.
    static Camera* getVisitingCamera() { return _visitingCamera; }
    static void setVisitingCamera(Camera* camera) { _visitingCamera = camera; }

    // The screen's viewport in pixels, set by the GL view whenever it sets the GL viewport.
    static const Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const Viewport& viewport) { _defaultViewport = viewport; }

    ~Camera() override;

    // Perspective from the eye distance for a 3-D projection, orthographic over the window for a 2-D
    // one; a custom projection leaves the camera as it is.
    bool initDefault();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Turns the camera at its position towards the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the node-to-world transform, recomputed when that really changed.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // Whether the last visit found the camera's transform changed.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // A world point in window coordinates (points, origin at the bottom left). A point on the
    // camera's eye plane has no projection; it is returned undivided.
    Vec2 project(const Vec3& worldPoint) const;
    // A window point (x, y and a depth of 0 to 1) in world coordinates.
    Vec3 unproject(const Vec3& windowPoint) const;
    // The distance in front of the camera of the transform's translation.
    float getViewDepth(const Mat4& transform) const;

    uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(uint16_t flag) { _cameraFlag = flag; }
    Type getType() const { return _type; }

    int8_t getDepth() const { return _depth; }
    // A change re-sorts the scene's cameras.
    void setDepth(int8_t depth);

    // The key by which a scene orders its cameras, smallest first.
    int getRenderOrder() const;

    // Leaves the current scene's camera list and joins the new one's.
    void setScene(Scene* scene);

    // Binds the frame buffer and sets the viewport.
    void apply();
    void applyFrameBuffer();
    void applyViewport();
    // Lets the brush prepare the target.
    void clearBackground();

    // Retained; null draws no background.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    // Retained; null draws to the screen's frame buffer.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    // In fractions of the frame buffer.
    void setViewport(const Viewport& viewport) { _viewport = viewport; }
    const Viewport& getViewport() const { return _viewport; }

protected:
    Camera();

private:
    friend class Scene;

    // The director's window size; zero without a director.
    static Size windowSize();

    inline static Camera* _visitingCamera = nullptr;
    inline static Viewport _defaultViewport;

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    uint16_t _cameraFlag = 1;
    Frustum _frustum;
    mutable bool _frustumDirty = true;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    Viewport _viewport;
    experimental::FrameBuffer* _fbo = nullptr;
};

}  // namespace ember
