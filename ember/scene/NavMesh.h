#pragma once

#include <memory>
#include <vector>

#include "ember/core/Ref.h"
#include "ember/core/Vec3.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct dtNavMeshParams;
struct dtTileCacheLayerHeader;
struct dtTileCacheParams;

namespace ember {

class NavMeshAgent;
class NavMeshDebugDraw;
class NavMeshObstacle;
class Renderer;

// A tiled navigation mesh over Detour with its query, crowd and tile cache. A scene that has one
// updates it every frame: its agents and obstacles take their nodes' places, the crowd moves, the
// tile cache carves the obstacles in, and the agents' nodes follow the crowd.
//
// Tiles come in as tile-cache layers (height, area and connection bytes per cell, as a layer
// builder makes them); the mesh keeps them and builds their polygons, walkable areas getting the
// polygon flag 1.
class NavMesh : public Ref {
public:
    static constexpr int MAX_OFF_MESH_CONNECTIONS = 256;

    // Null (logged) when Detour refuses the parameters.
    static NavMesh* create(const dtTileCacheParams& cacheParams, const dtNavMeshParams& meshParams,
                           int maxAgents = 128, float maxAgentRadius = 2.0f);

    ~NavMesh() override;

    // A link the mesh cannot walk (a jump, a ladder) from start to end; it joins the tiles added
    // after it. False once MAX_OFF_MESH_CONNECTIONS are held.
    bool addOffMeshConnection(const Vec3& start, const Vec3& end, float radius, bool bidirectional);
    int getOffMeshConnectionCount() const;

    // One layer of width x height cells; false (logged) when Detour refuses it.
    bool addTileLayer(const dtTileCacheLayerHeader& header, const unsigned char* heights,
                      const unsigned char* areas, const unsigned char* connections);

    // Each retained and put on the mesh at its owner's world position; false (logged) when it has
    // no owner or there is no room.
    bool addAgent(NavMeshAgent* agent);
    void removeAgent(NavMeshAgent* agent);
    bool addObstacle(NavMeshObstacle* obstacle);
    void removeObstacle(NavMeshObstacle* obstacle);
    const std::vector<NavMeshAgent*>& getAgents() const { return _agents; }
    const std::vector<NavMeshObstacle*>& getObstacles() const { return _obstacles; }

    void update(float dt);

    void setDebugDrawEnable(bool enabled) { _debugDraw = enabled; }
    bool isDebugDrawEnabled() const { return _debugDraw; }
    // Queues the debug view (obstacles, polygons, agents, off-mesh connections) when switched on.
    void debugDraw(Renderer* renderer);
    NavMeshDebugDraw* getDebugDraw() const { return _debugDrawSink.get(); }

    dtNavMesh* getDetourNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getQuery() const { return _query; }
    dtCrowd* getCrowd() const { return _crowd; }
    dtTileCache* getTileCache() const { return _tileCache; }

private:
    struct TileCacheHelpers;
    struct OffMeshConnections;

    NavMesh();
    bool init(const dtTileCacheParams& cacheParams, const dtNavMeshParams& meshParams, int maxAgents,
              float maxAgentRadius);

    template <class Member, class... Targets>
    static bool join(std::vector<Member*>* members, Member* member, const char* refusal, Targets*... targets);
    template <class Member>
    static void leave(std::vector<Member*>* members, Member* member);

    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _query = nullptr;
    dtCrowd* _crowd = nullptr;
    dtTileCache* _tileCache = nullptr;
    std::unique_ptr<TileCacheHelpers> _helpers;
    std::unique_ptr<OffMeshConnections> _offMesh;
    std::vector<NavMeshAgent*> _agents;
    std::vector<NavMeshObstacle*> _obstacles;
    bool _debugDraw = false;
    std::unique_ptr<NavMeshDebugDraw> _debugDrawSink;
};

}  // namespace ember
