#include "ember/scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <regex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ember/core/Assert.h"
#include "ember/core/Log.h"
#include "ember/core/RetainScope.h"
#include "ember/core/Scheduler.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/core/StringUtils.h"
#include "ember/core/Timer.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/Camera.h"
#include "ember/scene/ComponentContainer.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Scene.h"
#include "ember/scene/SceneDirector.h"

namespace ember {

namespace {

// Stamped on every add and reorder, so siblings never share one. 64 bits: a long-running game that
// reorders every frame cannot wrap it.
uint64_t globalOrderOfArrival = 1;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

bool nodeComparisonLess(const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) < FLT_EPSILON;
}

uint8_t scaleChannel(uint8_t value, uint8_t by) {
    return static_cast<uint8_t>(static_cast<double>(value) * by / 255.0);
}

}  // namespace

Node* Node::create() {
    return createAutoreleased(new (std::nothrow) Node(), &Node::init);
}

Node::Node() : _director(SceneDirector::getInstance()) {
    if (_director) {
        _scheduler = _director->getScheduler();
        _actionManager = _director->getActionManager();
        _eventDispatcher = _director->getEventDispatcher();
    }
    if (_scheduler) _scheduler->retain();
    if (_actionManager) _actionManager->retain();
    if (_eventDispatcher) _eventDispatcher->retain();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    _scriptType = engine ? engine->getScriptType() : kScriptTypeNone;
}

Node::~Node() {
    if (_userObject) _userObject->release();
    _userObject = nullptr;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;

    // Children outlive their parent only through references of their own; they must not reach back.
    for (Node* child : _children) child->_parent = nullptr;

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

std::string Node::getDescription() const {
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---- Z order ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) return;
    // The parent is asked while the old order stands: a parent that skips an unchanged order must
    // see the change.
    if (_parent) _parent->reorderChild(this, localZOrder);
    _localZOrder = localZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

uint64_t Node::getGlobalOrderOfArrival() {
    return globalOrderOfArrival;
}

void Node::setGlobalOrderOfArrival(uint64_t next) {
    globalOrderOfArrival = next;
}

// ---- Geometry ----

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) return;
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (_anchorPoint.equals(anchorPoint)) return;
    _anchorPoint = anchorPoint;
    _anchorPointInPoints = Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (nearlyEqual(_contentSize.width, contentSize.width) &&
        nearlyEqual(_contentSize.height, contentSize.height)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    markTransformDirty();
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // A hidden subtree is not visited, so its caches are refreshed when it shows again.
    if (visible) markTransformDirty();
}

