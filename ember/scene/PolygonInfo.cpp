/*
 * Holds a triangle list and a flag that says whether its arrays are to be freed. setQuad borrows
 * arrays, setTriangles takes them over, and copying allocates new ones even when the source
 * borrows. Replacing a list goes through releaseVertsAndIndices, which reads the flag, so the flag
 * must change after that call and not before.
 */
#include "ember/scene/PolygonInfo.h"

#include <algorithm>
#include <new>

#include "ember/core/Log.h"

namespace ember {

namespace {

unsigned short kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

PolygonInfo::PolygonInfo(const PolygonInfo& other) {
    copyFrom(other);
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    if (this != &other) {
        releaseVertsAndIndices();
        copyFrom(other);
    }
    return *this;
}

PolygonInfo::~PolygonInfo() {
    releaseVertsAndIndices();
}

// Overwrites the list without freeing it, so an owned mesh must be released beforehand, as the
// assignment does. If the source lacks arrays or memory runs out, filename and rect are still
// copied and the mesh stays empty.
void PolygonInfo::copyFrom(const PolygonInfo& other) {
    filename = other.filename;
    rect = other.rect;
    triangles = TrianglesCommand::TriangleList();
    isVertsOwner = true;
    const ssize_t vertCount = std::max<ssize_t>(other.triangles.vertCount, 0);
    const ssize_t indexCount = std::max<ssize_t>(other.triangles.indexCount, 0);
    if (vertCount == 0 && indexCount == 0) return;
    if ((vertCount > 0 && !other.triangles.verts) || (indexCount > 0 && !other.triangles.indices)) {
        log("PolygonInfo::copyFrom: a mesh with counts but no arrays is copied as empty");
        return;
    }
    auto* verts = new (std::nothrow) TexturedVertex[vertCount];
    auto* indices = new (std::nothrow) unsigned short[indexCount];
    if (!verts || !indices) {
        delete[] verts;
        delete[] indices;
        log("PolygonInfo::copyFrom: out of memory copying a mesh of %zd vertices", vertCount);
        return;
    }
    std::copy(other.triangles.verts, other.triangles.verts + vertCount, verts);
    std::copy(other.triangles.indices, other.triangles.indices + indexCount, indices);
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = vertCount;
    triangles.indexCount = indexCount;
}

void PolygonInfo::setQuad(TexturedQuad* quad) {
    releaseVertsAndIndices();
    isVertsOwner = false;
    // The four vertices are read as an array starting at tl, and the quad must outlive its use
    // here.
    triangles.verts = &quad->tl;
    triangles.indices = kQuadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::TriangleList& list) {
    releaseVertsAndIndices();
    isVertsOwner = true;
    triangles = list;
}

void PolygonInfo::releaseVertsAndIndices() {
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
    }
    // Emptying the list keeps a second call from freeing the same arrays again.
    triangles = TrianglesCommand::TriangleList();
}

}  // namespace ember
