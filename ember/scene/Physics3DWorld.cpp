/*
 * Wraps a Bullet dynamics world and keeps three records in step: the retained objects, their
 * components, and the bodies and ghosts registered with Bullet. addObject and removeObject change
 * all three together and raise two dirty flags, which stepSimulate settles, one before Bullet
 * steps and the other after. A step runs the components, Bullet, the components again and last the
 * collision callbacks, which checkCollisions feeds from a snapshot of Bullet's contact manifolds.
 * Debug drawing is a separate path, where Bullet's lines pass through an adapter into a drawer
 * that is handed the renderer.
 */
#include "ember/scene/Physics3DWorld.h"

#include <algorithm>
#include <new>

#include "ember/core/Color.h"
#include "ember/core/Log.h"
#include "ember/scene/Physics3DBulletParts.h"
#include "ember/scene/Physics3DComponent.h"
#include "ember/scene/Physics3DDebugDrawer.h"
#include "ember/scene/Physics3DObject.h"

namespace ember {

// Members are built from top to bottom and destroyed in reverse, so the world must follow the four
// parts whose addresses it takes.
struct Physics3DWorld::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btGhostPairCallback ghostPairCallback;
};

// Bullet's debug drawing, turned into the drawer's lines.
class Physics3DWorld::DebugAdapter : public btIDebugDraw {
public:
    explicit DebugAdapter(Physics3DDebugDrawer* drawer) : _drawer(drawer) {}

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        _drawer->addLine(fromBullet(from), fromBullet(to), Color4F(color.x(), color.y(), color.z(), 1.0f));
    }
    // Shows a contact as a line from the point along its normal, as long as the distance Bullet
    // reports. A negative distance, which means penetration, turns the line against the normal.
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int,
                          const btVector3& color) override {
        drawLine(point, point + normal * distance, color);
    }
    void reportErrorWarning(const char* warning) override {
        log("Physics3DWorld::DebugAdapter::reportErrorWarning: %s", warning);
    }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { _mode = mode; }
    int getDebugMode() const override { return _mode; }

private:
    Physics3DDebugDrawer* _drawer;
    // Bullet asks for this mode to choose what to draw; with the wireframe bit alone it outlines
    // shapes and leaves out contact points.
    int _mode = DBG_DrawWireframe;
};

Physics3DWorld* Physics3DWorld::create(const Vec3& gravity) {
    return createAutoreleased(new (std::nothrow) Physics3DWorld(), &Physics3DWorld::init, gravity);
}

Physics3DWorld::Physics3DWorld() = default;

bool Physics3DWorld::init(const Vec3& gravity) {
    _bullet.reset(new (std::nothrow) Bullet());
    if (!_bullet) return false;
    _bullet->world.setGravity(toBullet(gravity));
    return true;
}

Physics3DWorld::~Physics3DWorld() {
    // Needs _bullet alive, since each removal also takes a body or ghost out of the Bullet world.
    // After a failed init the list is empty, so the null pointer is not touched.
    removeAllObjects();
    // Components added without an object are still listed here, and their back pointers would
    // dangle.
    for (Physics3DComponent* component : _components) component->_world = nullptr;
    if (_bullet) {
        // The adapter and the ghost callback are destroyed before the Bullet world that points at
        // them, so both are detached first.
        _bullet->world.setDebugDrawer(nullptr);
        _bullet->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(nullptr);
    }
}

