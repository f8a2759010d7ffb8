/*
 * Builds a small navigation mesh by hand, writing the tile cache layers directly instead of
 * deriving them from geometry. The cache and the mesh are set up with the same tile size, then
 * each tile gets a layer whose cells say which neighbours they join, inside the tile or across its
 * border.
 */
#pragma once

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>

#include <vector>

#include "ember/scene/NavMesh.h"

namespace ember::test {

// A flat walkable ground of 2 x 2 tiles, 16 x 16 in all, at y = 0.
struct FlatNavMesh {
    static constexpr int kCells = 32;          // cells per tile side
    static constexpr float kCellSize = 0.25f;  // so a tile is 8 x 8
    static constexpr int kTiles = 2;           // tiles per side: the ground is 16 x 16

    // One flat tile layer at y = 0: every cell walkable and joined to its neighbours; the edges facing
    // another tile are portals.
    static bool addTile(NavMesh* mesh, int tx, int ty) {
        dtTileCacheLayerHeader header{};
        header.tx = tx;
        header.ty = ty;
        header.tlayer = 0;
        // 32 * 0.25 = 8, so tile (1, 0) spans x 8 to 16 and z 0 to 8; ty counts along z.
        const float tile = kCells * kCellSize;
        header.bmin[0] = tx * tile;
        header.bmin[1] = 0.0f;
        header.bmin[2] = ty * tile;
        header.bmax[0] = (tx + 1) * tile;
        header.bmax[1] = 0.2f;
        header.bmax[2] = (ty + 1) * tile;
        header.hmin = 0;
        header.hmax = 0;
        header.width = kCells;
        header.height = kCells;
        header.minx = 0;
        // The bounds are inclusive cell indices, hence 31 and not 32.
        header.maxx = kCells - 1;
        header.miny = 0;
        header.maxy = kCells - 1;

        std::vector<unsigned char> heights(kCells * kCells, 0);
        std::vector<unsigned char> areas(kCells * kCells, DT_TILECACHE_WALKABLE_AREA);
        std::vector<unsigned char> cons(kCells * kCells, 0);
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                // Directions: 0 -x, 1 +z, 2 +x, 3 -z.
                unsigned char con = 0;
                unsigned char portal = 0;
                (x > 0 ? con : portal) |= (x > 0 || tx > 0) ? 1 : 0;
                (y < kCells - 1 ? con : portal) |= (y < kCells - 1 || ty < kTiles - 1) ? 2 : 0;
                (x < kCells - 1 ? con : portal) |= (x < kCells - 1 || tx < kTiles - 1) ? 4 : 0;
                (y > 0 ? con : portal) |= (y > 0 || ty > 0) ? 8 : 0;
                // Connections go in the low four bits, portals in the high four; the outer rim of
                // the ground gets neither. In tile (0, 0), cell (31, 0) joins -x and +z (1 + 2)
                // and has a portal to +x (4): 3 | 4 << 4 = 0x43.
                cons[y * kCells + x] = static_cast<unsigned char>(con | (portal << 4));
            }
        }
        return mesh->addTileLayer(header, heights.data(), areas.data(), cons.data());
    }

    // Null if the mesh cannot be created or refuses any tile, so a caller never gets a ground with
    // holes.
    static NavMesh* make() {
        dtTileCacheParams cache{};
        cache.cs = kCellSize;
        cache.ch = 0.2f;
        cache.width = kCells;
        cache.height = kCells;
        cache.walkableHeight = 2.0f;
        cache.walkableRadius = 0.5f;
        cache.walkableClimb = 0.9f;
        cache.maxSimplificationError = 1.3f;
        cache.maxTiles = kTiles * kTiles;
        cache.maxObstacles = 16;

        // Both origins stay zero, which matches the bounds addTile computes from tile indices.
        dtNavMeshParams params{};
        params.tileWidth = kCells * kCellSize;
        params.tileHeight = kCells * kCellSize;
        params.maxTiles = kTiles * kTiles;
        params.maxPolys = 1024;

        NavMesh* mesh = NavMesh::create(cache, params);
        if (!mesh) return nullptr;
        for (int ty = 0; ty < kTiles; ++ty) {
            for (int tx = 0; tx < kTiles; ++tx) {
                if (!addTile(mesh, tx, ty)) return nullptr;
            }
        }
        return mesh;
    }
};

}  // namespace ember::test
