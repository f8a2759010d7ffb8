/*
 * Ties a Detour navigation mesh, tile cache, query and crowd together and runs them once per
 * update. Layers enter through addTileLayer, are stored uncompressed and become polygons, with the
 * off-mesh connections handed over during each build. Agents and obstacles are attached to the
 * crowd or tile cache and retained while they are listed. An update reads the members first, then
 * steps the crowd and the tile cache, then lets the members take the results. The debug view reads
 * the same state and changes none of it.
 */
#include "ember/scene/NavMesh.h"

#include <recastnavigation/DebugDraw.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourDebugDraw.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "ember/core/Log.h"
#include "ember/scene/NavMeshAgent.h"
#include "ember/scene/NavMeshDebugDraw.h"
#include "ember/scene/NavMeshObstacle.h"

namespace ember {

namespace {

// Must not be zero: Detour's default query filter passes a polygon only if it shares a flag bit
// with the filter.
constexpr unsigned short kWalkableFlag = 1;
// The size of the query's node pool, which bounds how far one path search can spread.
constexpr int kMaxQueryNodes = 2048;

// Layers are kept as they come: no compression.
struct StoredLayers : dtTileCacheCompressor {
    // A stored layer is exactly as long as its input, so the input size is also the upper bound.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        // Checked before the copy, so a short buffer is refused whole and nothing is written to
        // it.
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

}  // namespace

// Parallel arrays in the layout Detour reads: entry i has six floats from vertices[i * 6], the
// start point and then the end point. They are fixed in size, so their addresses hold for as long
// as the mesh does.
struct NavMesh::OffMeshConnections {
    float vertices[MAX_OFF_MESH_CONNECTIONS * 6] = {};
    float radii[MAX_OFF_MESH_CONNECTIONS] = {};
    unsigned char directions[MAX_OFF_MESH_CONNECTIONS] = {};
    unsigned char areas[MAX_OFF_MESH_CONNECTIONS] = {};
    unsigned short flags[MAX_OFF_MESH_CONNECTIONS] = {};
    unsigned int ids[MAX_OFF_MESH_CONNECTIONS] = {};
    int count = 0;
};

// What a tile cache needs while it lives: an allocator, the layer store and the polygon pass,
// which flags walkable polygons and hands over the off-mesh connections.
struct NavMesh::TileCacheHelpers : dtTileCacheMeshProcess {
    explicit TileCacheHelpers(const OffMeshConnections* offMesh) : offMesh(offMesh) {}

    // The tile cache calls this each time it builds a tile, also when an obstacle makes it rebuild
    // one. Connections added since the last build therefore reach a rebuilt tile too.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyFlags[i] = kWalkableFlag;
        }
        // Each tile is offered the whole list; Detour stores in a tile the connections that start
        // inside it.
        params->offMeshConVerts = offMesh->vertices;
        params->offMeshConRad = offMesh->radii;
        params->offMeshConDir = offMesh->directions;
        params->offMeshConAreas = offMesh->areas;
        params->offMeshConFlags = offMesh->flags;
        params->offMeshConUserID = offMesh->ids;
        params->offMeshConCount = offMesh->count;
    }

    dtTileCacheAlloc allocator;
    StoredLayers layers;
    // Not owned: the NavMesh holds both objects.
    const OffMeshConnections* offMesh;
};

NavMesh* NavMesh::create(const dtTileCacheParams& cacheParams, const dtNavMeshParams& meshParams, int maxAgents,
                         float maxAgentRadius) {
    return createAutoreleased(new (std::nothrow) NavMesh(), &NavMesh::init, cacheParams, meshParams, maxAgents,
                              maxAgentRadius);
}

NavMesh::NavMesh() = default;