void Node::setRotation(float rotation) {
    if (_rotationZX == rotation && _rotationZY == rotation) return;
    _rotationZX = _rotationZY = rotation;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZX == rotation.z &&
        _rotationZY == rotation.z) {
        return;
    }
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZX = _rotationZY = rotation.z;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZX == rotationX) return;
    _rotationZX = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZY == rotationY) return;
    _rotationZY = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::updateRotationQuat() {
    // A skewed rotation keeps its z part out of the quaternion; the transform applies the two z
    // angles itself.
    const float halfX = _rotationX * kDegreesToRadians * 0.5f;
    const float halfY = _rotationY * kDegreesToRadians * 0.5f;
    const float halfZ = _rotationZX == _rotationZY ? -_rotationZX * kDegreesToRadians * 0.5f : 0.0f;
    const float sx = std::sin(halfX), cx = std::cos(halfX);
    const float sy = std::sin(halfY), cy = std::cos(halfY);
    const float sz = std::sin(halfZ), cz = std::cos(halfZ);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::setRotationQuat(const Quaternion& quat) {
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

void Node::updateRotation3D() {
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    const float sinY = std::max(-1.0f, std::min(1.0f, 2.0f * (y * w - x * z)));
    _rotationY = std::asin(sinY) * kRadiansToDegrees;
    const float angleZ =
        std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
    _rotationZX = _rotationZY = -angleZ;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformDirty();
}

// ---- Transforms ----

namespace {

// Unturned and unskewed, the common case: scale and translation only, as the general road computes
// them (the anchor terms cancel).
void setScaleAndTranslation(Mat4& m, float sx, float sy, float sz, float x, float y, float z) {
    m = Mat4::IDENTITY;
    m.m[0] = sx;
    m.m[5] = sy;
    m.m[10] = sz;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
}

// Separate x and y angles about z (a rotation skew), applied to the rows of the rotation.
void applyRotationSkew(Mat4& m, float rotationZX, float rotationZY) {
    const float radiansX = -rotationZX * kDegreesToRadians;
    const float radiansY = -rotationZY * kDegreesToRadians;
    const float cx = std::cos(radiansX), sx = std::sin(radiansX);
    const float cy = std::cos(radiansY), sy = std::sin(radiansY);
    for (int j = 0; j < 3; ++j) {
        const float r0 = m.m[4 * j];
        const float r1 = m.m[4 * j + 1];
        m.m[4 * j] = cy * r0 - sx * r1;
        m.m[4 * j + 1] = sy * r0 + cx * r1;
    }
}

void scaleAxes(Mat4& m, float sx, float sy, float sz) {
    if (sx != 1.0f) {
        m.m[0] *= sx;
        m.m[1] *= sx;
        m.m[2] *= sx;
    }
    if (sy != 1.0f) {
        m.m[4] *= sy;
        m.m[5] *= sy;
        m.m[6] *= sy;
    }
    if (sz != 1.0f) {
        m.m[8] *= sz;
        m.m[9] *= sz;
        m.m[10] *= sz;
    }
}

// The skewed node turns about its unscaled anchor.
void applySkew(Mat4& m, float skewX, float skewY, const Vec2& anchor) {
    Mat4 skew;
    skew.m[1] = std::tan(skewY * kDegreesToRadians);
    skew.m[4] = std::tan(skewX * kDegreesToRadians);
    Mat4::multiply(m, skew, &m);
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
        m.m[12] -= m.m[0] * anchor.x + m.m[4] * anchor.y;
        m.m[13] -= m.m[1] * anchor.x + m.m[5] * anchor.y;
    }
}

}  // namespace

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    // Most nodes only move and scale: that matrix is built here, without the general step's set-up.
    if (_skewX == 0.0f && _skewY == 0.0f && _rotationZX == _rotationZY && _rotationQuat.x == 0.0f &&
        _rotationQuat.y == 0.0f && _rotationQuat.z == 0.0f && !_useAdditionalTransform) {
        float x = _position.x;
        float y = _position.y;
        if (_ignoreAnchorPointForPosition) {
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }
        if (_anchorPointInPoints.x != 0.0f || _anchorPointInPoints.y != 0.0f) {
            x -= _anchorPointInPoints.x * _scaleX;
            y -= _anchorPointInPoints.y * _scaleY;
        }
        setScaleAndTranslation(_transform, _scaleX, _scaleY, _scaleZ, x, y, _positionZ);
        _transformDirty = false;
        return _transform;
    }
    buildNodeToParentTransform();
    return _transform;
}

