/*
 * Links a node to one agent of a Detour crowd. Attaching puts the agent in the crowd at the node's
 * world position. In each update preUpdate passes the node's place, changed parameters and a
 * pending move to the crowd, and after the crowd's step postUpdate brings the position back and
 * may turn the node. The sync flags switch the two directions separately, and a detached agent
 * takes no part in either.
 */
#include "ember/scene/NavMeshAgent.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "ember/core/Mat4.h"
#include "ember/core/Quaternion.h"
#include "ember/scene/Node.h"

namespace ember {

namespace {

// The crowd turns nodes only when they move faster than this.
constexpr float kOrientationSpeed = 0.3f;

Vec3 worldPosition(const Node* node) {
    const Mat4 world = node->getNodeToWorldTransform();
    // The translation part of the matrix, so a node under moved or scaled parents still gives its
    // true world position.
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

// The parent's world-to-node transform; identity without a parent.
Mat4 parentInverse(Node* node) {
    Node* parent = node->getParent();
    return parent ? parent->getWorldToNodeTransform() : Mat4();
}

dtCrowdAgentParams toDetour(const NavMeshAgent::Parameters& p) {
    dtCrowdAgentParams params{};
    params.radius = p.radius;
    params.height = p.height;
    params.maxAcceleration = p.maxAcceleration;
    params.maxSpeed = p.maxSpeed;
    params.collisionQueryRange = p.collisionQueryRange;
    params.pathOptimizationRange = p.pathOptimizationRange;
    params.separationWeight = p.separationWeight;
    params.updateFlags = p.updateFlags;
    params.obstacleAvoidanceType = p.obstacleAvoidanceType;
    params.queryFilterType = p.queryFilterType;
    params.userData = nullptr;
    return params;
}

}  // namespace

NavMeshAgent* NavMeshAgent::create(const Parameters& parameters) {
    return createAutoreleased(new (std::nothrow) NavMeshAgent(), &NavMeshAgent::init, parameters);
}

NavMeshAgent* NavMeshAgent::create() { return create(Parameters()); }

bool NavMeshAgent::init(const Parameters& parameters) {
    setName("NavMeshAgent");
    _parameters = parameters;
    return true;
}

// Gives up the crowd slot if one is still held; after an earlier detach this does nothing.
NavMeshAgent::~NavMeshAgent() { detach(); }

void NavMeshAgent::setRadius(float radius) {
    _parameters.radius = radius;
    // The crowd gets the change in the next preUpdate that syncs node to agent; until then it
    // keeps the old values.
    _parametersChanged = true;
}

void NavMeshAgent::setHeight(float height) {
    _parameters.height = height;
    _parametersChanged = true;
}

void NavMeshAgent::setMaxSpeed(float maxSpeed) {
    _parameters.maxSpeed = maxSpeed;
    _parametersChanged = true;
}

void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback) {
    // Just noted here and requested in a later preUpdate, so this also works before the agent is
    // attached. A second call before then replaces the first.
    _destination = destination;
    _moveCallback = callback;
    _needMove = true;
}

Vec3 NavMeshAgent::getVelocity() const {
    if (!_crowd || _agentId < 0) return Vec3();
    const float* v = _crowd->getAgent(_agentId)->vel;
    return Vec3(v[0], v[1], v[2]);
}

bool NavMeshAgent::attach(dtCrowd* crowd, dtNavMeshQuery* query) {
    if (!getOwner() || !crowd) return false;
    const Vec3 position = worldPosition(getOwner());
    const float p[3] = {position.x, position.y, position.z};
    const dtCrowdAgentParams params = toDetour(_parameters);
    const int id = crowd->addAgent(p, &params);
    // Detour returns -1 when no slot is free; the agent then stays detached.
    if (id < 0) return false;
    _agentId = id;
    _crowd = crowd;
    _query = query;
    _state = static_cast<State>(crowd->getAgent(id)->state);
    // The crowd has just received the current values.
    _parametersChanged = false;
    return true;
}

void NavMeshAgent::detach() {
    if (_crowd && _agentId >= 0) _crowd->removeAgent(_agentId);
    _crowd = nullptr;
    _query = nullptr;
    _agentId = -1;
    _state = State::INVALID;
}

void NavMeshAgent::preUpdate(float dt) {
    if (_state != State::INVALID) {
        _timeSinceMove += dt;
        if (_moveCallback) _moveCallback(this, _timeSinceMove);
    }
    // Tested after the callback, which may have taken the agent off the mesh.
    if (!_crowd || _agentId < 0) return;

    if ((_syncFlag & NODE_TO_AGENT) && getOwner()) {
        dtCrowdAgent* agent = _crowd->getEditableAgent(_agentId);
        const Vec3 position = worldPosition(getOwner());
        // The node's place overrides the crowd's, so a node moved by other code takes its agent
        // along.
        agent->npos[0] = position.x;
        agent->npos[1] = position.y;
        agent->npos[2] = position.z;
        if (_parametersChanged) {
            const dtCrowdAgentParams params = toDetour(_parameters);
            _crowd->updateAgentParameters(_agentId, &params);
            agent->state = static_cast<unsigned char>(_state);
            _parametersChanged = false;
        }
    }

    // During an off-mesh crossing the move stays pending and is requested once the agent has left
    // the link.
    if (_needMove && _query && _state != State::OFFMESH) {
        _state = State::WALKING;
        _timeSinceMove = 0.0f;
        const float destination[3] = {_destination.x, _destination.y, _destination.z};
        dtPolyRef polygon = 0;
        float nearest[3] = {_destination.x, _destination.y, _destination.z};
        // Looks for a polygon within the crowd's search box around the destination. The target is
        // the nearest point on it, so a destination slightly off the mesh still works.
        _query->findNearestPoly(destination, _crowd->getQueryHalfExtents(), _crowd->getFilter(0), &polygon, nearest);
        _crowd->requestMoveTarget(_agentId, polygon, nearest);
        _needMove = false;
    }
}

void NavMeshAgent::postUpdate(float) {
    if (!_crowd || _agentId < 0 || !(_syncFlag & AGENT_TO_NODE) || !getOwner()) return;
    const dtCrowdAgent* agent = _crowd->getAgent(_agentId);
    const Mat4 inverse = parentInverse(getOwner());
    Vec3 position(agent->npos[0], agent->npos[1], agent->npos[2]);
    // The crowd works in world space, while a node's position is relative to its parent.
    inverse.transformPoint(&position);
    getOwner()->setPosition3D(position);
    _state = static_cast<State>(agent->state);

    const Vec3 velocity(agent->vel[0], agent->vel[1], agent->vel[2]);
    if (_autoOrientation && velocity.length() > kOrientationSpeed) {
        Vec3 direction;
        // Transformed as a vector: the parent's translation must not bend a direction.
        inverse.transformVector(velocity, &direction);
        turnToward(direction);
    }
}

// Finds the rotation that takes the reference axis onto the direction by the shortest way. From
// (0, 0, 1) to (1, 0, 0) the pivot is (0, 1, 0), the dot is 0 and the angle a quarter turn.
void NavMeshAgent::turnToward(const Vec3& velocity) {
    Vec3 axis = _referenceAxis;
    axis.normalize();
    Vec3 direction = velocity;
    direction.normalize();
    // Rounding can take the dot of two unit vectors past 1, where acos has no value.
    const float dot = std::max(-1.0f, std::min(1.0f, axis.dot(direction)));
    Vec3 pivot;
    Vec3::cross(axis, direction, &pivot);
    Quaternion rotation;
    // Parallel vectors have no cross product to turn about. If they point the same way, the
    // rotation keeps its default value.
    if (pivot.lengthSquared() > 1e-12f) {
        rotation = Quaternion(pivot, std::acos(dot));
    } else if (dot < 0.0f) {
        // Opposite: half a turn about any axis across the reference one.
        Vec3 across;
        // The helper must not lie along the reference axis, or this cross product would vanish
        // too. For (0, 1, 0) the test fails and x is used.
        Vec3::cross(axis, std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), &across);
        rotation = Quaternion(across, static_cast<float>(M_PI));
    }
    getOwner()->setRotationQuat(rotation);
}

}  // namespace ember