bool NavMesh::init(const dtTileCacheParams& cacheParams, const dtNavMeshParams& meshParams, int maxAgents,
                   float maxAgentRadius) {
    // The connections come first because the helpers keep a pointer to them, and the tile cache in
    // turn keeps pointers into the helpers.
    _offMesh = std::make_unique<OffMeshConnections>();
    _helpers = std::make_unique<TileCacheHelpers>(_offMesh.get());
    _debugDrawSink = std::make_unique<NavMeshDebugDraw>();

    // The mesh is made before the query and the crowd, which both work on it. A failed step
    // returns at once and leaves what was already allocated to the destructor, as Detour's free
    // functions accept null.
    _navMesh = dtAllocNavMesh();
    if (!_navMesh || dtStatusFailed(_navMesh->init(&meshParams))) {
        log("NavMesh::init: the navigation mesh parameters are refused");
        return false;
    }
    _tileCache = dtAllocTileCache();
    if (!_tileCache ||
        dtStatusFailed(_tileCache->init(&cacheParams, &_helpers->allocator, &_helpers->layers, _helpers.get()))) {
        log("NavMesh::init: the tile cache parameters are refused");
        return false;
    }
    _query = dtAllocNavMeshQuery();
    if (!_query || dtStatusFailed(_query->init(_navMesh, kMaxQueryNodes))) {
        log("NavMesh::init: the query cannot be made");
        return false;
    }
    _crowd = dtAllocCrowd();
    // Both limits are fixed here: the number of agent slots, and the largest radius, from which
    // the crowd sizes its searches.
    if (!_crowd || !_crowd->init(maxAgents, maxAgentRadius, _navMesh)) {
        log("NavMesh::init: the crowd cannot be made");
        return false;
    }
    return true;
}

NavMesh::~NavMesh() {
    // Members go before the crowd and the tile cache are freed, because detaching an agent calls
    // into the crowd. One that is still retained elsewhere outlives the mesh, without a pointer to
    // it.
    for (NavMeshAgent* agent : _agents) {
        agent->detach();
        agent->release();
    }
    for (NavMeshObstacle* obstacle : _obstacles) {
        obstacle->detach();
        obstacle->release();
    }
    // The query and the crowd refer to the mesh, so the mesh is freed last. The helpers are
    // members and outlive this body, and with it the tile cache that points to them.
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_query);
    dtFreeTileCache(_tileCache);
    dtFreeNavMesh(_navMesh);
}

bool NavMesh::addOffMeshConnection(const Vec3& start, const Vec3& end, float radius, bool bidirectional) {
    OffMeshConnections& c = *_offMesh;
    if (c.count >= MAX_OFF_MESH_CONNECTIONS) {
        log("NavMesh::addOffMeshConnection: no room for more than %d connections", MAX_OFF_MESH_CONNECTIONS);
        return false;
    }
    // With two connections held, the third takes floats 12 to 17.
    float* v = c.vertices + c.count * 6;
    v[0] = start.x;
    v[1] = start.y;
    v[2] = start.z;
    v[3] = end.x;
    v[4] = end.y;
    v[5] = end.z;
    c.radii[c.count] = radius;
    // Zero means the link can be crossed from start to end only.
    c.directions[c.count] = bidirectional ? DT_OFFMESH_CON_BIDIR : 0;
    c.areas[c.count] = DT_TILECACHE_WALKABLE_AREA;
    c.flags[c.count] = kWalkableFlag;
    // Ids follow the index, from 1000 for the first to 1255 for the last of 256, so no two
    // connections share one.
    c.ids[c.count] = static_cast<unsigned int>(1000 + c.count);
    ++c.count;
    return true;
}

int NavMesh::getOffMeshConnectionCount() const { return _offMesh->count; }

bool NavMesh::addTileLayer(const dtTileCacheLayerHeader& header, const unsigned char* heights,
                           const unsigned char* areas, const unsigned char* connections) {
    if (!heights || !areas || !connections) return false;
    // The tile cache refuses a header without its own magic and version, so both are stamped on a
    // copy and the caller need not fill them in.
    dtTileCacheLayerHeader copy = header;
    copy.magic = DT_TILECACHE_MAGIC;
    copy.version = DT_TILECACHE_VERSION;
    unsigned char* data = nullptr;
    int size = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(&_helpers->layers, &copy, heights, areas, connections, &data, &size))) {
        log("NavMesh::addTileLayer: the layer of tile (%d, %d) cannot be stored", header.tx, header.ty);
        return false;
    }
    dtCompressedTileRef ref = 0;
    // With this flag the tile cache owns the data once it accepts the tile. On a refusal the data
    // still belongs to this method, which has to free it. A place that already holds a tile is one
    // cause of refusal.
    if (dtStatusFailed(_tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, &ref))) {
        dtFree(data);
        log("NavMesh::addTileLayer: the tile cache refuses tile (%d, %d)", header.tx, header.ty);
        return false;
    }
    // Builds the polygons right away instead of in a later update, so the tile can be searched as
    // soon as this returns true.
    if (dtStatusFailed(_tileCache->buildNavMeshTile(ref, _navMesh))) {
        log("NavMesh::addTileLayer: no polygons could be built for tile (%d, %d)", header.tx, header.ty);
        return false;
    }
    return true;
}

