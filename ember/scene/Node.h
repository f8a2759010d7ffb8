#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ember/core/AffineTransform.h"
#include "ember/core/Color.h"
#include "ember/core/HeldFunction.h"
#include "ember/core/Mat4.h"
#include "ember/core/Quaternion.h"
#include "ember/core/Rect.h"
#include "ember/core/Ref.h"
#include "ember/core/Size.h"
#include "ember/core/TimerTargetSelector.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"
#include "ember/core/Vector.h"

namespace ember {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class SceneDirector;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;

// The scene-graph node. Children are kept in a retaining vector ordered by local z order and then
// by order of arrival; a node is running between its enter and its exit. The node-to-parent
// transform, its inverse and the model-view transform are caches: setters mark them, readers and the
// visit recompute them.
class Node : public Ref {
public:
    // Visit flags handed from parent to child.
    enum {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_RENDER_AS_3D = 1 << 3,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();

    ~Node() override;

    virtual std::string getDescription() const;

    // Z order among siblings; a change re-sorts the parent's children and this node's listeners.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value and nothing else.
    virtual void setLocalZOrderRaw(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    // The render-order key; a change re-sorts this node's listeners.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    // All three scales.
    virtual void setScale(float scale);
    // The x scale.
    virtual float getScale() const { return _scaleX; }
    // x and y only; z stays.
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    // The position as a fraction of the parent's content size, applied at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    // The setter every position setter reaches; it stops a normalized position from being applied.
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }

    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Both z angles.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZX; }
    // x, y and both z angles (z).
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZX); }
    // Stores the quaternion and derives the angles from it.
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    // The z rotation of the node's x axis alone (a skewed rotation when it differs from the y one).
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // When set, the position places the lower-left corner instead of the anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // The three short forms call the name form, so that subclasses need override only it and the
    // tag form. A null child, one that already has a parent, the node itself and the root above it
    // are refused.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls the callback with each node that the slash-separated pattern of regular expressions
    // reaches ("//" in front searches the whole subtree, "/.." at the end names a parent); a true
    // result stops the walk. A pattern that is not a valid expression reaches nothing. The callback may
    // change the tree: the walk offers only nodes that were there when it began, each at most once,
    // and skips those taken from their parent before their turn.
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Moves the child behind its siblings of equal z order.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when an add or reorder has marked them.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);

    // Takes the program's shared state.
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    virtual bool isRunning() const { return _running; }
    // A node resumes after its children have entered and pauses before they exit.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the actions and timers of the whole subtree.
    virtual void cleanup();

    // Queues render commands in drawable subclasses; a plain node draws nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // Refreshes the model-view transform when something changed, then visits the children with a
    // negative z order, draws this node and visits the others.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The scene at the root of this node's tree, or null (also for a scene itself).
    virtual Scene* getScene() const;
    // Whether node is this node or one above it: taking it as a child would make the tree a cycle.
    bool isSelfOrAncestor(const Node* node) const;
    // Whether addChild refuses child (null, with a parent, or this node or one above it); the
    // subclasses that check a child of their own ask this first.
    bool refusesChild(const Node* child) const {
        return !child || child->_parent || isSelfOrAncestor(child);
    }

    // The content rectangle carried into the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Runs the action on this node, paused while the node is not running; gives it back.
    virtual Action* runAction(Action* action);

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    // Timers, per-frame update, actions and listeners of this node (not of its children).
    virtual void resume();
    virtual void pause();
    // Hands the time step to the components.
    virtual void update(float delta);

    // Calls updateTransform on every child.
    virtual void updateTransform();

    // Node-to-parent: position, rotation, skew, scale, the anchor and the additional transform.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // The product of the node-to-parent transforms from this node up to, not including, the
    // ancestor (null: up to the root).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    // Replaces the cached node-to-parent transform until a geometry setter marks it again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // The real opacity (before the cascade).
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    // The real colour (before the cascade).
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool value) { (void)value; }
    virtual bool isOpacityModifyRGB() const { return false; }

    // Which cameras draw this node and deliver touches to its listeners.
    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);

    virtual bool init() { return true; }

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Refreshes vertex colours in the subclasses that have them.
    virtual void updateColor() {}

    // ---- Not virtual ----

    uint16_t getCameraMask() const { return _cameraMask; }

    // Null switches it off. The matrix is multiplied in on the right of the node-to-parent transform.
    void setAdditionalTransform(const Mat4* additionalTransform);

    // The flags for this node's children; refreshes the model-view transform when they carry a change.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // parentTransform × node-to-parent.
    Mat4 transform(const Mat4& parentTransform);
    // No camera is visiting, or the visiting one shares a bit with this node's camera mask.
    bool isVisitableByVisitingCamera() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // Whether the screen point, unprojected through the camera and carried into the node's space,
    // falls in the rectangle (edges included); the hit point is written when asked for.
    static bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal,
                                    const Rect& rect, Vec3* hitPoint);

    // The order-of-arrival stamp: siblings of equal z order keep the order in which they arrived.
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(uint64_t orderOfArrival) { _orderOfArrival = orderOfArrival; }
    // The next stamp to be handed out.
    static uint64_t getGlobalOrderOfArrival();
    static void setGlobalOrderOfArrival(uint64_t next);

    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);

    // A per-frame call of update at priority 0, paused while the node is not running.
    void scheduleUpdate();
    void unscheduleUpdate();
    // A timer for a member function of this node, repeating until unscheduled, paused while the node
    // is not running. Pass it as static_cast<ScheduleSelector>(&Class::member).
    void schedule(ScheduleSelector selector, float interval);
    // A null selector does nothing.
    void unschedule(ScheduleSelector selector);
    void pauseSchedulerAndActions() { pause(); }
    void resumeSchedulerAndActions() { resume(); }

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

