/*
 * Provides a scene node that views the world through a projection and draws to a frame buffer or
 * the screen. Its placement as a node gives the view matrix; the view and its product with the
 * projection are cached and rebuilt on demand, and project, unproject and getViewDepth all read
 * them through the getters. The camera enters itself in its scene's camera list and flags that
 * list for sorting when its render order may change.
 */
#include "ember/scene/Camera.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "ember/core/Vec4.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/scene/CameraBackgroundDepthBrush.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// Render order of a camera that draws to the screen's own frame buffer, before its depth is added.
constexpr int kScreenRenderOrder = 0x7F00;

}  // namespace

Camera* Camera::create() {
    Camera* camera = createAutoreleased(new (std::nothrow) Camera(), &Camera::initDefault);
    if (camera) camera->setDepth(0);
    return camera;
}

Size Camera::windowSize() {
    SceneDirector* director = SceneDirector::getInstance();
    return director ? director->getWinSize() : Size::ZERO;
}

Camera* Camera::getDefaultCamera() {
    SceneDirector* director = SceneDirector::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera::Camera() {
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    // The camera holds its own reference to the brush, given back in setBackgroundBrush or the
    // destructor.
    if (_clearBrush) _clearBrush->retain();
}

// The scene's list and the visiting-camera pointer hold plain pointers to this camera, so both
// must forget it here.
Camera::~Camera() {
    if (_visitingCamera == this) _visitingCamera = nullptr;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
    }
    if (_fbo) _fbo->release();
    _fbo = nullptr;
    if (_clearBrush) _clearBrush->release();
    _clearBrush = nullptr;
}

bool Camera::initDefault() {
    // Without a director, as with a director that has no view yet: no window, a 3-D projection.
    SceneDirector* director = SceneDirector::getInstance();
    const Size size = director ? director->getWinSize() : Size::ZERO;
    const float w = size.width;
    const float h = size.height;
    switch (director ? director->getProjection() : SceneDirector::Projection::THREE_D) {
        case SceneDirector::Projection::THREE_D: {
            const float zeye = director->getZEye();
            _fieldOfView = 60.0f;
            _aspectRatio = w / h;
            _nearPlane = 10.0f;
            // The camera stands zeye in front of the plane z = 0, so the view reaches half a
            // window height behind that plane. With zeye 500 and height 640 the far plane is at
            // 820, which is z = -320.
            _farPlane = zeye + h / 2.0f;
            Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
            // The projection was written directly, so the cached product with the view no longer
            // matches it.
            _viewProjectionDirty = _frustumDirty = true;
            // The position must be set before lookAt, which takes its direction from it.
            setPosition3D(Vec3(w / 2.0f, h / 2.0f, zeye));
            lookAt(Vec3(w / 2.0f, h / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
            break;
        }
        case SceneDirector::Projection::TWO_D:
            _zoom[0] = w;
            _zoom[1] = h;
            _nearPlane = -1024.0f;
            _farPlane = 1024.0f;
            // One unit is one window point with the origin at the lower left, so the camera stays
            // at the origin, unturned.
            Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, _nearPlane, _farPlane, &_projection);
            _viewProjectionDirty = _frustumDirty = true;
            setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
            setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
            break;
        default:
            break;
    }
    return true;
}

void Camera::onEnter() {
    if (!_scene) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Copied before Node::visit runs, so it records the flag as it stood when the visit began.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

// Builds three perpendicular axes, with z pointing from the target back to the camera because a
// camera looks along its negative z. From (0, 0, 10) towards the origin with up (0, 1, 0), the
// axes are the standard ones and the rotation is none. The up vector must not be parallel to the
// line of sight, or the cross product has no direction.
void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upAxis = up;
    upAxis.normalize();
    Vec3 zAxis = getPosition3D() - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    // Up need not be perpendicular to z, so the true y axis is worked out again from the other
    // two.
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0.0f;

    Quaternion quaternion;
    rotation.getRotation(&quaternion);
    setRotationQuat(quaternion);
}

const Mat4& Camera::getViewMatrix() const {
    const Mat4 viewInv = getNodeToWorldTransform();
    // The inverse is costly, so it is taken only when the world transform differs from the cached
    // one. The comparison is bytewise; 0.0 against -0.0 merely causes one extra rebuild.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = _frustumDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes the view and may raise the dirty flag tested next.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

Vec2 Camera::project(const Vec3& worldPoint) const {
    const Size size = windowSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f), &clip);
    // A point on the eye plane has w = 0: there is nothing to divide by.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
    }
    // Maps -1..1 to the window: a clip x of 0.5 in a window 800 wide gives 600.
    return Vec2((clip.x + 1.0f) * 0.5f * size.width, (clip.y + 1.0f) * 0.5f * size.height);
}