// Agents and obstacles join the same way: attached to the mesh's Detour side, then retained.
template <class Member, class... Targets>
bool NavMesh::join(std::vector<Member*>* members, Member* member, const char* refusal, Targets*... targets) {
    // Null and a member already listed are turned down without a log line. A second entry would
    // attach and retain the member twice.
    if (!member || std::find(members->begin(), members->end(), member) != members->end()) return false;
    // Attaching comes before retaining and listing, so a refused member leaves neither a reference
    // nor an entry behind.
    if (!member->attach(targets...)) {
        log("%s", refusal);
        return false;
    }
    member->retain();
    members->push_back(member);
    return true;
}

template <class Member>
void NavMesh::leave(std::vector<Member*>* members, Member* member) {
    auto it = std::find(members->begin(), members->end(), member);
    // A member of another mesh, or of none, is left untouched.
    if (it == members->end()) return;
    members->erase(it);
    member->detach();
    // Released last, since this may drop the final reference and destroy the member.
    member->release();
}

bool NavMesh::addAgent(NavMeshAgent* agent) {
    return join(&_agents, agent, "NavMesh::addAgent: the agent has no node or the crowd is full", _crowd, _query);
}

void NavMesh::removeAgent(NavMeshAgent* agent) { leave(&_agents, agent); }

bool NavMesh::addObstacle(NavMeshObstacle* obstacle) {
    return join(&_obstacles, obstacle, "NavMesh::addObstacle: the obstacle has no node or the tile cache is full",
                _tileCache);
}

void NavMesh::removeObstacle(NavMeshObstacle* obstacle) { leave(&_obstacles, obstacle); }

void NavMesh::update(float dt) {
    // Copies: a move callback may add or remove agents.
    const std::vector<NavMeshAgent*> agents = _agents;
    const std::vector<NavMeshObstacle*> obstacles = _obstacles;
    // Retained, so that an agent removed by a callback stays alive until the loops below are done.
    // Being detached, it does nothing in them. An agent added by a callback is in the crowd at
    // once but gets its first preUpdate in the next update.
    for (NavMeshAgent* agent : agents) agent->retain();
    for (NavMeshObstacle* obstacle : obstacles) obstacle->retain();

    for (NavMeshAgent* agent : agents) agent->preUpdate(dt);
    for (NavMeshObstacle* obstacle : obstacles) obstacle->preUpdate(dt);
    // The crowd steps after the nodes' places and move requests are in, and before postUpdate
    // copies its positions out.
    _crowd->update(dt, nullptr);
    // Detour rebuilds at most one tile per call, so an obstacle across three tiles needs several
    // updates to be carved in fully.
    _tileCache->update(dt, _navMesh);
    for (NavMeshAgent* agent : agents) agent->postUpdate(dt);
    for (NavMeshObstacle* obstacle : obstacles) obstacle->postUpdate(dt);

    for (NavMeshAgent* agent : agents) agent->release();
    for (NavMeshObstacle* obstacle : obstacles) obstacle->release();
}

// ---- Debug view ----

void NavMesh::debugDraw(Renderer* renderer) {
    if (!_debugDraw) return;
    NavMeshDebugDraw* dd = _debugDrawSink.get();
    // The view is built anew on each call; without this the shapes of earlier calls would pile up.
    dd->clear();
    drawObstacles();
    // What follows is drawn without writing depth, so these translucent shapes do not hide one
    // another. Depth writing is turned back on before the view is handed to the renderer.
    dd->depthMask(false);
    duDebugDrawNavMeshWithClosedList(dd, *_navMesh, *_query, DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    dd->depthMask(true);
    dd->draw(renderer);
}

void NavMesh::drawObstacles() {
    // The count is the tile cache's capacity, not the number in use, hence the test for empty
    // slots.
    for (int i = 0; i < _tileCache->getObstacleCount(); ++i) {
        const dtTileCacheObstacle* obstacle = _tileCache->getObstacle(i);
        if (obstacle->state == DT_OBSTACLE_EMPTY) continue;
        float bmin[3];
        float bmax[3];
        _tileCache->getObstacleBounds(obstacle, bmin, bmax);
        unsigned int color = 0;
        // Yellow while waiting to be carved in, orange once carved in, red while being removed.
        if (obstacle->state == DT_OBSTACLE_PROCESSING) {
            color = duRGBA(255, 255, 0, 128);
        } else if (obstacle->state == DT_OBSTACLE_PROCESSED) {
            color = duRGBA(255, 192, 0, 192);
        } else if (obstacle->state == DT_OBSTACLE_REMOVING) {
            color = duRGBA(220, 0, 0, 128);
        }
        // The cylinder is fitted into the obstacle's bounding box, whatever the obstacle's own
        // shape.
        duDebugDrawCylinder(_debugDrawSink.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], color);
        duDebugDrawCylinderWire(_debugDrawSink.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2],
                                duDarkenCol(color), 2.0f);
    }
}

