#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/core/Rect.h"
#include "ember/renderer/TexturedCommand.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

// A textured triangle list. Consecutive triangle commands of equal non-zero material identity share
// one draw call; their vertices are transformed on the CPU when the renderer takes them.
class TrianglesCommand : public TexturedCommand {
public:
    // The arrays stay the caller's and must live until the frame is drawn.
    struct TriangleList {
        TexturedVertex* verts = nullptr;
        unsigned short* indices = nullptr;
        ssize_t vertCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // An index count that is not a multiple of 3 loses its remainder. The material identity is
    // recomputed only when the texture, the blend function or the program state changed. With
    // referenceTransform the transform is not copied and must stay unchanged until the frame is
    // drawn (a node's own model-view).
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const TriangleList& triangles, const Mat4& mv, uint32_t flags, bool referenceTransform = false);

    void applyMaterial() const;

    // A rectangle of fully opaque texels of the texture (texture coordinates, kept by the caller
    // until the frame is drawn), or null; the renderer may draw it first to hide what lies behind.
    void setOpaqueCore(const Rect* core) { _opaqueCore = core; }
    const Rect* getOpaqueCore() const { return _opaqueCore; }

    // The place among the frame's visit quads where the renderer put this command's vertices, carried
    // into model-view space as it was queued, or -1 (init sets it back). With a place the vertices are
    // those already carried: drawing does not transform them again.
    int getVisitQuad() const { return _visitQuad; }
    void useVisitQuad(int index, TexturedVertex* corners) {
        _visitQuad = index;
        _triangles.verts = corners;
    }

    const TriangleList& getTriangles() const { return _triangles; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const TexturedVertex* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }

protected:
    TriangleList _triangles;
    const Rect* _opaqueCore = nullptr;
    int _visitQuad = -1;
};

}  // namespace ember
