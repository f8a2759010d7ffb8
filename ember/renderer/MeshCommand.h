#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>

#include "ember/core/Mat4.h"
#include "ember/renderer/RenderCommand.h"
#include "ember/renderer/RenderState.h"

namespace ember {

class GLProgramState;
class Material;
class Renderer;

// One indexed 3-D mesh draw from GL buffers, with a material (each pass of its technique binds and
// draws) or with a program state, a texture and a state block. Consecutive meshes of equal non-zero
// material identity share their buffer set-up; with a material each pass binds its own.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    // The material is retained until the command is initialised otherwise or destroyed.
    void init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    // Binds the buffers (or the vertex array built from them) for a run of meshes.
    void beginBatch();
    void drawInBatch(Renderer* renderer);
    void endBatch();
    // Draws on its own: buffers, then each pass or the program state, texture and state block, then
    // the buffers unbound.
    void execute(Renderer* renderer);

    uint32_t getMaterialID() const { return _materialID; }
    Material* getMaterial() const { return _material; }
    GLuint getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLuint getVertexBuffer() const { return _vertexBuffer; }
    GLuint getIndexBuffer() const { return _indexBuffer; }
    ssize_t getIndexCount() const { return _indexCount; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void buildVAO();
    void releaseVAO();
    void draw(Renderer* renderer);
    // Each pass of the material's technique: bind, draw, unbind.
    void drawPasses(Renderer* renderer);
    void bindBuffers();
    void unbindBuffers();
    void setMesh(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, ssize_t indexCount,
                 const Mat4& mv);
    void setMaterial(Material* material);
    void setStateBlock(RenderState::StateBlock* stateBlock);

    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;
    GLProgramState* _glProgramState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureID = 0;
    uint32_t _materialID = 0;
};

}  // namespace ember