void Node::buildNodeToParentTransform() const {
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const bool hasAnchor = _anchorPointInPoints.x != 0.0f || _anchorPointInPoints.y != 0.0f;
    const float ax = _anchorPointInPoints.x * _scaleX;
    const float ay = _anchorPointInPoints.y * _scaleY;
    if (!needsSkew && hasAnchor) {
        x -= ax;
        y -= ay;
    }

    Mat4& m = _transform;
    if (!needsSkew && _rotationZX == _rotationZY && _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f &&
        _rotationQuat.z == 0.0f) {
        setScaleAndTranslation(m, _scaleX, _scaleY, _scaleZ, x, y, z);
    } else {
        Mat4::createRotation(_rotationQuat, &m);
        if (_rotationZX != _rotationZY) applyRotationSkew(m, _rotationZX, _rotationZY);
        // translation(x + a) × rotation × translation(−a): the rotation has no translation of its own.
        m.m[12] = x + ax;
        m.m[13] = y + ay;
        m.m[14] = z;
        m.translate(-ax, -ay, 0.0f);
        scaleAxes(m, _scaleX, _scaleY, _scaleZ);
        if (needsSkew) applySkew(m, _skewX, _skewY, _anchorPointInPoints);
    }

    if (_useAdditionalTransform) Mat4::multiply(m, _additionalTransform, &m);
    _transformDirty = false;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    mat4ToAffineTransform(getNodeToParentTransform(), &result);
    return result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 result = getNodeToParentTransform();
    for (const Node* p = _parent; p && p != ancestor; p = p->_parent)
        Mat4::multiply(p->getNodeToParentTransform(), result, &result);
    return result;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p && p != ancestor; p = p->_parent)
        result = concatAffineTransforms(result, p->getNodeToParentAffineTransform());
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    _transformDirty = false;
    _transformUpdated = true;
    // The cached inverse belongs to the matrix that was replaced.
    _inverseDirty = true;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform) {
    if (additionalTransform) {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    mat4ToAffineTransform(getParentToNodeTransform(), &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return invertAffineTransform(getNodeToWorldAffineTransform());
}

Rect Node::getBoundingBox() const {
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return applyAffineTransformToRect(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform() {
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateTransform();
}

// ---- Visiting ----

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (_usingNormalizedPosition && ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        // Without a parent there is no size to take a fraction of: the position stays.
        if (_parent) {
            const Size& size = _parent->_contentSize;
            _position.x = _normalizedPosition.x * size.width;
            _position.y = _normalizedPosition.y * size.height;
            markTransformDirty();
            _normalizedPositionDirty = false;
        }
    }

    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;
    if (flags & FLAGS_DIRTY_MASK)
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::transform(const Mat4& parentTransform) {
    return parentTransform * getNodeToParentTransform();
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const bool visibleByCamera = isVisitableByVisitingCamera();

    // A leaf draws with its own transform: only a parent's children read the stack's top.
    if (_children.empty()) {
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        return;
    }

    SceneDirector* director = _director;
    director->pushModelViewMatrix(_modelViewTransform);

    sortAllChildren();
    ssize_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->_localZOrder >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    director->popModelViewMatrix();
}

void Node::visit() {
    visit(_director->getRenderer(), _director->getMatrix(SceneDirector::MatrixStackType::MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

void Node::draw() {
    draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

bool Node::isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal,
                               const Rect& rect, Vec3* hitPoint) {
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f) return false;

    Vec3 nearPoint = camera->unproject(Vec3(point.x, point.y, -1.0f));
    Vec3 farPoint = camera->unproject(Vec3(point.x, point.y, 1.0f));
    worldToLocal.transformPoint(&nearPoint);
    worldToLocal.transformPoint(&farPoint);

    const Vec3 direction = farPoint - nearPoint;
    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b(rect.origin.x + rect.size.width, rect.origin.y, 0.0f);
    const Vec3 c(rect.origin.x, rect.origin.y + rect.size.height, 0.0f);
    Vec3 normal;
    Vec3::cross(b - a, c - a, &normal);

    const float d = normal.dot(direction);
    if (d == 0.0f) return false;
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / d;
    const Vec3 p = nearPoint + direction * t;
    if (hitPoint) *hitPoint = p;
    return rect.containsPoint(Vec2(p.x, p.y));
}

// ---- Children ----

void Node::addChild(Node* child) {
    if (!child) {
        log("Node::addChild: refused a null child");
        return;
    }
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::addChild: refused a null child");
        return;
    }
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!child) {
        log("Node::addChild: refused a null child");
        return;
    }
    if (child->_parent) {
        log("Node::addChild: refused %s, which already has a parent", child->getDescription().c_str());
        return;
    }
    if (child == this) {
        log("Node::addChild: refused to add %s to itself", getDescription().c_str());
        return;
    }
    if (isSelfOrAncestor(child)) {
        log("Node::addChild: refused %s, an ancestor of %s: the tree would become a cycle",
            child->getDescription().c_str(), getDescription().c_str());
        return;
    }

    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->_orderOfArrival = globalOrderOfArrival++;

    // The child's callbacks may take it, or this node, out of the tree and drop the last references.
    const RetainScope keepThis(this);
    const RetainScope keepChild(child);
    if (_running) {
        child->onEnter();
        // Not for a child that left this node or was stopped as it entered, nor again for one that
        // was added back and finished meanwhile.
        if (_isTransitionFinished && child->_parent == this && child->_running &&
            !child->_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (_children.empty()) return nullptr;
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_nameHash == hash && child->_name == name) return child;
    }
    return nullptr;
}

namespace {

using PatternSegments = std::vector<std::regex>;

// The part of a tree that a walk by name reads, as it was when the walk began: every node with the
// range of its children, all retained, so that the callback may add, remove and free nodes while the
// walk goes on. Laid out level by level, so that the children of a node sit side by side.
struct TreeSnapshot {
    Vector<Node*> nodes;                                // nodes.at(0) is the node the walk starts from
    std::vector<std::pair<ssize_t, ssize_t>> children;  // per node: first index and count
};

// Down to `levels` levels of children below start.
TreeSnapshot snapshotTree(const Node* start, size_t levels) {
    TreeSnapshot tree;
    tree.nodes.pushBack(const_cast<Node*>(start));
    ssize_t levelBegin = 0;
    for (size_t level = 0; level < levels && levelBegin < tree.nodes.size(); ++level) {
        const ssize_t levelEnd = tree.nodes.size();
        for (ssize_t i = levelBegin; i < levelEnd; ++i) {
            const Vector<Node*>& children = tree.nodes.at(i)->getChildren();
            tree.children.emplace_back(tree.nodes.size(), children.size());
            for (Node* child : children) tree.nodes.pushBack(child);
        }
        levelBegin = levelEnd;
    }
    tree.children.resize(static_cast<size_t>(tree.nodes.size()), {0, 0});
    return tree;
}

// Whether the child at index i of the snapshot is still a child of the node at index parent: one
// taken out since the walk began is not offered, nor is anything below it.
bool stillBelow(const TreeSnapshot& tree, ssize_t i, ssize_t parent) {
    return tree.nodes.at(i)->getParent() == tree.nodes.at(parent);
}

// Matches the segments from the first on against the children of the node at index at; true when
// the callback asked to stop.
bool enumerateSegments(const TreeSnapshot& tree, ssize_t at, const PatternSegments& segments, size_t first,
                       const std::function<bool(Node*)>& callback) {
    const auto [begin, count] = tree.children[static_cast<size_t>(at)];
    const bool last = first + 1 == segments.size();
    for (ssize_t i = begin; i < begin + count; ++i) {
        if (!stillBelow(tree, i, at)) continue;
        Node* child = tree.nodes.at(i);
        if (!std::regex_match(child->getName(), segments[first])) continue;
        if (last) {
            if (callback(child)) return true;
        } else if (enumerateSegments(tree, i, segments, first + 1, callback)) {
            return true;
        }
    }
    return false;
}

bool enumerateRecursively(const TreeSnapshot& tree, ssize_t at, const PatternSegments& segments,
                          const std::function<bool(Node*)>& callback) {
    if (enumerateSegments(tree, at, segments, 0, callback)) return true;
    const auto [begin, count] = tree.children[static_cast<size_t>(at)];
    for (ssize_t i = begin; i < begin + count; ++i) {
        if (stillBelow(tree, i, at) && enumerateRecursively(tree, i, segments, callback)) return true;
    }
    return false;
}

}  // namespace

void Node::enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const {
    if (!callback) return;
    std::string pattern = name;
    bool recursive = false;
    if (pattern.size() >= 3 && pattern.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern.erase(0, 2);
    }
    if (pattern.size() >= 4 && pattern.compare(pattern.size() - 3, 3, "/..") == 0) {
        pattern.erase(pattern.size() - 3);
        pattern.insert(0, "[[:alnum:]]+/");
    }

    // Each segment is compiled once for the whole walk.
    PatternSegments segments;
    try {
        size_t start = 0;
        for (;;) {
            const size_t slash = pattern.find('/', start);
            segments.emplace_back(pattern.substr(start, slash == std::string::npos ? slash : slash - start),
                                  std::regex::ECMAScript);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: \"%s\" is not a valid pattern (%s)", name.c_str(), error.what());
        return;
    }

    // The walk offers the nodes that were there when it began, each once, and so ends whatever the
    // callback adds; a path reads only as many levels as it has segments.
    const TreeSnapshot tree = snapshotTree(this, recursive ? SIZE_MAX : segments.size());
    if (recursive) {
        enumerateRecursively(tree, 0, segments, callback);
    } else {
        enumerateSegments(tree, 0, segments, 0, callback);
    }
}

void Node::setName(const std::string& name) {
    _name = name;
    _nameHash = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject) {
    if (userObject) userObject->retain();
    if (_userObject) _userObject->release();
    _userObject = userObject;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    const ssize_t index = _children.getIndex(child);
    if (index >= 0) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    // The child's callbacks may remove it again: that removal is this one, which exits, cleans up and
    // lets go of the child once.
    if (child->_detaching) {
        child->_detachCleanup = child->_detachCleanup || doCleanup;
        return;
    }
    // Its callbacks may take this node out of the tree too, dropping the last references to both.
    const RetainScope keepThis(this);
    const RetainScope keepChild(child);
    child->_detaching = true;
    child->_detachCleanup = doCleanup;
    exitOnRemoval(child);
    if (child->_detachCleanup) child->cleanup();
    child->_detaching = false;
    child->setParent(nullptr);
    // The exit callbacks may have changed the children; erase the child where it is now.
    if (index >= _children.size() || _children.at(index) != child) index = _children.getIndex(child);
    if (index >= 0) _children.erase(index);
}

void Node::exitOnRemoval(Node* child) {
    // A child that entered while this node entered, or has not exited yet while it exits, runs though
    // this node does not.
    if (!(_running || child->_running || child->_entering) || child->_exiting) return;
    do {
        child->onExitTransitionDidStart();
        // Its callbacks may have taken a node above it out of the tree, whose exit exited it.
        if (!child->_running && !child->_entering) return;
        child->onExit();
        // The exit callbacks may have moved this node, and the child with it, into a running tree,
        // whose enter took the exit over: the child is still being taken out, and exits again.
    } while ((child->_running || child->_entering) && !child->_exiting);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The children's callbacks may take this node out of the tree.
    const RetainScope keep(this);
    // The children are taken out first: callbacks that add or remove children meanwhile change the
    // (now empty) list, not the one being walked, and every child stays alive until its turn is over.
    Vector<Node*> children(std::move(_children));
    _children.clear();
    for (Node* child : children) {
        exitOnRemoval(child);
        if (cleanup) child->cleanup();
        if (child->_parent == this) child->setParent(nullptr);
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node::reorderChild: refused a null child");
        return;
    }
    _reorderChildDirty = true;
    child->_orderOfArrival = globalOrderOfArrival++;
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // Children arrive mostly in order: an insertion sort is linear then.
    auto first = _children.begin();
    auto last = _children.end();
    for (auto it = first; it != last; ++it) {
        Node* value = *it;
        auto hole = it;
        while (hole != first && nodeComparisonLess(value, *(hole - 1))) {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = value;
    }
    _reorderChildDirty = false;
}

bool Node::isSelfOrAncestor(const Node* node) const {
    for (const Node* up = this; up; up = up->_parent) {
        if (up == node) return true;
    }
    return false;
}

Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---- Life cycle ----

namespace {

// Calls f on every child, until f returns false. The calls may take children out, add new ones and
// reorder them (a dispatch sorts them): the walk takes the children there were when it began, in their
// order, each while it is still a child, then the ones added meanwhile, in turn; with again, also the
// ones it met that were taken out and added back, or reordered, since their call (f tells by their
// state whether they need another). It holds every child it has met until it ends, so that none of
// them is freed and taken for a new one.
template <class F>
void forEachChildSafely(Node* parent, bool again, F f) {
    const Vector<Node*>& children = parent->getChildren();
    if (children.empty()) return;
    Vector<Node*> met(children);
    // The stamp each had when it was met: adding a child, or reordering it, stamps it anew.
    std::vector<uint64_t> stamps;
    stamps.reserve(static_cast<size_t>(met.size()));
    for (const Node* child : met) stamps.push_back(child->getOrderOfArrival());
    auto unchanged = [&] {
        if (children.size() != met.size()) return false;
        for (ssize_t k = 0; k < met.size(); ++k) {
            if (children.at(k) != met.at(k) ||
                children.at(k)->getOrderOfArrival() != stamps[static_cast<size_t>(k)])
                return false;
        }
        return true;
    };
    for (ssize_t i = 0; i < met.size(); ++i) {
        Node* child = met.at(i);
        if (child->getParent() == parent && !f(child)) return;
        // At the last one met, even one taken out meanwhile, look for the ones added since.
        if (i + 1 < met.size() || unchanged()) continue;
        // Stamps only grow: the latest one met of each child tells whether it came (back) since.
        std::unordered_map<const Node*, uint64_t> latest;
        for (ssize_t k = 0; k < met.size(); ++k) latest[met.at(k)] = stamps[static_cast<size_t>(k)];
        for (Node* now : children) {
            const auto found = latest.find(now);
            if (found != latest.end() && (!again || found->second == now->getOrderOfArrival())) continue;
            met.pushBack(now);
            stamps.push_back(now->getOrderOfArrival());
        }
    }
}

}  // namespace

void Node::onEnter() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScript(this, kNodeEnter))
        return;
    // The callbacks may drop the last reference to this node.
    const RetainScope keep(this);
    _entering = true;
    _exiting = false;

    // Each callback may take the node out of the tree that enters (remove it, or a node above it),
    // which exits it: the rest of the enter is not done, and the node stays as the exit left it.
    if (_onEnterCallback) _onEnterCallback();
    if (!_entering) return;
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onEnter();
    if (!_entering) return;

    _isTransitionFinished = false;
    forEachChildSafely(this, true, [this](Node* child) {
        // Met again (reordered, or added back and entered by then), a child may run or enter already;
        // one that is exiting enters, which takes the exit over.
        if (child->_exiting || (!child->_running && !child->_entering)) child->onEnter();
        return _entering;
    });
    if (!_entering) return;

    resume();
    _running = true;
    _entering = false;

    if (_scriptType == kScriptTypeDirect)
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScript(this, kNodeEnterTransitionDidFinish)) {
        return;
    }
    const RetainScope keep(this);
    // Taken out of the running tree by a callback, the node (and what is under it) finishes nothing
    // more.
    const bool wasRunning = _running;
    auto stopped = [this, wasRunning] { return wasRunning && !_running; };
    // Marked first: a walk that the callback sets off above this node finishes it no second time (an
    // enter meanwhile clears the mark).
    _isTransitionFinished = true;
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    if (stopped()) return;
    forEachChildSafely(this, false, [&stopped](Node* child) {
        // One added meanwhile was finished as it was added; one still entering is finished by what
        // enters it.
        if (child->_running && !child->_isTransitionFinished) child->onEnterTransitionDidFinish();
        return !stopped();
    });
    if (stopped()) return;
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeEnterTransitionDidFinish);
    }
}