protected:
    Node();

    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // The child, taken out, exits if it runs or is entering (under this node, or under one that is
    // entering or exiting itself) and is not exiting already; and again if an enter took its exit over.
    void exitOnRemoval(Node* child);
    // Transform, inverse and the updated-since-last-visit flag together.
    void markTransformDirty() {
        _transformDirty = _inverseDirty = true;
        _transformUpdated = true;
    }
    void updateRotationQuat();
    void updateRotation3D();
    // The node-to-parent matrix with rotation, skew or an additional transform; clears the dirty flag.
    void buildNodeToParentTransform() const;

    // What a visit reads and writes comes first, side by side, so that visiting a node touches as few
    // cache lines as it can; the rest follows.
    bool _visible = true;
    bool _transformUpdated = true;
    bool _contentSizeDirty = true;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    bool _useAdditionalTransform = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    // The caches are refreshed by const readers.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    uint16_t _cameraMask = 1;
    int32_t _localZOrder = 0;
    float _globalZOrder = 0.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZX = 0.0f;
    float _rotationZY = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    Quaternion _rotationQuat;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    SceneDirector* _director = nullptr;
    GLProgramState* _glProgramState = nullptr;
    mutable Mat4 _transform;
    Mat4 _modelViewTransform;

    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    mutable Mat4 _inverse;
    Mat4 _additionalTransform;
    int32_t _tag = -1;
    std::string _name;
    size_t _nameHash = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    uint64_t _orderOfArrival = 0;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _isTransitionFinished = false;
    // Set while the parent takes this node out (detachChild), so that the node's own callbacks
    // removing it again only add their clean-up request.
    bool _detaching = false;
    bool _detachCleanup = false;
    // Set while onEnter (onExit) is under way. An exit ends an enter under way and an enter an exit:
    // the one taken over stops at its next step, so that a node its callbacks take out of the tree
    // (or put back in) ends as the last of them leaves it.
    bool _entering = false;
    bool _exiting = false;
    int32_t _scriptType = 0;
    ComponentContainer* _componentContainer = nullptr;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    HeldFunction<void()> _onEnterCallback;
    HeldFunction<void()> _onExitCallback;
    HeldFunction<void()> _onEnterTransitionDidFinishCallback;
    HeldFunction<void()> _onExitTransitionDidStartCallback;
};

}  // namespace ember
