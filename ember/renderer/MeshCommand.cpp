/*
 * Draws an indexed mesh in one of two modes, decided by whether the last init left a material.
 * With one, each pass of its technique binds and draws; without one, the program state, texture
 * and state block are applied here. init also computes the identity that lets meshes form a run. A
 * run is beginBatch, drawInBatch for each mesh, then endBatch, while execute draws a single mesh
 * without that framing.
 */
#include "ember/renderer/MeshCommand.h"

#include <xxhash.h>

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Material.h"
#include "ember/renderer/Pass.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Technique.h"

namespace ember {

MeshCommand::MeshCommand() {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    // Deleting the vertex array is a GL call, so the context must still be current here.
    releaseVAO();
    setStateBlock(nullptr);
    setMaterial(nullptr);
}

void MeshCommand::setMaterial(Material* material) {
    if (material == _material) return;
    // Retain comes before release, so the new material stays alive even if the old one held the
    // last other reference to it.
    if (material) material->retain();
    if (_material) _material->release();
    _material = material;
}

void MeshCommand::setStateBlock(RenderState::StateBlock* stateBlock) {
    if (stateBlock == _stateBlock) return;
    if (stateBlock) stateBlock->retain();
    if (_stateBlock) _stateBlock->release();
    _stateBlock = stateBlock;
}

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    RenderCommand::init(globalZOrder, mv, flags);
    // A non-null material selects the pass path in the drawing methods, so a reused command must
    // drop it here.
    setMaterial(nullptr);
    setStateBlock(stateBlock);
    // A vertex array built for other buffers or another program state no longer fits.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer || glProgramState != _glProgramState)
        releaseVAO();
    _textureID = textureID;
    _glProgramState = glProgramState;
    // Must follow the comparison above, which needs the old buffers, and precede the key below,
    // which reads the new ones.
    setMesh(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv);

    // Meshes share a run only when program, texture, blend and buffers are all the same.
    if (!_glProgramState || !_glProgramState->getGLProgram() || _glProgramState->getUniformCount() > 0) {
        // With no program, or with uniforms in its program state, the command stays out of runs.
        _materialID = 0;
    } else {
        // Without a state block the key takes GL_ONE and GL_ZERO, so such a mesh matches one whose
        // block has exactly that blend function.
        const uint32_t key[6] = {_glProgramState->getGLProgram()->getProgram(),
                                 _textureID,
                                 _stateBlock ? _stateBlock->getBlendSrc() : GLenum(GL_ONE),
                                 _stateBlock ? _stateBlock->getBlendDst() : GLenum(GL_ZERO),
                                 _vertexBuffer,
                                 _indexBuffer};
        _materialID = XXH32(key, sizeof(key), 0);
    }
}

void MeshCommand::init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    if (!material) {
        // A null material becomes a command with no program state, whose identity is therefore 0.
        init(globalZOrder, 0, nullptr, nullptr, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv,
             flags);
        return;
    }
    RenderCommand::init(globalZOrder, mv, flags);
    setMaterial(material);
    setStateBlock(nullptr);
    // The passes bind the vertices: the command's own vertex array has no use.
    releaseVAO();
    _textureID = 0;
    _glProgramState = nullptr;
    setMesh(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv);
    // Meshes of one material share a run; each pass binds all it needs, so nothing else counts.
    const uint32_t key = material->getObjectId();
    _materialID = XXH32(&key, sizeof(key), 0);
}

void MeshCommand::setMesh(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                          ssize_t indexCount, const Mat4& mv) {
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
}

void MeshCommand::buildVAO() {
    const GLExtensionFunctions& f = glExtensionFunctions();
    f.genVertexArraysOES(1, &_vao);
    GL::bindVertexArray(_vao);
    // An attribute pointer captures the array buffer bound when it is set, so this must precede
    // applyAttributes.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) {
        const uint32_t flags = _glProgramState->getVertexAttribsFlags();
        // Enabled attributes are part of the vertex array's state. Flags of 0x5 enable attributes
        // 0 and 2.
        for (GLuint i = 0; i < 32; ++i) {
            if (flags & (1u << i)) glEnableVertexAttribArray(i);
        }
        _glProgramState->applyAttributes(false);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The vertex array records the index buffer binding, so it is unbound first; clearing that
    // binding earlier would take the index buffer out of it.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (!_vao) return;
    GL::bindVertexArray(0);
    glExtensionFunctions().deleteVertexArraysOES(1, &_vao);
    _vao = 0;
}

void MeshCommand::bindBuffers() {
    // Buffer bindings below belong to the default vertex array.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::unbindBuffers() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::drawPasses(Renderer* renderer) {
    // Callers have checked that there is a material; a material without techniques draws nothing.
    Technique* technique = _material->getTechnique();
    if (!technique) return;
    for (Pass* pass : technique->getPasses()) {
        // A pass without a vertex binding draws from the command's buffers; one with a binding
        // brings its own, and its unbind leaves none bound.
        const bool ownBuffers = !pass->getVertexBinding();
        if (ownBuffers) bindBuffers();
        pass->bind(_mv);
        draw(renderer);
        pass->unbind();
        if (ownBuffers) unbindBuffers();
    }
}

void MeshCommand::beginBatch() {
    if (_material) return;
    // Built on the first run and kept for later ones, until init brings other buffers, another
    // program state or a material.
    if (GLCapabilities::supportsVertexArrayObject() && !_vao) buildVAO();
    if (_vao) {
        GL::bindVertexArray(_vao);
        return;
    }
    bindBuffers();
    // Done once for the run, after the buffers are bound; drawInBatch then applies only the
    // program.
    if (_glProgramState) _glProgramState->applyAttributes(true);
}

void MeshCommand::draw(Renderer* renderer) {
    // With an index buffer bound, the null pointer means byte offset 0: 36 indices of
    // GL_UNSIGNED_SHORT read its first 72 bytes.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (renderer) {
        renderer->addDrawnBatches(1);
        // Counts indices, so a quad drawn with 6 indices over 4 vertices adds 6.
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::drawInBatch(Renderer* renderer) {
    if (_material) {
        drawPasses(renderer);
        return;
    }
    // Repeated for each mesh, since meshes of a run may differ in their model-view matrix.
    if (_glProgramState) _glProgramState->applyProgram(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock) _stateBlock->bind();
    draw(renderer);
}

void MeshCommand::endBatch() {
    if (_material) return;
    if (_vao)
        GL::bindVertexArray(0);
    else
        unbindBuffers();
    // State blocks bound by drawInBatch are restored once here, not after each draw.
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute(Renderer* renderer) {
    if (_material) {
        drawPasses(renderer);
        return;
    }
    // Selects the default vertex array, so a vertex array built for runs plays no part here.
    bindBuffers();
    if (_glProgramState) _glProgramState->apply(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock) _stateBlock->bind();
    draw(renderer);
    unbindBuffers();
}

}  // namespace ember
