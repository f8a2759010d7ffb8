#pragma once

#include <cstdint>

#include "ember/core/Component.h"

class dtTileCache;

namespace ember {

// A node standing on a navigation mesh as a cylinder that agents walk around. Before each update
// the obstacle is moved (removed and added again) when its node has moved or its size changed;
// after it, with the other sync bit, the node takes the obstacle's place and size.
class NavMeshObstacle : public Component {
public:
    enum SyncFlag : uint32_t {
        NONE = 0,
        NODE_TO_OBSTACLE = 1,
        OBSTACLE_TO_NODE = 2,
        NODE_AND_OBSTACLE = 3,
    };

    static NavMeshObstacle* create(float radius, float height);

    ~NavMeshObstacle() override;

    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setRadius(float radius) { _radius = radius; }
    void setHeight(float height) { _height = height; }

    void setSyncFlag(uint32_t flag) { _syncFlag = flag; }
    uint32_t getSyncFlag() const { return _syncFlag; }

    // The tile cache's reference, 0 off a mesh.
    unsigned int getObstacleReference() const { return _obstacleRef; }

    void preUpdate(float dt);
    void postUpdate(float dt);

private:
    friend class NavMesh;

    NavMeshObstacle() = default;
    bool init(float radius, float height);

    // Adds the cylinder at the owner's world position; false without an owner or when the cache is full.
    bool attach(dtTileCache* tileCache);
    void detach();

    float _radius = 0.0f;
    float _height = 0.0f;
    uint32_t _syncFlag = NODE_TO_OBSTACLE;
    dtTileCache* _tileCache = nullptr;
    unsigned int _obstacleRef = 0;
};

}  // namespace ember
