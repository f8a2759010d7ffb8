/*
 * Prepares GL so that a debug drawer can issue its draw call between begin and end. The buffer,
 * and the vertex array object where one is used, are made by the first begin that needs them and
 * live until the destructor, so both need a current GL context. begin remembers which path it
 * took, and end unbinds accordingly.
 */
#include "ember/scene/DebugVertexBuffer.h"

#include <cstddef>

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLStateCache.h"

namespace ember {

DebugVertexBuffer::~DebugVertexBuffer() {
    if (_vertexArray) {
        GL::bindVertexArray(0);
        glExtensionFunctions().deleteVertexArraysOES(1, &_vertexArray);
    }
    if (_buffer) glDeleteBuffers(1, &_buffer);
}

// The pointers are byte offsets into the bound array buffer, so _buffer must be bound first.
// Colour starts at byte 12 of each 28-byte vertex.
void DebugVertexBuffer::setAttributes() {
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

bool DebugVertexBuffer::begin(const Mat4& modelView, const Vertex* vertices, size_t count, GLenum usage,
                              bool upload, bool useVertexArray) {
    GLProgram* program = GLProgramCache::getInstance()->getProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!program) return false;
    program->use();
    program->applyBuiltinUniforms(modelView);

    if (!_buffer) glGenBuffers(1, &_buffer);
    _boundVertexArray = useVertexArray && GLCapabilities::supportsVertexArrayObject();
    // The vertex array object records the enabled attributes and their pointers once; later calls
    // only bind it.
    if (_boundVertexArray && !_vertexArray) {
        glExtensionFunctions().genVertexArraysOES(1, &_vertexArray);
        GL::bindVertexArray(_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        setAttributes();
    }

    if (_boundVertexArray) {
        GL::bindVertexArray(_vertexArray);
        // The array buffer binding is not part of a vertex array object, and the upload below
        // needs it.
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    } else {
        GL::bindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
        GL::setEnabledAttributes((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
        setAttributes();
    }
    // Without an upload the buffer keeps its earlier contents, and vertices and count go unused.
    if (upload) glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices, usage);
    return true;
}

void DebugVertexBuffer::end() {
    if (_boundVertexArray) GL::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace ember