namespace {

unsigned int agentColor(const dtCrowdAgent* agent, int alpha) {
    switch (agent->targetState) {
        case DT_CROWDAGENT_TARGET_FAILED: return duRGBA(255, 32, 16, alpha);
        case DT_CROWDAGENT_TARGET_VALID: return duRGBA(220, 220, 220, alpha);
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE: return duRGBA(224, 192, 208, alpha);
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return duRGBA(237, 109, 173, alpha);
        case DT_CROWDAGENT_TARGET_VELOCITY: return duRGBA(141, 237, 109, alpha);
        // An agent with no target comes here and looks like one with a valid target.
        default: return duRGBA(220, 220, 220, alpha);
    }
}

}  // namespace

void NavMesh::drawAgents() {
    NavMeshDebugDraw* dd = _debugDrawSink.get();
    // Two passes: the bodies and ground circles of the agents are queued before any of the rings
    // and arrows.
    for (const NavMeshAgent* agent : _agents) {
        if (agent->getId() < 0) continue;
        const dtCrowdAgent* a = _crowd->getAgent(agent->getId());
        const float* p = a->npos;
        const float r = agent->getRadius();
        const float h = agent->getHeight();
        duDebugDrawCircle(dd, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), 2.0f);
        // The body starts a tenth of the radius above the ground: with radius 0.5 and height 2 at
        // y = 0 it spans 0.05 to 2.
        duDebugDrawCylinder(dd, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            agentColor(a, 128));
    }
    for (const NavMeshAgent* agent : _agents) {
        if (agent->getId() < 0) continue;
        const dtCrowdAgent* a = _crowd->getAgent(agent->getId());
        const float* p = a->npos;
        const float* v = a->vel;
        const float r = a->params.radius;
        const float h = a->params.height;
        const unsigned int color = agentColor(a, 192);
        duDebugDrawCircle(dd, p[0], p[1] + h, p[2], r, color, 2.0f);
        // The arrow ends at position plus velocity, so its length is the speed: a velocity of (3,
        // 0, 4) draws 5 units.
        duDebugDrawArrow(dd, p[0], p[1] + h, p[2], p[0] + v[0], p[1] + h + v[1], p[2] + v[2], 0.0f, 0.4f,
                         duRGBA(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshConnections() {
    const OffMeshConnections& c = *_offMesh;
    if (c.count == 0) return;
    NavMeshDebugDraw* dd = _debugDrawSink.get();
    const unsigned int arcColor = duRGBA(192, 0, 128, 192);
    const unsigned int baseColor = duRGBA(0, 0, 0, 64);
    // One batch of lines holds all the connections. The duAppend calls add vertices to the open
    // batch, so they must stay between begin and end.
    dd->begin(DU_DRAW_LINES, 2.0f);
    for (int i = 0; i < c.count; ++i) {
        const float* v = c.vertices + i * 6;
        dd->vertex(v[0], v[1], v[2], baseColor);
        dd->vertex(v[0], v[1] + 0.2f, v[2], baseColor);
        dd->vertex(v[3], v[4], v[5], baseColor);
        dd->vertex(v[3], v[4] + 0.2f, v[5], baseColor);
        duAppendCircle(dd, v[0], v[1] + 0.1f, v[2], c.radii[i], baseColor);
        duAppendCircle(dd, v[3], v[4] + 0.1f, v[5], c.radii[i], baseColor);
        // The arc rises by a quarter of the link's length, so 1 unit for a link of 4. The end has
        // an arrowhead in either case, the start only when the link works both ways.
        duAppendArc(dd, v[0], v[1], v[2], v[3], v[4], v[5], 0.25f, (c.directions[i] & 1) ? 0.6f : 0.0f, 0.6f,
                    arcColor);
    }
    dd->end();
}

}  // namespace ember
