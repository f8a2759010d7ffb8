#include "ember/renderer/MeshCommand.h"

#include <xxhash.h>

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Renderer.h"

namespace ember {

MeshCommand::MeshCommand() {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    releaseVAO();
    if (_stateBlock) _stateBlock->release();
}

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv,
                       uint32_t flags) {
    RenderCommand::init(globalZOrder, mv, flags);
    if (stateBlock != _stateBlock) {
        if (stateBlock) stateBlock->retain();
        if (_stateBlock) _stateBlock->release();
        _stateBlock = stateBlock;
    }
    // A vertex array built for other buffers or another program state no longer fits.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer || glProgramState != _glProgramState)
        releaseVAO();
    _textureID = textureID;
    _glProgramState = glProgramState;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;

    // Meshes share a run only when program, texture, blend and buffers are all the same.
    if (!_glProgramState || !_glProgramState->getGLProgram() || _glProgramState->getUniformCount() > 0) {
        _materialID = 0;
    } else {
        const uint32_t key[6] = {_glProgramState->getGLProgram()->getProgram(),
                                 _textureID,
                                 _stateBlock ? _stateBlock->getBlendSrc() : GLenum(GL_ONE),
                                 _stateBlock ? _stateBlock->getBlendDst() : GLenum(GL_ZERO),
                                 _vertexBuffer,
                                 _indexBuffer};
        _materialID = XXH32(key, sizeof(key), 0);
    }
}

void MeshCommand::buildVAO() {
    const GLExtensionFunctions& f = glExtensionFunctions();
    f.genVertexArraysOES(1, &_vao);
    GL::bindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) {
        const uint32_t flags = _glProgramState->getVertexAttribsFlags();
        for (GLuint i = 0; i < 32; ++i) {
            if (flags & (1u << i)) glEnableVertexAttribArray(i);
        }
        _glProgramState->applyAttributes(false);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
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

void MeshCommand::beginBatch() {
    if (GLCapabilities::supportsVertexArrayObject() && !_vao) buildVAO();
    if (_vao) {
        GL::bindVertexArray(_vao);
        return;
    }
    // Buffer bindings below belong to the default vertex array.
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) _glProgramState->applyAttributes(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::draw(Renderer* renderer) {
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::drawInBatch(Renderer* renderer) {
    if (_glProgramState) _glProgramState->applyProgram(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock) _stateBlock->bind();
    draw(renderer);
}

void MeshCommand::endBatch() {
    if (_vao) {
        GL::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute(Renderer* renderer) {
    GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_glProgramState) _glProgramState->apply(_mv);
    GL::bindTexture2D(_textureID);
    if (_stateBlock) _stateBlock->bind();
    draw(renderer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace ember
