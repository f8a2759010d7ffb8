#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/renderer/RenderCommand.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

class GLProgramState;

// A textured triangle list. Consecutive triangle commands of equal non-zero material identity share
// one draw call; their vertices are transformed on the CPU when the renderer takes them.
class TrianglesCommand : public RenderCommand {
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
    // recomputed only when the texture, the blend function or the program state changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const TriangleList& triangles, const Mat4& mv, uint32_t flags);

    void applyMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    const TriangleList& getTriangles() const { return _triangles; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const TexturedVertex* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void computeMaterialId();

    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLED;
    TriangleList _triangles;
    Mat4 _mv;
};

}  // namespace ember