void Node::onExitTransitionDidStart() {
    if (_scriptType == kScriptTypeChecked &&
        ScriptEngineManager::sendNodeEventToScript(this, kNodeExitTransitionDidStart)) {
        return;
    }
    const RetainScope keep(this);
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    forEachChildSafely(this, false, [](Node* child) {
        child->onExitTransitionDidStart();
        return true;
    });
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeExitTransitionDidStart);
    }
}

void Node::onExit() {
    if (_scriptType == kScriptTypeChecked && ScriptEngineManager::sendNodeEventToScript(this, kNodeExit))
        return;
    // An exit under way finishes by itself.
    if (_exiting) return;
    // The callbacks may drop the last reference to this node.
    const RetainScope keep(this);
    _exiting = true;
    _entering = false;

    // Each callback may put the node back into a running tree, which enters it: the rest of the exit
    // is not done, and the node runs where it went.
    if (_onExitCallback) _onExitCallback();
    if (!_exiting) return;
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onExit();
    if (!_exiting) return;

    // Pauses before the children exit, the reverse of enter.
    pause();
    _running = false;
    forEachChildSafely(this, false, [this](Node* child) {
        // One added meanwhile never entered: this node no longer runs.
        if (child->_running || child->_entering) child->onExit();
        return _exiting;
    });
    if (!_exiting) return;
    _exiting = false;

    if (_scriptType == kScriptTypeDirect)
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeExit);
}

