/*
 * Keeps a cylinder obstacle in a Detour tile cache in step with the component's owner node. A
 * successful attach stores the cache and the obstacle's reference, which both updates need before
 * they do anything. preUpdate carries node changes to the cache, postUpdate carries the cylinder
 * back to the node, and the sync bits choose which of them act. The cache is borrowed, so detach
 * must run while it still exists.
 */
#include "ember/scene/NavMeshObstacle.h"

#include <recastnavigation/DetourTileCache.h>

#include <new>

#include "ember/core/Mat4.h"
#include "ember/core/Vec3.h"
#include "ember/scene/Node.h"

namespace ember {

NavMeshObstacle* NavMeshObstacle::create(float radius, float height) {
    return createAutoreleased(new (std::nothrow) NavMeshObstacle(), &NavMeshObstacle::init, radius, height);
}

bool NavMeshObstacle::init(float radius, float height) {
    setName("NavMeshObstacle");
    _radius = radius;
    _height = height;
    return true;
}

NavMeshObstacle::~NavMeshObstacle() { detach(); }

namespace {

void ownerWorldPosition(const Node* owner, float* position) {
    const Mat4 world = owner->getNodeToWorldTransform();
    // Elements 12 to 14 hold the translation of the column-major matrix.
    position[0] = world.m[12];
    position[1] = world.m[13];
    position[2] = world.m[14];
}

}  // namespace

bool NavMeshObstacle::attach(dtTileCache* tileCache) {
    if (!getOwner() || !tileCache) return false;
    float position[3];
    ownerWorldPosition(getOwner(), position);
    dtObstacleRef ref = 0;
    // Members are set only after this succeeds, so a failed attach leaves them as they were.
    if (dtStatusFailed(tileCache->addObstacle(position, _radius, _height, &ref))) return false;
    _tileCache = tileCache;
    _obstacleRef = ref;
    return true;
}

void NavMeshObstacle::detach() {
    if (_tileCache && _obstacleRef) _tileCache->removeObstacle(_obstacleRef);
    _tileCache = nullptr;
    _obstacleRef = 0;
}

void NavMeshObstacle::preUpdate(float) {
    if (!(_syncFlag & NODE_TO_OBSTACLE) || !_tileCache || !_obstacleRef || !getOwner()) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleRef);
    if (!obstacle) return;
    float position[3];
    ownerWorldPosition(getOwner(), position);
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    // Exact float comparison works because the cylinder holds the very values passed to
    // addObstacle; an unmoved node causes no needless tile rebuild.
    if (position[0] == cylinder.pos[0] && position[1] == cylinder.pos[1] && position[2] == cylinder.pos[2] &&
        _radius == cylinder.radius && _height == cylinder.height)
        return;
    _tileCache->removeObstacle(_obstacleRef);
    dtObstacleRef ref = 0;
    // Each move yields a new reference, so one read earlier from getObstacleReference goes stale.
    _obstacleRef = dtStatusSucceed(_tileCache->addObstacle(position, _radius, _height, &ref)) ? ref : 0;
}

void NavMeshObstacle::postUpdate(float) {
    if (!(_syncFlag & OBSTACLE_TO_NODE) || !_tileCache || !_obstacleRef || !getOwner()) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleRef);
    if (!obstacle) return;
    Vec3 position(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2]);
    // The cylinder is in world space but a node's position is relative to its parent: with a
    // parent shifted by 10 along x, a cylinder at x 12 puts the node at 2.
    if (Node* parent = getOwner()->getParent()) parent->getWorldToNodeTransform().transformPoint(&position);
    getOwner()->setPosition3D(position);
    // Without NODE_TO_OBSTACLE, a size given to setRadius or setHeight is overwritten here.
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

}  // namespace ember