bool Physics3DWorld::addObject(Physics3DObject* object) {
    if (!object) return false;
    // Adding twice succeeds without a second retain, which keeps the single release in
    // removeObject balanced.
    if (object->_world == this) return true;
    if (object->_world) {
        log("Physics3DWorld::addObject: the object is in another world");
        return false;
    }
    Physics3DBulletParts* parts = object->getBulletParts();
    if (parts->body) {
        _bullet->world.addRigidBody(parts->body.get());
    } else {
        // A collider joins the sensor group with a mask of all groups but that one, so two
        // colliders do not pair with each other.
        _bullet->world.addCollisionObject(parts->ghost.get(), btBroadphaseProxy::SensorTrigger,
                                          btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
    }
    object->retain();
    object->_world = this;
    _objects.push_back(object);
    if (object->_component) addComponent(object->_component);
    _ghostPairCallbackDirty = true;
    _collisionCheckingDirty = true;
    return true;
}

void Physics3DWorld::removeObject(Physics3DObject* object) {
    auto it = std::find(_objects.begin(), _objects.end(), object);
    if (it == _objects.end()) return;
    _objects.erase(it);
    Physics3DBulletParts* parts = object->getBulletParts();
    if (parts->body) {
        _bullet->world.removeRigidBody(parts->body.get());
    } else {
        _bullet->world.removeCollisionObject(parts->ghost.get());
    }
    if (object->_component) removeComponent(object->_component);
    object->_world = nullptr;
    _ghostPairCallbackDirty = true;
    _collisionCheckingDirty = true;
    // Comes last because it may drop the final reference and destroy the object together with its
    // Bullet parts.
    object->release();
}

void Physics3DWorld::removeAllObjects() {
    while (!_objects.empty()) removeObject(_objects.back());
}

void Physics3DWorld::setGravity(const Vec3& gravity) { _bullet->world.setGravity(toBullet(gravity)); }

Vec3 Physics3DWorld::getGravity() const { return fromBullet(_bullet->world.getGravity()); }

// Ignores null and duplicates. The list holds plain pointers without retaining, so a component has
// to leave through removeComponent before it is destroyed.
void Physics3DWorld::addComponent(Physics3DComponent* component) {
    if (!component || std::find(_components.begin(), _components.end(), component) != _components.end()) return;
    _components.push_back(component);
    component->_world = this;
}

void Physics3DWorld::removeComponent(Physics3DComponent* component) {
    auto it = std::find(_components.begin(), _components.end(), component);
    if (it == _components.end()) return;
    _components.erase(it);
    component->_world = nullptr;
}

// Hooks the ghost callback into Bullet's pair cache while at least one collider is listed; through
// it ghosts learn which objects begin and stop overlapping them.
void Physics3DWorld::updateGhostPairCallback() {
    const bool anyCollider = std::any_of(_objects.begin(), _objects.end(), [](const Physics3DObject* object) {
        return object->getKind() == Physics3DObject::Kind::COLLIDER;
    });
    _bullet->broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(
        anyCollider ? &_bullet->ghostPairCallback : nullptr);
    _ghostPairCallbackDirty = false;
}

void Physics3DWorld::stepSimulate(float dt) {
    if (!_bullet) return;
    if (_ghostPairCallbackDirty) updateGhostPairCallback();

    // Indexed, with the size read on each pass, so a component that joins meanwhile does not
    // invalidate the loop.
    for (size_t i = 0; i < _components.size(); ++i) _components[i]->preSimulate();
    // Bullet drops whole sub-steps beyond the third and carries over a remainder shorter than one.
    // A dt of 0.11 s holds six: three run, moving the world 0.05 s, and the time of the other
    // three is lost.
    _bullet->world.stepSimulation(dt, 3, 1.0f / 60.0f);
    for (size_t i = 0; i < _components.size(); ++i) _components[i]->postSimulate();

    // Worked out after the step, so a dirty mark raised while the components ran takes effect in
    // this same step.
    if (_collisionCheckingDirty) {
        _needCollisionChecking = std::any_of(_objects.begin(), _objects.end(),
                                             [](const Physics3DObject* object) { return object->hasCollisionCallback(); });
        _collisionCheckingDirty = false;
    }
    if (_needCollisionChecking) checkCollisions();
}

void Physics3DWorld::checkCollisions() {
    // Gathered before any callback runs: a callback may add or remove objects, which changes the
    // manifolds Bullet holds.
    std::vector<Physics3DCollision> collisions;
    btDispatcher* dispatcher = _bullet->world.getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int contacts = manifold->getNumContacts();
        // Bullet can keep a manifold for a pair whose bounds overlap while the shapes do not
        // touch.
        if (contacts < 1) continue;
        Physics3DObject* a = physicsObjectOf(manifold->getBody0());
        Physics3DObject* b = physicsObjectOf(manifold->getBody1());
        if (!a || !b || a->_world != this || b->_world != this) continue;
        if (!a->hasCollisionCallback() && !b->hasCollisionCallback()) continue;

        Physics3DCollision collision;
        collision.objectA = a;
        collision.objectB = b;
        collision.contactPoints.reserve(static_cast<size_t>(contacts));
        for (int c = 0; c < contacts; ++c) {
            const btManifoldPoint& point = manifold->getContactPoint(c);
            collision.contactPoints.push_back({fromBullet(point.m_localPointA), fromBullet(point.getPositionWorldOnA()),
                                               fromBullet(point.m_localPointB), fromBullet(point.getPositionWorldOnB()),
                                               fromBullet(point.m_normalWorldOnB)});
        }
        // One retain per manifold and side keeps both objects alive if a callback removes them;
        // the last loop releases the same count.
        a->retain();
        b->retain();
        collisions.push_back(std::move(collision));
    }

    for (const Physics3DCollision& collision : collisions) {
        for (Physics3DObject* object : {collision.objectA, collision.objectB}) {
            // An earlier callback in this pass may have taken the object out of the world. It is
            // then skipped, though its partner can still be told.
            if (object->_world != this) continue;
            const Physics3DObject::CollisionCallback& callback = object->getCollisionCallback();
            if (callback) callback(collision);
        }
    }
    for (const Physics3DCollision& collision : collisions) {
        collision.objectA->release();
        collision.objectB->release();
    }
}

void Physics3DWorld::setDebugDrawEnable(bool enabled) {
    if (enabled == isDebugDrawEnabled()) return;
    if (enabled) {
        _debugDrawer = std::make_unique<Physics3DDebugDrawer>();
        // The adapter holds a plain pointer to the drawer, and Bullet one to the adapter, so they
        // are built in that order and torn down in reverse below.
        _debugAdapter = std::make_unique<DebugAdapter>(_debugDrawer.get());
        _bullet->world.setDebugDrawer(_debugAdapter.get());
    } else {
        _bullet->world.setDebugDrawer(nullptr);
        _debugAdapter.reset();
        _debugDrawer.reset();
    }
}

bool Physics3DWorld::isDebugDrawEnabled() const { return _bullet && _bullet->world.getDebugDrawer() != nullptr; }

void Physics3DWorld::debugDraw(Renderer* renderer) {
    // The drawer exists just while debug drawing is enabled, so its absence doubles as the off
    // switch.
    if (!_debugDrawer) return;
    _debugDrawer->clear();
    _bullet->world.debugDrawWorld();
    _debugDrawer->draw(renderer);
}

}  // namespace ember