void Node::cleanup() {
    if (_scriptType == kScriptTypeDirect) {
        ScriptEngineManager::sendNodeEventToScriptUnchecked(this, kNodeCleanup);
    } else if (_scriptType == kScriptTypeChecked &&
               ScriptEngineManager::sendNodeEventToScript(this, kNodeCleanup)) {
        return;
    }
    // Its actions may hold the last reference to the node.
    const RetainScope keep(this);
    stopAllActions();
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    forEachChildSafely(this, false, [](Node* child) {
        child->cleanup();
        return true;
    });
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this);
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this);
}

// ---- Actions ----

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    // The old manager's actions may hold the last reference to the node.
    const RetainScope keep(this);
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (actionManager) actionManager->retain();
    if (_actionManager) _actionManager->release();
    _actionManager = actionManager;
}

Action* Node::runAction(Action* action) {
    EMBER_ASSERT(action != nullptr, "runAction needs an action");
    if (!action) return nullptr;
    if (!_actionManager) {
        log("Node::runAction: %s has no action manager", getDescription().c_str());
        return action;
    }
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

// ---- Scheduling ----

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    if (scheduler) scheduler->retain();
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

void Node::scheduleUpdate() {
    if (_scheduler) _scheduler->scheduleUpdate(this, 0, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
}

void Node::schedule(ScheduleSelector selector, float interval) {
    if (!selector || !_scheduler) return;
    _scheduler->schedule(selector, this, interval, REPEAT_FOREVER, 0.0f, !_running);
}

void Node::unschedule(ScheduleSelector selector) {
    if (!selector || !_scheduler) return;
    _scheduler->unschedule(selector, this);
}

void Node::update(float delta) {
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

// ---- Events ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this);
    if (dispatcher) dispatcher->retain();
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

// ---- Components ----

bool Node::addComponent(Component* component) {
    if (!_componentContainer) _componentContainer = new ComponentContainer(this);
    // The components are updated through the node's own per-frame update.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

// ---- Shader program ----

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = program ? GLProgramState::getForProgram(program) : nullptr;
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->bindToNode(this);
    }
}

void Node::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = state;
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->bindToNode(this);
    }
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- Opacity and colour ----

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = scaleChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i)
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    // Back to the real opacity by the step every change of it takes, so that the node's content is
    // drawn with what it reports.
    updateDisplayedOpacity(255);
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = scaleChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaleChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaleChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateDisplayedColor(Color3B::WHITE);
}

// ---- Cameras ----

void Node::setCameraMask(uint16_t mask, bool applyChildren) {
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) child->setCameraMask(mask, applyChildren);
    }
}

}  // namespace ember