Vec3 Camera::unproject(const Vec3& windowPoint) const {
    const Size size = windowSize();
    // Undoes project: x = 600 of 800 becomes 0.75 and then 0.5. The z of the window point is a
    // depth from 0 at the near plane to 1 at the far plane.
    Vec4 screen(windowPoint.x / size.width, windowPoint.y / size.height, windowPoint.z, 1.0f);
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;
    Vec4 world;
    getViewProjectionMatrix().getInversed().transformVector(screen, &world);
    if (world.w != 0.0f) {
        world.x /= world.w;
        world.y /= world.w;
        world.z /= world.w;
    }
    return Vec3(world.x, world.y, world.z);
}

float Camera::getViewDepth(const Mat4& transform) const {
    const Mat4& view = getViewMatrix();
    const float x = transform.m[12];
    const float y = transform.m[13];
    const float z = transform.m[14];
    // Only the third row of the view matrix is needed. The sign is turned so that points in front
    // are positive: an unturned camera at z = 10 sees a node at z = 4 at depth 6.
    return -(view.m[2] * x + view.m[6] * y + view.m[10] * z + view.m[14]);
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->_cameraOrderDirty = true;
}

int Camera::getRenderOrder() const {
    // The shift leaves room for the whole range of depth, -128 to 127: buffer 1 covers 128 to 383
    // and buffer 2 starts at 384, so cameras of one buffer stay together.
    const int base = _fbo ? static_cast<int>(_fbo->getFID()) << 8 : kScreenRenderOrder;
    return base + _depth;
}

// Leaves the old scene before joining the new one, so the camera is in at most one list. Leaving
// needs no sorting, since erasing keeps the order of the others.
void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        auto position = std::find(cameras.begin(), cameras.end(), this);
        if (position != cameras.end()) cameras.erase(position);
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
        scene->_cameraOrderDirty = true;
    }
}

void Camera::apply() {
    applyFrameBuffer();
    applyViewport();
}

void Camera::applyFrameBuffer() {
    if (_fbo) {
        _fbo->bind();
    } else {
        experimental::FrameBuffer::bindDefault();
    }
}

void Camera::applyViewport() {
    if (_fbo) {
        const float width = static_cast<float>(_fbo->getWidth());
        const float height = static_cast<float>(_fbo->getHeight());
        // With a frame buffer the viewport is a fraction of its size: left 0.5 of a width of 512
        // is 256. The default viewport below is used as it is.
        glViewport(static_cast<GLint>(_viewport.left * width), static_cast<GLint>(_viewport.bottom * height),
                   static_cast<GLsizei>(_viewport.width * width),
                   static_cast<GLsizei>(_viewport.height * height));
    } else {
        glViewport(static_cast<GLint>(_defaultViewport.left), static_cast<GLint>(_defaultViewport.bottom),
                   static_cast<GLsizei>(_defaultViewport.width),
                   static_cast<GLsizei>(_defaultViewport.height));
    }
}

void Camera::clearBackground() {
    if (_clearBrush) _clearBrush->drawBackground(this);
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    // Retained before the old one is released, so setting the same brush again cannot destroy it.
    if (brush) brush->retain();
    if (_clearBrush) _clearBrush->release();
    _clearBrush = brush;
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    if (fbo) fbo->retain();
    if (_fbo) _fbo->release();
    _fbo = fbo;
    // The render order is built from the buffer's id, so the scene has to sort its cameras again.
    if (_scene) _scene->_cameraOrderDirty = true;
}

}  // namespace ember
