#pragma once

#include <cstdint>

#include "ember/core/Component.h"
#include "ember/core/HeldFunction.h"
#include "ember/core/Vec3.h"

class dtCrowd;
class dtNavMeshQuery;

namespace ember {

// A node walking a navigation mesh as an agent of its crowd. Before each crowd update the agent is
// put where its node is; after it the node goes where the crowd moved the agent, turned to face its
// velocity when auto-orientation is on.
class NavMeshAgent : public Component {
public:
    enum SyncFlag : uint32_t {
        NONE = 0,
        NODE_TO_AGENT = 1,
        AGENT_TO_NODE = 2,
        NODE_AND_AGENT = 3,
    };

    // The crowd agent's states.
    enum class State : int {
        INVALID = 0,
        WALKING = 1,
        OFFMESH = 2,
    };

    struct Parameters {
        float radius = 0.6f;
        float height = 2.0f;
        float maxAcceleration = 8.0f;
        float maxSpeed = 3.5f;
        float collisionQueryRange = 0.6f * 12.0f;
        float pathOptimizationRange = 0.6f * 30.0f;
        float separationWeight = 2.0f;
        // Anticipated turns, visibility and topology optimisation, obstacle avoidance.
        uint8_t updateFlags = 1 | 2 | 4 | 8;
        uint8_t obstacleAvoidanceType = 3;
        uint8_t queryFilterType = 0;
    };

    // Called before every crowd update while the agent is on the mesh, with the time since the last
    // move request.
    using MoveCallback = HeldFunction<void(NavMeshAgent* agent, float timeSinceMove)>;

    static NavMeshAgent* create(const Parameters& parameters);
    static NavMeshAgent* create();

    ~NavMeshAgent() override;

    float getRadius() const { return _parameters.radius; }
    float getHeight() const { return _parameters.height; }
    float getMaxSpeed() const { return _parameters.maxSpeed; }
    void setRadius(float radius);
    void setHeight(float height);
    void setMaxSpeed(float maxSpeed);
    const Parameters& getParameters() const { return _parameters; }

    // Asks the crowd to take the agent to the destination at the next update.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    const Vec3& getDestination() const { return _destination; }

    State getState() const { return _state; }
    // The crowd agent's velocity, zero off the crowd.
    Vec3 getVelocity() const;
    // The crowd's index of the agent, -1 off the crowd.
    int getId() const { return _agentId; }

    void setSyncFlag(uint32_t flag) { _syncFlag = flag; }
    uint32_t getSyncFlag() const { return _syncFlag; }
    // The node's axis that turns toward the velocity (default +z).
    void setAutoOrientation(bool enabled) { _autoOrientation = enabled; }
    bool isAutoOrientation() const { return _autoOrientation; }
    void setOrientationReferenceAxis(const Vec3& axis) { _referenceAxis = axis; }

    void preUpdate(float dt);
    void postUpdate(float dt);

private:
    friend class NavMesh;

    NavMeshAgent() = default;
    bool init(const Parameters& parameters);

    // Joins the crowd at the owner's world position; false when there is no owner or no room.
    bool attach(dtCrowd* crowd, dtNavMeshQuery* query);
    void detach();
    void turnToward(const Vec3& velocity);

    Parameters _parameters;
    bool _parametersChanged = false;
    int _agentId = -1;
    dtCrowd* _crowd = nullptr;
    dtNavMeshQuery* _query = nullptr;
    Vec3 _destination;
    bool _needMove = false;
    State _state = State::INVALID;
    float _timeSinceMove = 0.0f;
    MoveCallback _moveCallback;
    uint32_t _syncFlag = NODE_AND_AGENT;
    bool _autoOrientation = true;
    Vec3 _referenceAxis{0.0f, 0.0f, 1.0f};
};

}  // namespace ember
